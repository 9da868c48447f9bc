// Humans: the player characters and the NPCs. So far what the marker
// icons read: the concussion flag, the stun countdown and the animations
// over which stars show and the point they show at.
#pragma once

#include <cstdint>

#include "game/actors/KRElementActor.h"

class KRElementActorHuman : public KRElementActor {
public:
    static constexpr uint16_t kMaxStunCountdown = 300;

    bool IsConcussed() const override { return mbConcussion != 0; }
    uint16_t GetStunCountdown() const override { return muwStunCountdown; }
    // The actions over which stars show are, until actions come, the
    // sprite's animations of those numbers.
    bool CanHaveUnconsciousStars() const override;
    // Above the head, from the body points once they come; the sprite's 3D
    // point until then.
    void ComputeStarsPoint(QLGeoPoint3D& point) const override;

    uint8_t mbConcussion = 0;       // knocked out
    uint16_t muwStunCountdown = 0;  // ticks of stun left
};

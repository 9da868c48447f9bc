// Humans: the player characters and the NPCs. So far what the marker
// icons and the script services read: the concussion flag, the stun
// countdown, the animations over which stars show and the point they show
// at, the unconscious flag and the life points.
#pragma once

#include <cstdint>

#include "game/actors/KRElementActor.h"

class KRElementActorHuman : public KRElementActor {
public:
    KRElementActorHuman() { mulType = KRelementTypeHuman; }

    static constexpr uint16_t kMaxStunCountdown = 300;

    bool IsConcussed() const override { return mbConcussion != 0; }
    uint16_t GetStunCountdown() const override { return muwStunCountdown; }
    // The actions over which stars show are, until actions come, the
    // sprite's animations of those numbers.
    bool CanHaveUnconsciousStars() const override;
    // Above the head, from the body points once they come; the sprite's 3D
    // point until then.
    void ComputeStarsPoint(QLGeoPoint3D& point) const override;
    bool IsUnconscious() const override { return mbUnconscious != 0; }

    uint8_t mbConcussion = 0;       // concussed; cleared when the human wakes
    uint16_t muwStunCountdown = 0;  // ticks of stun left
    uint8_t mbUnconscious = 0;      // knocked out by a blow
    int16_t mswLifePoints = 666;    // 0 or less: dead
    uint16_t muwNumberOfBullets = 0;       // left in the firearm
    KRElement* mpGattling = nullptr;       // the Gatling gun manned; not owned
};

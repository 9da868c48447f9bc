// Horses: ridden by humans, tied up at parkings, carrying an object. So far
// the class and its type bits, which saved references check, and the
// flag a recorded mount sets.
#pragma once

#include "game/actors/KRElementActorAnimal.h"

class KRElementActorHuman;
class KRElementActorNPC;

class KRElementActorHorse : public KRElementActorAnimal {
public:
    KRElementActorHorse() { mulType = KRelementTypeHorse; }

    // Set while a rider walks up to mount it.
    uint8_t mbRiderApproach = 0;
    // Set while it waits for someone walking up to it (a knife coming).
    uint8_t mbWaiting = 0;
    // Tied up: it waits where it is.
    uint8_t mbTiedUp = 0;

    // Tied up exactly when it stands in a horse parking.
    void TieUpIffInParkingArea();
    bool IsTiedUp() const override { return mbTiedUp != 0; }
    bool IsClaimed() const override { return mpCatcher != nullptr; }

    // Villain distractions: the NPC that goes to catch it while it strolls; not owned.
    KRElementActorNPC* mpCatcher = nullptr;

    // The rider, the follower and the level script's switches.
    KRElementActorHuman* mpRider = nullptr;       // not owned
    KRElementActorHorse* mpFollower = nullptr;    // not owned
    uint8_t mbUltimateWill = 0;       // takes no follower
    uint8_t mbForbiddenForAI = 0;     // NPCs do not take it
    uint8_t mbUserInputPossible = 1;  // the player may steer it
    // Setting the will forgets the follower (which is not stopped).
    void SetUltimateWill(bool will) {
        mbUltimateWill = will ? 1 : 0;
        if (will) mpFollower = nullptr;
    }
};

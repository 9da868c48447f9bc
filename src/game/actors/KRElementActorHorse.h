// Horses: ridden by humans, tied up at parkings, carrying an object. So far
// the class and its type bits, which saved references check, and the
// flag a recorded mount sets.
#pragma once

#include "game/actors/KRElementActorAnimal.h"

class KRElementActorHuman;
class KRElementActorNPC;
class KRElementObject;
class QLGeoPoint2D;
class QLGeoPoint3D;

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

    // used by the rider
    KRElementActorHuman* mpRider = nullptr;            // not owned
    KRElementObject* mpAttachedObject = nullptr;       // not owned
    KRElementActorHorse* mpFollower = nullptr;         // not owned
    KRElement* mpAwaitedRider = nullptr;               // not owned
    uint8_t mbUltimateWill = 0;
    bool IsJumpable(KRElementActorHuman*, QLGeoPoint2D&, QLGeoPoint3D&) { return false; }
    void SetFollower(KRElementActorHorse* follower) {
        if (mpFollower != nullptr) {
            mpFollower->mbTiedUp = 0;
            mpFollower->Stop(8, false);
        }
        mpFollower = nullptr;
        if (mbUltimateWill == 0 && follower != nullptr) {
            mpFollower = follower;
            follower->mbTiedUp = 1;
        }
    }
};

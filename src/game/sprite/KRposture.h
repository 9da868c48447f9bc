// The posture of an element's sprite. The numbers are the game content's.
#pragma once

#include <cstdint>

enum KRposture : uint32_t {
    KRpostureStanding = 0,
    KRpostureRiding = 1,
    // On the ground: crawling, unconscious or dropped as a body.
    KRpostureLying = 2,
    KRpostureInBarrel = 3,
    // Riding a lift sector up or down.
    KRpostureOnLift = 4,
    KRpostureCrouching = 5,
    // On another character's shoulder.
    KRpostureCarried = 6,
    // Idles with animation 1; otherwise treated like standing.
    KRpostureHeldPose = 7,
    // Falling, thrown or jumping onto a horse.
    KRpostureInTheAir = 8,
    // Climbing a lift of the ladder kind.
    KRpostureOnLadder = 9,
    KRpostureKneeling = 10,
    // A body on the shoulder.
    KRpostureCarrying = 11,
    // An object in the hand.
    KRpostureHolding = 12,
    KRpostureAtGatling = 13,
    KRpostureDead = 14,
};

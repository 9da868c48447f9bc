// What an actor's hands and body are busy with, kept beside its posture.
// The numbers are the game content's.
#pragma once

#include <cstdint>

enum KRactionState : uint32_t {
    KRactionStateEmptyHanded = 0,
    // Moving or acting.
    KRactionStateActing = 1,
    // Moving at a run or in a crawl.
    KRactionStateHurrying = 2,
    // Complying with a menace.
    KRactionStateComplying = 3,
    // Firearm drawn.
    KRactionStateAiming = 4,
    KRactionStateSecondWeapon = 5,
    // Lying or carried as a body.
    KRactionStateAsBody = 6,
    // Ysolde's seduction stance held.
    KRactionStateSeducing = 7,
    // Ysolde's mirror raised.
    KRactionStateMirror = 8,
};

// The posture of an element's sprite. The numbers are the game content's;
// these are the ones the code tests.
#pragma once

#include <cstdint>

enum KRposture : uint32_t {
    KRpostureNone = 0,
    KRpostureOnHorse = 1,
    KRpostureCrouched = 2,
    KRpostureClimbing = 4,
    KRpostureCarried = 6,
    KRpostureClimbing2 = 9,
    KRpostureAtGatling = 13,
    KRpostureDead = 14,
};

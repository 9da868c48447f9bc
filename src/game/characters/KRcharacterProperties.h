// The seven character properties of a psychology profile, 0-100 each.
#pragma once

#include <cstdint>

enum KRcharacterProperties : uint8_t {
    KRcharacterPropertyEnergy = 0,  // a villain's life points
    KRcharacterPropertyCourage = 1,
    KRcharacterPropertyIQ = 2,
    KRcharacterPropertyFitness = 3,
    KRcharacterPropertyLaziness = 4,
    KRcharacterPropertyAggressiveness = 5,
    KRcharacterPropertyShootingSkill = 6,
};

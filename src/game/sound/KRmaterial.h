// The ground material a sound effect is played on: the sound picks the
// member of a material group by this number.
#pragma once

#include <cstdint>

enum KRmaterial : uint32_t {
    KRmaterialDefault = 0,
    KRmaterialWood = 1,
    KRmaterialWood2 = 2,
    KRmaterialFreshGrass = 3,
    KRmaterialDryGrass = 4,
    KRmaterialWater = 5,
    KRmaterialBush = 6,
};

// A noise as the NPCs hear it: where it was made, its type, how loud, the
// source's height (footsteps) or extra magnitude, the character or NPC
// that made it, and whether that character stood in a shadow zone. A plain
// record: each player character keeps its footsteps in one, and the NPCs'
// hearing and the level's noise display read them.
#pragma once

#include <cstdint>

#include "game/spatial/KRposition.h"

struct KRnoise {
    static constexpr uint16_t kNoSource = 0xFFFF;
    // The footsteps of a player character.
    static constexpr uint32_t kFootsteps = 10;

    KRposition mposition;
    uint32_t mulType = 0;
    uint16_t muwVolume = 0;
    uint16_t muwValue = 0;
    uint16_t muwSourceIndex = kNoSource;
    uint8_t mbInShadow = 0;
};

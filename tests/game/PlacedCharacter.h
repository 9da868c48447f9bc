// A player character made concrete for tests: number 0, and every remark
// forbidden for 75 ticks.
#pragma once

#include <cstdint>

#include "PlacedElement.h"
#include "game/characters/KRElementActorPC.h"

class PlacedCharacter : public Placed<KRElementActorPC> {
public:
    explicit PlacedCharacter(uint32_t type = KRelementTypePC) : Placed<KRElementActorPC>(type) {}
    uint16_t MyNumberIs() const override { return 0; }
};

// The non-player humans. So far what the engine publishes to them.
#pragma once

#include <cstdint>

#include "game/actors/KRElementActorHuman.h"

class KRElementActorNPC : public KRElementActorHuman {
public:
    // NPCs and animals pace themselves by the engine's tick counter.
    static void SetUniversalFrameCounter(uint32_t* counter);
};

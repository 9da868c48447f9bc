// Animals: Lirae's companion and the beasts of a level. So far the tick
// counter they pace themselves by.
#pragma once

#include <cstdint>

#include "game/actors/KRElementActor.h"

class KRElementActorAnimal : public KRElementActor {
public:
    // The running engine's tick counter; null while no engine exists.
    static uint32_t* mpUniversalFrameCounter;
};

#include "game/actors/KRElementActorAnimal.h"

uint32_t* KRElementActorAnimal::mpUniversalFrameCounter = nullptr;

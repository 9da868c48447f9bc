#include "game/npc/KRElementActorNPC.h"

#include "game/actors/KRElementActorAnimal.h"

void KRElementActorNPC::SetUniversalFrameCounter(uint32_t* counter) {
    KRElementActorAnimal::mpUniversalFrameCounter = counter;
}

#include "game/npc/KRElementActorNPC.h"

#include "game/actors/KRElementActorAnimal.h"
#include "game/level/KRElementReference.h"
#include "game/level/KREngine.h"

bool KREngine::SerializeElementPointer(QLFile& file, KRElementActorNPC*& npc) {
    return SerializeElementPointerForEngine(file, &npc);
}

bool KREngine::ReadElementPointer(QLRecordReader& reader, KRElementActorNPC*& npc) {
    return ReadElementPointerForEngine(reader, &npc);
}

KRElementActorNPCInterface* KRElementActorNPCInterfaceOf(KRElementActorNPC* npc) { return npc; }
KRElementActor* KRElementActorOf(KRElementActorNPC* npc) { return npc; }

void KRElementActorNPC::SetUniversalFrameCounter(uint32_t* counter) {
    KRElementActorAnimal::mpUniversalFrameCounter = counter;
}

uint32_t KRElementActorNPC::mulColors[4] = {};
uint32_t KRElementActorNPC::mulCivilianColors[3] = {};
float KRElementActorNPC::mfHearingFactor = 0.75f;

void KRElementActorNPC::InitColors(uint32_t first, uint32_t second, uint32_t third, uint32_t fourth) {
    mulColors[0] = first;
    mulColors[1] = second;
    mulColors[2] = third;
    mulColors[3] = fourth;
}

void KRElementActorNPC::InitCivilianColors(uint32_t first, uint32_t second, uint32_t third) {
    mulCivilianColors[0] = first;
    mulCivilianColors[1] = second;
    mulCivilianColors[2] = third;
}

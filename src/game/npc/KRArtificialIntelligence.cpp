#include "game/npc/KRArtificialIntelligence.h"

#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KRWatchMusic.h"
#include "game/npc/KRElementActorNPC.h"

uint16_t KRArtificialIntelligence::muwStandardViewPolygonRadius = 0;
uint8_t KRArtificialIntelligence::mbDebugDisplay = 0;
KRnoise& KRArtificialIntelligence::mnoiseWatchMusic = KRWatchMusic::mnoise;

void KRArtificialIntelligence::CondoleOn(uint8_t index) {
    if (index < mvectorDetection.size() && mvectorDetection[index] != kNotDetected)
        mvectorDetection[index] = kDetectedDead;
}

uint16_t KRElementActorNPCInterface::GetStandardViewPolygonRadius() {
    return KRArtificialIntelligence::muwStandardViewPolygonRadius;
}

float KRElementActorNPCInterface::GetHearingFactor() { return KRElementActorNPC::mfHearingFactor; }

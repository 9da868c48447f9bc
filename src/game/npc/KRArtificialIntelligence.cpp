#include "game/npc/KRArtificialIntelligence.h"

#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KRWatchMusic.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/spatial/KRAmbushPoint.h"
#include "game/spatial/KRCombatPoint.h"
#include "game/spatial/KRCoverLine.h"
#include "game/spatial/KRRallyPoint.h"
#include "game/spatial/KRSeekPoint.h"
#include "game/spatial/KRSeekPointDirection.h"
#include "game/spatial/KRSiestaPoint.h"

uint16_t KRArtificialIntelligence::muwStandardViewPolygonRadius = 0;
uint8_t KRArtificialIntelligence::mbDebugDisplay = 0;
KRnoise& KRArtificialIntelligence::mnoiseWatchMusic = KRWatchMusic::mnoise;
QLArrayAutoDelete<KRRallyPoint*> KRArtificialIntelligence::marrayRallyPoints;
QLListAutoDelete<KRCoverLine*> KRArtificialIntelligence::mlistCoverLines;
QLArrayAutoDelete<KRAmbushPoint*> KRArtificialIntelligence::marrayAmbushPoints;
QLArrayAutoDelete<KRSiestaPoint*> KRArtificialIntelligence::marraySiestaPoints;
QLArrayAutoDelete<KRCombatPoint*> KRArtificialIntelligence::marrayCombatPoints;
QLArrayAutoDelete<KRSeekPoint*> KRArtificialIntelligence::marraySeekPoints;

void KRArtificialIntelligence::AddSeekPointDirection(KRSeekPointDirection* record) {
    for (int i = marraySeekPoints.Count() - 1; i >= 0; --i)
        if (marraySeekPoints[i]->AddIfNear(record)) return;
    auto* point = new KRSeekPoint(record);
    point->muwIndex = static_cast<uint16_t>(marraySeekPoints.Count());
    marraySeekPoints.InsertLast(point);
}

void KRArtificialIntelligence::DestroyTacticalLists() {
    marrayRallyPoints.Destroy();
    marraySiestaPoints.Destroy();
    marraySeekPoints.Destroy();
    marrayCombatPoints.Destroy();
    mlistCoverLines.Destroy();
    marrayAmbushPoints.Destroy();
}

void KRArtificialIntelligence::CondoleOn(uint8_t index) {
    if (index < mvectorDetection.size() && mvectorDetection[index] != kNotDetected)
        mvectorDetection[index] = kDetectedDead;
}

uint16_t KRElementActorNPCInterface::GetStandardViewPolygonRadius() {
    return KRArtificialIntelligence::muwStandardViewPolygonRadius;
}

float KRElementActorNPCInterface::GetHearingFactor() { return KRElementActorNPC::mfHearingFactor; }

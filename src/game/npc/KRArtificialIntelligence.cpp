/*
 * Holds the level-wide state that all NPC brains share and the small routines that work directly
 * on it. The static members start empty or zero; constructing a brain clears some of them again.
 * Tactical points collect in owning lists as the level's records come in, and one call empties
 * them all when the level ends. Element pointers are saved as indices into the engine's element
 * list, so that list must hold the same elements in the same order when a saved game is read back.
 */
#include "game/npc/KRArtificialIntelligence.h"

#include "engine/QLFieldTransfer.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KREngine.h"
#include "game/level/KRWatchMusic.h"
#include "game/npc/KRAISaveForms.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRAmbushPoint.h"
#include "game/spatial/KRCombatPoint.h"
#include "game/spatial/KRCoverLine.h"
#include "game/spatial/KRRallyPoint.h"
#include "game/spatial/KRSeekPoint.h"
#include "game/spatial/KRSeekPointDirection.h"
#include "game/spatial/KRSiestaPoint.h"

uint16_t KRArtificialIntelligence::muwStandardViewPolygonRadius = 0;
uint16_t KRArtificialIntelligence::muwLargestViewRadius = 0;
uint8_t KRArtificialIntelligence::mbDebugDisplay = 0;
// An alias of the watch's own noise record, so a read here sees whatever was last stored there.
KRnoise& KRArtificialIntelligence::mnoiseWatchMusic = KRWatchMusic::mnoise;
QLArrayAutoDelete<KRRallyPoint*> KRArtificialIntelligence::marrayRallyPoints;
QLListAutoDelete<KRCoverLine*> KRArtificialIntelligence::mlistCoverLines;
QLArrayAutoDelete<KRAmbushPoint*> KRArtificialIntelligence::marrayAmbushPoints;
QLArrayAutoDelete<KRSiestaPoint*> KRArtificialIntelligence::marraySiestaPoints;
QLArrayAutoDelete<KRCombatPoint*> KRArtificialIntelligence::marrayCombatPoints;
QLArrayAutoDelete<KRSeekPoint*> KRArtificialIntelligence::marraySeekPoints;

bool KRArtificialIntelligence::mbFreeze = false;
bool KRArtificialIntelligence::mbHidePointDisplay = false;
bool KRArtificialIntelligence::mbBlackboardDisplay = false;
bool KRArtificialIntelligence::mbDetectionTestMode = false;
QLGeoBoundingBox2D KRArtificialIntelligence::mboxViewRect;
float KRArtificialIntelligence::mfZoomFactor = 1.0f;
// These running sums are static, not per NPC: one decision's considerations must be evaluated
// before another decision starts adding its own, or the two mix.
uint16_t KRArtificialIntelligence::muwSumOfValuesToConsider = 0;
uint16_t KRArtificialIntelligence::muwSumOfWeights = 0;
int16_t KRArtificialIntelligence::mswSumOfTresholdValuesToConsider = 0;
uint16_t KRArtificialIntelligence::muwSumOfTresholdWeights = 0;
bool KRArtificialIntelligence::mbPositiveTresholdValues = false;
bool KRArtificialIntelligence::mbNegativeTresholdValues = false;
QLList<KRElementActorHuman*> KRArtificialIntelligence::mlistMenacers;
QLList<KRElementActorHuman*> KRArtificialIntelligence::mlistPrisoners;
uint16_t KRArtificialIntelligence::muwVillainsNotInDefaultState = 0;
uint16_t KRArtificialIntelligence::muwVillains = 0;
uint32_t KRArtificialIntelligence::mtimeStart = 0;
uint32_t KRArtificialIntelligence::mtimeClockOnLast16thFrame = 0;
float KRArtificialIntelligence::mfPercentageOfTimeUsedForAM[10] = {};
float KRArtificialIntelligence::mfPercentageOfTimeUsedForAB[10] = {};
uint32_t KRArtificialIntelligence::mulClockTicksIn16FramesUsedForAM = 0;
uint32_t KRArtificialIntelligence::mulClockTicksIn16FramesUsedForAB = 0;
int32_t KRArtificialIntelligence::mslThinkMethodRecursionDepth = 0;
uint32_t KRArtificialIntelligence::mulThinkTimeRecord = 0;
KRElement* KRArtificialIntelligence::mpTheScareCrow = nullptr;
KRElement* KRArtificialIntelligence::mpTheMusicalWatch = nullptr;
KRElement* KRArtificialIntelligence::mpTheSnake = nullptr;
KRElement* KRArtificialIntelligence::mpTheMonkey = nullptr;
uint32_t KRArtificialIntelligence::mulFrameOfLastThinkCall = 0;
uint16_t KRArtificialIntelligence::muwThinkTimeThisFrame = 0;
uint8_t KRArtificialIntelligence::mubThinkCallsThisFrame = 0;
QLList<KRStimulus> KRArtificialIntelligence::mlistStaticStimulusQueue;

// The manager's pointer is copied once, so the manager must exist before any brain is built.
KRArtificialIntelligence::KRArtificialIntelligence() : mpSequenceManager(KRSequenceManager::mpInstance) {
    mulThinkTimeRecord = 0;
    // These are shared by every brain, so building one more brain clears them for all. They have
    // to be filled in after the last brain is constructed.
    mpTheScareCrow = mpTheMusicalWatch = mpTheSnake = mpTheMonkey = nullptr;
}

KRArtificialIntelligence::~KRArtificialIntelligence() = default;

bool KRArtificialIntelligence::SerializePointerToElement(KRElement*& element, QLFile& file) {
    QLFieldTransfer t(file, "AI element pointer");
    KREngine* engine = KREngine::mpEngine;
    uint16_t index = kNoElement;
    if (!t.Reading() && element != nullptr && engine != nullptr) {
        const int at = engine->marrayElements.Find(element);
        // An index of 54321 or more would read back as the none mark or not fit the field, so such
        // an element is written as none; 54320 is the last that can be stored.
        if (at >= 0 && at < kNoElement) index = static_cast<uint16_t>(at);
    }
    if (!t.Field(index)) return false;
    if (t.Reading() && index != kNoElement) {
        // Without an engine the count is 0, so any real index fails here and the look-up below
        // never goes through a null engine. With 40 elements, 39 passes and 40 fails.
        const int count = engine != nullptr ? engine->marrayElements.Count() : 0;
        if (index >= count) return t.Reader().Fail("element index %u past the %d elements", index, count);
    }
    if (!KRAISaveForms::Marker(t)) return false;
    // Assigned only after the marker has matched, so a failed read leaves the caller's pointer as
    // it was.
    if (t.Reading()) element = index == kNoElement ? nullptr : engine->marrayElements[index];
    return true;
}

void KRArtificialIntelligence::AddSeekPointDirection(KRSeekPointDirection* record) {
    // The first point to accept the record ends the search, so where several lie near, the newest
    // one takes it.
    for (int i = marraySeekPoints.Count() - 1; i >= 0; --i)
        if (marraySeekPoints[i]->AddIfNear(record)) return;
    auto* point = new KRSeekPoint(record);
    // Taken before the insertion, the count equals the slot the point is about to fill: with 7
    // points present, the new one gets index 7.
    point->muwIndex = static_cast<uint16_t>(marraySeekPoints.Count());
    marraySeekPoints.InsertLast(point);
}

// Brains keep plain pointers to siesta and combat points, which dangle after this call, so no
// brain may use them afterwards.
void KRArtificialIntelligence::DestroyTacticalLists() {
    marrayRallyPoints.Destroy();
    marraySiestaPoints.Destroy();
    marraySeekPoints.Destroy();
    marrayCombatPoints.Destroy();
    mlistCoverLines.Destroy();
    marrayAmbushPoints.Destroy();
    // The card trail and the remarks held back end with the level too.
    mlistCardsHeap.Destroy();
    // Unlike the cards, which their list does not own, the remarks are deleted along with their
    // list.
    mlistForbiddenRemarks.Destroy();
}

void KRArtificialIntelligence::CondoleOn(uint8_t index) {
    // Entries are made on first use, so the vector may be shorter than the number of characters;
    // the size test must come first.
    if (index < mvectorDetection.size() && mvectorDetection[index] != kNotDetected)
        mvectorDetection[index] = kDetectedDead;
}

uint16_t KRElementActorNPCInterface::GetStandardViewPolygonRadius() {
    return KRArtificialIntelligence::muwStandardViewPolygonRadius;
}

float KRElementActorNPCInterface::GetHearingFactor() { return KRElementActorNPC::mfHearingFactor; }
bool KRElementActorNPCInterface::IsAIFrozen() { return KRArtificialIntelligence::mbFreeze; }
bool KRElementActorNPCInterface::IsDetectionTestMode() { return KRArtificialIntelligence::mbDetectionTestMode; }

KRElementObject* KRArtificialIntelligence::ObjectOfInterest() const {
    // Gives null both when there is no source and when the source is another kind of element, such
    // as a human, so callers must test the result.
    return dynamic_cast<KRElementObject*>(mpStimulusSource);
}

#include <cstdlib>
#include <ctime>

#include "engine/QLError.h"
#include "engine/QLFieldTransfer.h"
#include "game/level/KRElement.h"
#include "game/level/KREngine.h"
#include "game/npc/KRAISaveForms.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRCombatPoint.h"
#include "game/spatial/KRSeekPoint.h"
#include "game/spatial/KRSiestaPoint.h"

namespace {
constexpr uint16_t kNoElement = KRArtificialIntelligence::kNoElement;

using KRAISaveForms::Marker;

// Position form: x, y, level, the sector's number in the grid, marker.
bool Position(QLFieldTransfer& t, KRposition& position) {
    return t.Field(position.mfX) && t.Field(position.mfY) && t.Field(position.muwLevel) &&
           KRAISaveForms::Sector(t, position.mpSector) && Marker(t);
}

// Element-list form keeping every element: count, each element's index
// and a marker, then a marker. An index naming no element reads as none
// and is dropped.
bool ElementList(QLFieldTransfer& t, QLList<KRElement*>& list) {
    KREngine* engine = KREngine::mpEngine;
    uint32_t count = static_cast<uint32_t>(list.Count());
    if (!t.Count(count, 4)) return false;
    QLList<KRElement*> read;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t index = kNoElement;
        if (!t.Reading() && engine != nullptr) {
            const int at = engine->marrayElements.Find(list[static_cast<int>(i)]);
            if (at >= 0 && at < kNoElement) index = static_cast<uint16_t>(at);
        }
        if (!t.Field(index) || !Marker(t)) return false;
        if (t.Reading() && engine != nullptr && index < engine->marrayElements.Count())
            read.InsertLast(engine->marrayElements[index]);
    }
    if (t.Reading()) list = std::move(read);
    return Marker(t);
}
}  // namespace

uint32_t KRArtificialIntelligence::mCurrentOverallAlertStatus = 0;
uint32_t KRArtificialIntelligence::mCurrentOverallVillainAlertStatus = 0;
QLList<KRElement*> KRArtificialIntelligence::mlistCardsHeap;
uint32_t KRArtificialIntelligence::mtimeSavedRandomSeedValue = 0;
uint32_t (*KRArtificialIntelligence::mpfnSeedClock)() = [] { return static_cast<uint32_t>(std::time(nullptr)); };
uint32_t KRArtificialIntelligence::mvRotatingColorsVector1[3] = {};
uint32_t KRArtificialIntelligence::mvRotatingColorsVector2[3] = {};

// The arrays' sizes come from the level, which is loaded before the save.
bool KRArtificialIntelligence::SerializePointStatuses(QLFile& file) {
    for (int i = 0; i < marraySeekPoints.Count(); ++i)
        if (!marraySeekPoints[i]->SerializeStatus(file)) return false;
    for (int i = 0; i < marrayCombatPoints.Count(); ++i)
        if (!marrayCombatPoints[i]->SerializeStatus(file)) return false;
    for (int i = 0; i < marraySiestaPoints.Count(); ++i)
        if (!marraySiestaPoints[i]->SerializeStatus(file)) return false;
    return true;
}

bool KRArtificialIntelligence::SerializeStimulusQueue(QLFile& file) {
    QLFieldTransfer t(file, "AI stimulus queue");
    uint32_t count = static_cast<uint32_t>(mlistStaticStimulusQueue.Count());
    // A stimulus takes at least its kind, type, addressee and marker.
    if (!t.Count(count, 14)) return false;
    if (!t.Reading()) {
        for (KRStimulus& stimulus : mlistStaticStimulusQueue)
            if (!stimulus.Serialize(t.Pause())) return false;
        return true;
    }
    QLList<KRStimulus> read;
    for (uint32_t i = 0; i < count; ++i) {
        KRStimulus stimulus;
        if (!stimulus.Serialize(t.Pause())) return false;
        read.InsertLast(stimulus);
    }
    mlistStaticStimulusQueue = std::move(read);
    return true;
}

bool KRArtificialIntelligence::SerializeAllAI(QLFile& file) {
    QLFieldTransfer t(file, "AI");
    KRnoise& noise = mnoiseWatchMusic;
    if (!KRAISaveForms::Position(t, noise.mposition) || !t.Field(noise.mulType) || !t.Field(noise.muwVolume) ||
        !t.Field(noise.muwSourceIndex))
        return false;
    if (!SerializePointStatuses(t.Pause())) return false;
    if (!t.Field(mCurrentOverallAlertStatus) || !t.Field(mCurrentOverallVillainAlertStatus) ||
        !ElementList(t, mlistCardsHeap))
        return false;
    // Two loads of one save decide alike; saving reseeds the running game.
    if (!t.Reading()) mtimeSavedRandomSeedValue = mpfnSeedClock();
    if (!t.Field(mtimeSavedRandomSeedValue)) return false;
    std::srand(mtimeSavedRandomSeedValue);
    for (uint32_t* vector : {mvRotatingColorsVector1, mvRotatingColorsVector2})
        for (int i = 0; i < 3; ++i)
            if (!t.Field(vector[i])) return false;
    if (!SerializeStimulusQueue(t.Pause())) return false;
    return Marker(t);
}

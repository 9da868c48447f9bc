/*
 * Writes and reads the saved state of the AI with the same routines: each one moves its fields
 * through a QLFieldTransfer, which either stores or loads them, so the order of the calls is the
 * file format. SerializeAllAI handles what the whole level shares, and SerializeThisAI handles one
 * NPC's brain. Elements and tactical points are stored as indexes into the level's arrays, so
 * those arrays must be filled in the same order before a save is read. A failed step returns false
 * at once, and fields read before it keep their new values.
 */
#include <cstdlib>
#include <ctime>

#include "engine/QLError.h"
#include "engine/QLFieldTransfer.h"
#include "game/level/KRElement.h"
#include "game/level/KREngine.h"
#include "game/npc/KRAISaveForms.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRWaypoint.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRCombatPoint.h"
#include "game/spatial/KRSeekPoint.h"
#include "game/spatial/KRSiestaPoint.h"

namespace {
constexpr uint16_t kNoElement = KRArtificialIntelligence::kNoElement;

using KRAISaveForms::Marker;

// The element kinds a list keeps on reading, by the low bits of the type.
struct KRlistFilter {
    // An entry is kept when (mulType & mask) == bits. Mask 3 looks at the two lowest bits only,
    // while 0xF also takes in the next two, which the NPC and PC filters need.
    uint32_t mask;
    uint32_t bits;
    // Objects go as none (the them list).
    bool objectsAsNone = false;
};
// For these filters mask and bits act only when a list is read, while objectsAsNone acts only when
// it is written. Changing a mask therefore changes what a load keeps, not what the file holds.
constexpr KRlistFilter kKeepObjects{3, KRelementTypeObject};
constexpr KRlistFilter kKeepNPCs{0xF, KRelementTypeNPC};
constexpr KRlistFilter kKeepActors{3, KRelementTypeActor};
constexpr KRlistFilter kKeepCharacters{0xF, KRelementTypePC, true};

// Element-list form: count, each element's index and a marker, then a
// marker. Reading empties the list and keeps the entries of the filter's
// kind; an index naming no element reads as none and is dropped, so the
// list may come back shorter than its count.
template <class T>
bool AIElementList(QLFieldTransfer& t, QLList<T*>& list, KRlistFilter filter) {
    KREngine* engine = KREngine::mpEngine;
    uint32_t count = static_cast<uint32_t>(list.Count());
    // The second argument is the least number of bytes one entry can take, here the two-byte index
    // and its marker, as with the 14 for a stimulus further down.
    if (!t.Count(count, 4)) return false;
    QLList<T*> read;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t index = kNoElement;
        if (!t.Reading() && engine != nullptr) {
            KRElement* element = list[static_cast<int>(i)];
            const bool asNone = element == nullptr || (filter.objectsAsNone && (element->mulType & 3) == KRelementTypeObject);
            const int at = asNone ? -1 : engine->marrayElements.Find(element);
            // The index must stay below 54321, because that value itself means none. An element
            // missing from marrayElements, or placed too high in it, is written as none and does
            // not fail the save.
            if (at >= 0 && at < kNoElement) index = static_cast<uint16_t>(at);
        }
        if (!t.Field(index) || !Marker(t)) return false;
        // The index and marker are consumed before this test, so skipping an entry leaves the file
        // at the start of the next one. Without an engine each entry is skipped and the list comes
        // back empty.
        if (!t.Reading() || engine == nullptr || index >= engine->marrayElements.Count()) continue;
        KRElement* element = engine->marrayElements[index];
        if (element == nullptr || (element->mulType & filter.mask) != filter.bits) continue;
        // The type bits alone do not prove the C++ class, so the cast has the last word and an
        // entry that fails it is dropped.
        if (T* kept = dynamic_cast<T*>(element)) read.InsertLast(kept);
    }
    // The old list is replaced only once each entry has been read. A failure inside the loop
    // leaves it as it was.
    if (t.Reading()) list = std::move(read);
    return Marker(t);
}

// The AI element form into a typed pointer: an element of another class
// reads as none.
template <class T>
bool AIElement(QLFieldTransfer& t, T*& pointer) {
    KRElement* element = pointer;
    if (!KRArtificialIntelligence::SerializePointerToElement(element, t.Pause())) return false;
    // Only reading writes back, so saving never alters the caller's pointer.
    if (t.Reading()) pointer = dynamic_cast<T*>(element);
    return true;
}

// The engine's element reference into a typed pointer.
template <class T>
bool EngineElement(QLFieldTransfer& t, T*& pointer) {
    // This goes through the engine's serializer and AIElement through the AI's own. A field has to
    // keep the helper it was written with, or old records may no longer read.
    KRElement* element = pointer;
    if (!KREngine::SerializeElementPointer(t.Pause(), element)) return false;
    if (t.Reading()) pointer = dynamic_cast<T*>(element);
    return true;
}

// A tactical point by its index in the level's array, 54321 for none. A
// point not in the array cannot be written; an index past it fails.
template <class T>
bool PointIndex(QLFieldTransfer& t, T*& point, const QLArrayAutoDelete<T*>& array, const char* what) {
    // The index takes 32 bits here, although the none value is the same one the element lists
    // store in 16 bits.
    uint32_t index = kNoElement;
    if (!t.Reading() && point != nullptr) {
        const int at = array.Find(point);
        if (at < 0) {
            QLError(false, "game/npc/KRArtificialIntelligenceSave", __LINE__, "Serialize failed: the %s is not the level's", what);
            return false;
        }
        index = static_cast<uint32_t>(at);
    }
    if (!t.Field(index)) return false;
    if (!t.Reading()) return true;
    if (index == kNoElement) {
        point = nullptr;
        return true;
    }
    // The none value has to be tested before this bound, since 54321 would otherwise be refused as
    // lying past the array.
    if (index >= static_cast<uint32_t>(array.Count()))
        return t.Reader().Fail("%s index %u past the level's %d", what, index, array.Count());
    point = array[static_cast<int>(index)];
    return true;
}

template <class... T>
bool Fields(QLFieldTransfer& t, T&... values) {
    // The fold over && runs from left to right and stops at the first failure, so the argument
    // order is the order in the file.
    return (t.Field(values) && ...);
}

// A count, then each stimulus in order; reading replaces the list.
bool StimulusList(QLFieldTransfer& t, QLList<KRStimulus>& list) {
    uint32_t count = static_cast<uint32_t>(list.Count());
    // A stimulus takes at least its kind, type, addressee and marker.
    if (!t.Count(count, 14)) return false;
    // Saving serializes the stimuli in place, while reading builds a separate list first, so a
    // stimulus that fails to load leaves the existing queue whole.
    if (!t.Reading()) {
        for (KRStimulus& stimulus : list)
            if (!stimulus.Serialize(t.Pause())) return false;
        return true;
    }
    QLList<KRStimulus> read;
    for (uint32_t i = 0; i < count; ++i) {
        KRStimulus stimulus;
        if (!stimulus.Serialize(t.Pause())) return false;
        read.InsertLast(stimulus);
    }
    list = std::move(read);
    return true;
}
}  // namespace

// The nested serializers take a QLFile, not the transfer, so the caller passes t.Pause() and then
// goes on with its own transfer. The position makes its own transfer on that file and closes with
// a marker.
bool KRArtificialIntelligence::SerializePosition(KRposition& position, QLFile& file) {
    QLFieldTransfer t(file, "AI position");
    return t.Field(position.mfX) && t.Field(position.mfY) && t.Field(position.muwLevel) &&
           KRAISaveForms::Sector(t, position.mpSector) && Marker(t);
}

bool KRArtificialIntelligence::SerializeListOfPointersToObjects(QLList<KRElementObject*>& list, QLFile& file) {
    QLFieldTransfer t(file, "AI list of objects");
    return AIElementList(t, list, kKeepObjects);
}

bool KRArtificialIntelligence::SerializeListOfPointersToActorsNPC(QLList<KRElementActorNPC*>& list, QLFile& file) {
    QLFieldTransfer t(file, "AI list of NPCs");
    return AIElementList(t, list, kKeepNPCs);
}

bool KRArtificialIntelligence::SerializeListOfPointersToElements(QLList<KRElement*>& list, QLFile& file) {
    QLFieldTransfer t(file, "AI list of elements");
    return AIElementList(t, list, kKeepActors);
}

bool KRArtificialIntelligence::SerializeListOfPointersToActors(QLList<KRElementActor*>& list, QLFile& file) {
    QLFieldTransfer t(file, "AI list of actors");
    return AIElementList(t, list, kKeepActors);
}

bool KRArtificialIntelligence::SerializeThemList(QLList<KRElement*>& list, QLFile& file) {
    QLFieldTransfer t(file, "AI them list");
    return AIElementList(t, list, kKeepCharacters);
}

uint32_t KRArtificialIntelligence::mCurrentOverallAlertStatus = 0;
uint32_t KRArtificialIntelligence::mCurrentOverallVillainAlertStatus = 0;
QLList<KRElement*> KRArtificialIntelligence::mlistCardsHeap;
uint32_t KRArtificialIntelligence::mtimeSavedRandomSeedValue = 0;
// The clock sits behind a function pointer so that another source can supply a known seed. The
// default counts whole seconds, so two saves within the same second store the same seed.
uint32_t (*KRArtificialIntelligence::mpfnSeedClock)() = [] { return static_cast<uint32_t>(std::time(nullptr)); };
uint32_t KRArtificialIntelligence::mvRotatingColorsVector1[3] = {};
uint32_t KRArtificialIntelligence::mvRotatingColorsVector2[3] = {};

// The arrays' sizes come from the level, which is loaded before the save.
bool KRArtificialIntelligence::SerializePointStatuses(QLFile& file) {
    // No counts are written between the three groups, so the order of seek, combat and siesta
    // points and the length of each array must match at load time. A different length would shift
    // everything that follows.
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
    return StimulusList(t, mlistStaticStimulusQueue);
}

bool KRArtificialIntelligence::SerializeAllAI(QLFile& file) {
    QLFieldTransfer t(file, "AI");
    KRnoise& noise = mnoiseWatchMusic;
    if (!SerializePosition(noise.mposition, t.Pause()) || !t.Field(noise.mulType) || !t.Field(noise.muwVolume) ||
        !t.Field(noise.muwSourceIndex))
        return false;
    if (!SerializePointStatuses(t.Pause())) return false;
    if (!t.Field(mCurrentOverallAlertStatus) || !t.Field(mCurrentOverallVillainAlertStatus) ||
        !AIElementList(t, mlistCardsHeap, kKeepObjects))
        return false;
    // Two loads of one save decide alike; saving reseeds the running game.
    if (!t.Reading()) mtimeSavedRandomSeedValue = mpfnSeedClock();
    // On saving, the new seed must be drawn before this line so that the file holds the very value
    // given to srand. On reading, srand must come after it, or it would use the seed of the game
    // being replaced.
    if (!t.Field(mtimeSavedRandomSeedValue)) return false;
    std::srand(mtimeSavedRandomSeedValue);
    for (uint32_t* vector : {mvRotatingColorsVector1, mvRotatingColorsVector2})
        for (int i = 0; i < 3; ++i)
            if (!t.Field(vector[i])) return false;
    if (!SerializeStimulusQueue(t.Pause())) return false;
    // The remarks held back belong to the running game.
    if (t.Reading()) mlistForbiddenRemarks.Destroy();
    return Marker(t);
}

// The macro cursor as a distance into the current waypoint's block, with
// the bytes left; both 0 when they do not lie in that block. Only with a
// patrol path is the cursor stored.
bool KRArtificialIntelligence::SerializeMacroCursor(QLFieldTransfer& t) {
    KRWaypoint* waypoint = CurrentWaypoint();
    const uint8_t* block = waypoint != nullptr ? waypoint->mpData : nullptr;
    // Without a block the size is 0, so the check on reading accepts only a distance of 0 with 0
    // bytes left.
    const int32_t size = block != nullptr ? waypoint->muwDataSize : 0;
    uint16_t distance = 0;
    int16_t left = 0;
    // Compared as addresses: the cursor may point into another block.
    const auto cursor = reinterpret_cast<uintptr_t>(mpMacroCursor);
    const auto start = reinterpret_cast<uintptr_t>(block);
    // With a block of 40 bytes, a cursor at offset 12 and 28 bytes left ends exactly at 40 and is
    // stored as 12 and 28. With 29 left the sum is 41, so both values are stored as 0. A cursor at
    // the very end is allowed with 0 bytes left.
    if (!t.Reading() && mbHasPatrolPath != 0 && block != nullptr && cursor >= start && cursor <= start + size &&
        mswMacroBytesLeft >= 0 && static_cast<int64_t>(cursor - start) + mswMacroBytesLeft <= size) {
        distance = static_cast<uint16_t>(cursor - start);
        left = mswMacroBytesLeft;
    }
    // The flag decides whether the distance exists in the file at all, so SerializeThisAI has to
    // transfer mbHasPatrolPath, and the path status before it, ahead of this call.
    if (mbHasPatrolPath != 0 && !t.Field(distance)) return false;
    if (!t.Field(left)) return false;
    if (!t.Reading()) return true;
    // The stored values are checked against the block of the level now loaded, so a cursor that
    // would run past its end fails the load before mpMacroCursor is touched.
    if (left < 0 || int32_t{distance} + left > size || (block == nullptr && distance != 0))
        return t.Reader().Fail("macro cursor %u with %d bytes left past the waypoint's %d", distance, left, size);
    mpMacroCursor = block != nullptr ? block + distance : nullptr;
    mswMacroBytesLeft = left;
    return true;
}

// Each character's detection, last known position and heard mark, by
// list index; the entries are made on first use, so a short array grows.
bool KRArtificialIntelligence::SerializePerCharacter(QLFieldTransfer& t) {
    const uint8_t characters = GetNumberOfPC();
    // The number of characters is not stored. It comes from GetNumberOfPC on both sides, so the
    // same number must be present at load as at save.
    for (uint8_t i = 0; i < characters; ++i)
        if (!t.Field(DetectionOf(i)) || !SerializePosition(LastKnownOf(i), t.Pause()) || !t.Field(HeardMark(i)))
            return false;
    uint32_t count = static_cast<uint32_t>(mvectorPerCharacter.size());
    if (!t.Count(count, 1)) return false;
    // The vector takes the stored size before Bytes fills its storage directly. A count of 0
    // returns without touching data().
    if (t.Reading()) mvectorPerCharacter.assign(count, 0);
    return count == 0 || t.Bytes(mvectorPerCharacter.data(), count);
}

bool KRArtificialIntelligence::SerializeThisAI(QLFile& file) {
    QLFieldTransfer t(file, "AI of an NPC");
    // The record cannot hand the brain to another body.
    KRElement* owner = mpOwner;
    // The owner is read into a local variable and only compared, so mpOwner is never overwritten.
    // An owner that reads as none is accepted, and any other element fails the load.
    if (!SerializePointerToElement(owner, t.Pause())) return false;
    if (t.Reading() && owner != nullptr && owner != static_cast<KRElement*>(mpOwner))
        return t.Fail("the AI's owner is another element");
    KRsavedGoto& g = mSavedGoto;
    if (!Fields(t, mulAIState, mulAIStateAtThinkStart, mulSubstate, mulAlertStatus, mulDutySubstate,
                mslReactionType, mubBloodAlcohol, mslInitialAction, g.mulState, g.mulSubstate) ||
        !SerializePosition(g.mposTarget, t.Pause()) ||
        !Fields(t, g.muwFlags, g.muwStopDistance, g.mbGeneralTimer, g.mswFramesLeft) ||
        !KRElementActorNPC::SerializeView(t, g.mView) || !EngineElement(t, g.mView.mpTargetElement))
        return false;
    if (!Fields(t, mubActivity, mbKeepViewCone, mbAIActive, mbGoNear, mbGoNearTurn, muwStopDistance) ||
        !mPatrolPath.SerializeStatus(t.Pause()) || !t.Field(mbHasPatrolPath) || !SerializeMacroCursor(t) ||
        !t.Field(mbMacroRunning))
        return false;
    t.Name("AI lists of an NPC");
    if (!AIElementList(t, mlistMissedComrades, kKeepNPCs) || !AIElementList(t, mlistKnownObjects, kKeepObjects) ||
        !AIElementList(t, mlistBigBrothers, kKeepNPCs) || !AIElementList(t, mlistSeenCards, kKeepObjects) ||
        !SerializePerCharacter(t) || !t.Field(mubLookAroundCounter))
        return false;
    t.Name("AI of an NPC");
    if (!AIElement(t, mpCounterpart) || !AIElement(t, mpBodySeen) || !AIElement(t, mpObjectSeen) ||
        !AIElement(t, mpBigBrother) || !AIElement(t, mpStimulusSource))
        return false;
    if (!Fields(t, mbGeneralTimer, mulGeneralTimerEnd, mbMacroTimer, mulMacroTimerEnd, mbGlanceTimer,
                mulGlanceTimerEnd, mubWorkingByte49, mbDazzled, mulDazzleEnd, muwAIIdleCounter) ||
        !Fields(t, muwSuspectLevels[0], muwSuspectLevels[1], muwSuspectLevels[2], muwSuspectLevels[3],
                muwSuspectLevels[4], mbLowPostureSeen, mbRecognised, mbSawMirror, muwBestSpeed))
        return false;
    for (int32_t& kind : mslHistoryKinds)
        if (!t.Field(kind)) return false;
    for (uint16_t& count : muwHistoryCounts)
        if (!t.Field(count)) return false;
    if (!t.Field(mbMenacerLeader) || !AIElement(t, mpMenacerLeader) || !SerializePosition(mposHint, t.Pause()) ||
        !SerializePosition(mposHorse, t.Pause()) ||
        !Fields(t, mbLastFleeStepReached, mDangerPoint.x, mDangerPoint.y, mubFleeStepsLeft, mbDangerPointKnown))
        return false;
    if (!AIElementList(t, mlistUs, kKeepNPCs) || !AIElementList(t, mlistHelpers, kKeepNPCs) ||
        !AIElementList(t, mlistWaitingComrades, kKeepNPCs))
        return false;
    // The order of this table is the order of the bytes in the file. An entry that is moved, added
    // or removed shifts the rest of the record.
    uint8_t* const bytes75[] = {&mbMountedPatroller, &mbSayWhenRidingOff, &mbAlwaysMove, &mbRethinkOnPartner,
                                &mbSuspicionRising, &mbMoving, &mbStationaryPost, &mubDrinksLeft,
                                &mbReassigned, &mubAfterPatrolGotoFlags, &mbMonkeyNoticed, &mbTrailDirection,
                                &mbTrailSeen, &mbBerserkFlag, &mubBerserkCounter};
    if (!Fields(t, mbPendingFollowUp5, mbPendingFollowUp4, mbQuickDisenchant) || !AIElement(t, mpOwnHorse))
        return false;
    for (uint8_t* byte : bytes75)
        if (!t.Field(*byte)) return false;
    if (!t.Field(muwBerserkTimer) || !PointIndex(t, mpSiestaPoint, marraySiestaPoints, "siesta point") ||
        !PointIndex(t, mpCoverPoint, marrayCombatPoints, "hide point") ||
        !PointIndex(t, mpHidePointB, marrayCombatPoints, "hide point") || !AIElement(t, mpGattlingServed) ||
        !Fields(t, mubWorkingByte81, mbInHouseAtStart, mbHidesAtStart) ||
        !SerializePosition(mposGotoTarget, t.Pause()))
        return false;
    if (!Fields(t, muwStopDistanceCopy, mubSavedViewStatus, mubWorkingByte85, muwGotoFlags, mbGotoPending,
                mslViewConeType, mubDazzleRequest, mubMirrorDazzleRequest, mbTrailReported, mubLockFlags,
                mbWasVeryBusy) ||
        !StimulusList(t, mlistPendingStimuli) || !Fields(t, mbScriptLocked, mbKeepWhileLocked, mbHeardWatchMusic) ||
        !SerializePosition(mposGotoStart, t.Pause()))
        return false;
    // The six values pass through a local array, and the members are set only after all of them
    // have been read. On saving, the copy back is skipped.
    uint32_t values102[6] = {mulAwareness, mulPreviousSubstate};
    for (int i = 0; i < 4; ++i) values102[i + 2] = mulWorkingValues102[i];
    for (uint32_t& value : values102)
        if (!t.Field(value)) return false;
    if (t.Reading()) {
        mulAwareness = values102[0];
        mulPreviousSubstate = values102[1];
        for (int i = 0; i < 4; ++i) mulWorkingValues102[i] = values102[i + 2];
    }
    if (!Fields(t, mubWorkingByte103, muwSearchers, muwBangDeafness, muwIndexInHouse, mulHintFrame, mulHintQuestion))
        return false;
    // Without a grid no door can be looked up, so a single 16-bit 0xFFFF takes the door's place in
    // the record, and reading it leaves the NPC with no door.
    KRFastFindGrid* grid = KREngine::mpEngine != nullptr ? KREngine::mpEngine->mpFastFindGrid : nullptr;
    if (grid != nullptr) {
        if (!grid->SerializeDoorPointer(t.Pause(), &mpHouseDoor)) return false;
    } else {
        uint16_t none = 0xFFFF;
        if (!t.Field(none)) return false;
        if (t.Reading()) mpHouseDoor = nullptr;
    }
    if (!t.Field(mbScriptBound) || !AIElementList(t, mlistFreeHorses, kKeepActors) ||
        !AIElementList(t, mlistErrandObjects, kKeepObjects) || !EngineElement(t, mpLastObject) ||
        !EngineElement(t, mpSoughtTarget) || !EngineElement(t, mpWaitingFor))
        return false;
    if (!Fields(t, mbHaltGuard, mbSinglePointMacroRestart) || !AIElementList(t, mlistVillainNPCs118, kKeepNPCs) ||
        !Fields(t, muwPatrolGotoFlags, mubWorkingByte120, mulCurrentRemark) || !Marker(t))
        return false;
    // Speech is not saved: a remark playing then has ended, or the NPC
    // would wait for its end and keep silent for good.
    if (t.Reading()) {
        mulCurrentRemark = KRremarkNone;
        muwCurrentRemarkValue = 0;
        // Nor the attacker and the bottle handed over: a loaded NPC has
        // none, whatever the level held before the read.
        mpAttacker = nullptr;
        mpBottleHandOver = nullptr;
    }
    // The brain's own block closes the record.
    return SerializeExactlyThisAI(t.Pause());
}

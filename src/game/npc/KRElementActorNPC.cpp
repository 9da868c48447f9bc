/*
 * Keeps an NPC's place in the world: its entry in the engine's list, its death, its timers, what
 * it knows of objects, and the status of its view. The thinking is inherited, and this code feeds
 * it by raising stimuli, setting states and launching the timers that StartThink checks. News of
 * objects spreads by walking the engine's NPC list, so without an engine those calls do nothing to
 * the NPCs. Elements that vanish must be reported through ForgetElementsForAllNPC, which clears
 * them from the shared queues and then from each NPC's lists, views and pointers.
 */
#include "game/npc/KRElementActorNPC.h"

#include <cmath>
#include <unordered_set>

#include "game/KRglobalOptions.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/level/KRElementReference.h"
#include "game/level/KREngine.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRSector.h"
#include "game/sprite/KRSprite.h"

bool KREngine::SerializeElementPointer(QLFile& file, KRElementActorNPC*& npc) {
    return SerializeElementPointerForEngine(file, &npc);
}

bool KREngine::ReadElementPointer(QLRecordReader& reader, KRElementActorNPC*& npc) {
    return ReadElementPointerForEngine(reader, &npc);
}

// These conversions need the full class definition; a caller that sees only a forward declaration
// cannot convert the pointer itself.
KRElementActorNPCInterface* KRElementActorNPCInterfaceOf(KRElementActorNPC* npc) { return npc; }
KRElementActor* KRElementActorOf(KRElementActorNPC* npc) { return npc; }
KRElement* KRElementOf(KRElementActorNPC* npc) { return npc; }

void KRElementActorNPC::SetUniversalFrameCounter(uint32_t* counter) {
    KRElementActorAnimal::mpUniversalFrameCounter = counter;
}

uint32_t KRElementActorNPC::mulColors[4] = {};
uint32_t KRElementActorNPC::mulCivilianColors[3] = {};
float KRElementActorNPC::mfHearingFactor = 1.0f;

// All four colours are stored before the alert colours are built, so changing mulColors directly
// would skip that step.
void KRElementActorNPC::InitColors(uint32_t first, uint32_t second, uint32_t third, uint32_t fourth) {
    mulColors[0] = first;
    mulColors[1] = second;
    mulColors[2] = third;
    mulColors[3] = fourth;
    BuildVillainAlertColors();
}

void KRElementActorNPC::InitCivilianColors(uint32_t first, uint32_t second, uint32_t third) {
    mulCivilianColors[0] = first;
    mulCivilianColors[1] = second;
    mulCivilianColors[2] = third;
    BuildCivilianAlertColors();
}

// --- life ----------------------------------------------------------------------------

KRElementActorNPC::KRElementActorNPC() {
    VMCore::InitializeExtensions();
    mulType = KRelementTypeNPC;
    meIdleAnimation = 0;
    KREngine* engine = KREngine::mpEngine;
    // An NPC built without an engine gets no view cone renderer here and enters no list.
    if (engine != nullptr) mpViewConeRenderer = engine->mpShadowPolygon.get();
    mView.Reset(muwStandardViewPolygonRadius);
    // The option that sets every cone turning instead of scanning.
    mView.mubViewStatus = gGlobalOptions.mbAIFlag2 != 0 ? 3 : 2;
    // Copied after the status is chosen, so the live and the saved view start out equal.
    mSavedView = mView;
    SetBrainOwner(this);
    if (engine != nullptr) {
        engine->mlistNPC.InsertLast(this);
        // The index is the NPC's position at the moment of insertion. The NPC at index 0 registers
        // for music, once for the whole list.
        muwListIndex = static_cast<uint16_t>(engine->mlistNPC.Count() - 1);
        if (muwListIndex == 0) RegisterForMusic(true);
    }
    mbShown = 1;
    mpBuilding = nullptr;
    mslLastReportedAction = kNoAction;
    muwSuspectLevels[0] = muwSuspectLevels[1] = 0;
    mbSuspicionRising = 0;
    mulMacroTimerEnd = 0;
    mulDazzleEnd = 0;
}

KRElementActorNPC::~KRElementActorNPC() {
    KREngine* engine = KREngine::mpEngine;
    // The first NPC destroyed empties the whole list and ends the music registration; those after
    // it find the list empty and skip both.
    if (engine != nullptr && !engine->mlistNPC.IsEmpty()) {
        engine->mlistNPC.Destroy();
        RegisterForMusic(false);
    }
}

uint32_t KRElementActorNPC::CurrentCommand() const { return static_cast<uint32_t>(GetCommand()); }

bool KRElementActorNPC::IsCivilianKilledAgainstOrders() const {
    // The low five bits of the type tell a civilian, and posture 14 is the dead one. An excused
    // death does not count.
    return (mulType & 0x1F) == KRelementTypeCivilian && GetPosture() == 14 && mbDeathExcused == 0;
}

bool KRElementActorNPC::IsOutOfAction() const { return mbUnconscious != 0 || mswLifePoints <= 0; }

// All three conditions must hold; the think steps ask this before they call the script's filter or
// report a change of state.
bool KRElementActorNPC::ScriptRuns() const {
    return mbScriptBound != 0 && gGlobalOptions.mbScriptOption != 0 && mpVirtualMachine != nullptr;
}

// Forcing, or a level with its top bit set, gets past the script's floor.
void KRElementActorNPC::SetConcussionOfTheBrain(uint16_t level, bool forcing) {
    // The script holds a knocked NPC at the floor of a carried body: one
    // already at the floor does not sink below it.
    if (mbScriptLocked != 0 && !forcing && muwConcussion >= kCarriedFloor && (level & 0x8000) == 0 &&
        level < kCarriedFloor)
        level = kCarriedFloor;
    // Remembered before the base class may change it, so that only the step from unconscious to
    // awake counts. Kind 15 is the one StartThink lets through in substate 2.
    const bool wasUnconscious = mbUnconscious != 0;
    KRElementActorHuman::SetConcussionOfTheBrain(level, forcing);
    // Waking up while lying knocked out.
    if (wasUnconscious && mbUnconscious == 0 && mulSubstate == 2) ThinkOn(15);
}

void KRElementActorNPC::SoundIsFinished(uint16_t id) {
    // The end of an older sound must not clear a remark that has since taken its place.
    if (id != mulCurrentRemark) return;
    mulCurrentRemark = KRremarkNone;
    muwCurrentRemarkValue = 0;
}

void KRElementActorNPC::Kill() {
    SetAlertStatus(0, true);
    muwSuspectLevels[0] = muwSuspectLevels[1] = muwSuspectLevels[3] = 0;
    SetState(0, 5);
    // Written directly, so a running glance or dazzle cannot divert it as in SetViewStatus. Eyes
    // already closed, status 0, stay closed.
    if (mView.mubViewStatus != 0) mView.mubViewStatus = 8;
    mbPleaseDetectMe = 1;
    if (IsVillain()) {
        LoseGattling(true);
        mslThinkRecord[0] = 0;
    }
}

// --- timers and the shared lists -----------------------------------------------------

void KRElementActorNPC::LaunchTimer(uint32_t frames, bool macro) {
    // Timers store the absolute frame at which they end: 30 frames launched at frame 500 end at
    // 530. The macro timer and the general timer run side by side.
    const uint32_t end = Frame() + frames;
    if (macro) {
        mulMacroTimerEnd = end;
        mbMacroTimer = 1;
        return;
    }
    // Ties the general timer to the present substate; StartThink cancels it at the first think in
    // another one. The macro timer has no such tie.
    mulDutySubstate = mulSubstate;
    mulGeneralTimerEnd = end;
    mbGeneralTimer = 1;
}

void KRElementActorNPC::KillTimer(bool macro) {
    if (macro)
        mbMacroTimer = 0;
    else
        mbGeneralTimer = 0;
}

void KRElementActorNPC::AskToBeNoticed() {
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr) return;
    for (KRElementActorNPC* other : engine->mlistNPC)
        if (other != nullptr && other != this) other->mlistComradesToNotice.InsertLast(this);
}

void KRElementActorNPC::MyDearFriendsPleasePleaseDetectMe() {
    muwPleaseDetectMeCount = 0;
    AskToBeNoticed();
}

void KRElementActorNPC::AddObjectForAllNPC(KRElementObject* object) {
    const KREngine* engine = KREngine::mpEngine;
    if (object == nullptr || engine == nullptr) return;
    // A card that came to rest off every sector is not to be noticed.
    if (object->GetObjectType() == 4) {
        const KRSprite* sprite = object->mpSprite;
        // The cast to a signed 16-bit value makes a sector number of 0xFFFF read as -1, off every
        // sector.
        if (static_cast<int16_t>(object->GetSectorNumber()) < 0 || sprite == nullptr || sprite->mpSector == nullptr ||
            sprite->mpSector->mswNumber < 0)
            return;
    }
    for (KRElementActorNPC* npc : engine->mlistNPC) {
        // The dead learn of nothing new, and the search below keeps an object from being listed
        // twice.
        if (npc == nullptr || npc->GetPosture() == 14) continue;
        if (npc->mlistKnownObjects.Find(object) < 0) npc->mlistKnownObjects.InsertLast(object);
    }
}

void KRElementActorNPC::DeleteObjectForAllNPC(KRElementObject* object) {
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr) return;
    for (KRElementActorNPC* npc : engine->mlistNPC)
        if (npc != nullptr) npc->DeleteObject(object);
}

void KRElementActorNPCInterface::AddObjectForAllNPC(KRElement* object) {
    KRElementActorNPC::AddObjectForAllNPC(dynamic_cast<KRElementObject*>(object));
}

void KRElementActorNPCInterface::DeleteObjectForAllNPC(KRElement* object) {
    // The cast gives null for anything that is not an object. That must stop here, because
    // DeleteObject would match a null against an empty mpObjectSeen.
    if (auto* known = dynamic_cast<KRElementObject*>(object)) KRElementActorNPC::DeleteObjectForAllNPC(known);
}

namespace {

template <class T>
void RemoveGone(QLList<T*>& list, const std::unordered_set<const KRElement*>& gone) {
    // Backwards, so that a deletion does not move entries not yet looked at.
    for (int i = list.Count() - 1; i >= 0; --i)
        if (gone.count(list[i]) != 0) list.Delete(i);
}

// A stimulus about what is gone is not thought any more.
void RemoveGone(QLList<KRStimulus>& stimuli, const std::unordered_set<const KRElement*>& gone) {
    for (int i = stimuli.Count() - 1; i >= 0; --i)
        if (gone.count(stimuli[i].mpElement) != 0) stimuli.Delete(i);
}

}  // namespace

void KRElementActorNPCInterface::ForgetElementsForAllNPC(const std::unordered_set<const KRElement*>& gone) {
    // The two shared lists belong to no single NPC and are cleaned even when there is no engine.
    RemoveGone(KRArtificialIntelligence::mlistCardsHeap, gone);
    RemoveGone(KRArtificialIntelligence::mlistStaticStimulusQueue, gone);
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr) return;
    for (KRElementActorNPC* npc : engine->mlistNPC)
        if (npc != nullptr) npc->ForgetElementsSeen(gone);
}

void KRElementActorNPC::ForgetElementsSeen(const std::unordered_set<const KRElement*>& gone) {
    // The live view gives up its target first. The loop below then clears the stored views as
    // well, where a vanished target would otherwise return with the view.
    for (const KRElement* element : gone) LoseViewTarget(const_cast<KRElement*>(element));
    // The view a broken-off go-to keeps comes back when the go-to resumes.
    for (KRviewParameters* view : {&mView, &mSavedView, &mSavedGoto.mView})
        if (gone.count(view->mpTargetElement) != 0) view->mpTargetElement = nullptr;
    RemoveGone(mlistKnownObjects, gone);
    RemoveGone(mlistSeenCards, gone);
    RemoveGone(mlistErrandObjects, gone);
    RemoveGone(mlistPendingStimuli, gone);
    for (KRElement** held : {&mpCounterpart, &mpStimulusSource, &mpAttacker})
        if (gone.count(*held) != 0) *held = nullptr;
    for (KRElementObject** held : {&mpObjectSeen, &mpLastObject, &mpBottleHandOver})
        if (gone.count(*held) != 0) *held = nullptr;
}

// Searches again after each deletion, so every copy goes. This does less than ForgetElementsSeen:
// the errand list, the parked stimuli and the other pointers keep the object, so it does not
// replace that call when the object ceases to exist.
void KRElementActorNPC::DeleteObject(KRElementObject* object) {
    for (QLList<KRElementObject*>* list : {&mlistKnownObjects, &mlistSeenCards})
        for (int at = list->Find(object); at >= 0; at = list->Find(object)) list->Delete(at);
    if (mpObjectSeen == object) mpObjectSeen = nullptr;
    LoseViewTarget(object);
}

// Needs a sprite. The facing has 16 steps of 22.5 degrees with 0 pointing along negative y:
// direction 4 is 90 degrees and gives (1, 0), direction 8 gives (0, 1). A post without a sector
// gets the number 0xFFFF.
void KRElementActorNPC::StoreInitialPositionParameters() {
    const KRSprite& sprite = *mpSprite;
    const double angle = (sprite.muwDirection & 15) * (2.0 * M_PI / 16.0);
    mPostFacing = QLGeoVector2D(static_cast<float>(std::sin(angle)), static_cast<float>(-std::cos(angle)));
    mPostPosition = sprite.mPositionMap;
    mpPostSector = sprite.mpSector;
    muwPostSectorNumber = sprite.mpSector != nullptr ? static_cast<uint16_t>(sprite.mpSector->mswNumber) : 0xFFFF;
}

// --- sight's statuses ----------------------------------------------------------------

void KRElementActorNPC::SetViewStatus(uint8_t status, bool force) {
    // During a glance the status goes to the saved view, even when forced. During a dazzle it is
    // put aside unless forced. Only otherwise does the live view change, and setting the same
    // status twice clears the change mark the second time.
    if (mbGlanceTimer != 0) {
        mSavedView.mubViewStatus = status;
    } else if (mubDazzleRequest != 0 && !force) {
        mubSavedViewStatus = status;
    } else {
        mView.mbStatusChanged = status != mView.mubViewStatus ? 1 : 0;
        mView.mubViewStatus = status;
    }
}

// Acts on the live view at once, past the glance and dazzle detours of SetViewStatus, and leaves
// no change mark behind.
void KRElementActorNPC::CloseEyes() {
    mView.mubViewStatus = 0;
    mView.mbStatusChanged = 0;
}

/*
 * Turns the commands given to an actor into orders its sprite can carry out, and saves and loads
 * the actor's state. Instruct is the entry: it checks posture and action state, weighs the new
 * element against the running one by priority, and lets Translate fill the element with orders,
 * the first of which becomes the current order. Movement either gets its order directly or waits
 * on a path request, and the gait switches must alter both the running element and such a request.
 * SendCondolationCard gives up the running element and its order. Write and Read handle the same
 * fields in the same order, so a change to one needs the same change in the other.
 */
#include "game/actors/KRElementActor.h"

#include <algorithm>
#include <string>

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/IsOneOf.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/actors/KRtransitionFlags.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KRElementReference.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRPatch.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorLift.h"
#include "game/spatial/KRpathRequest.h"
#include "game/spatial/KRposition.h"
#include "game/sprite/KRSprite.h"

namespace {
const char* const kSource = "game/actors/KRElementActor";
// Stands for "no sector" in the saved record, where sectors are stored by number.
constexpr uint16_t kNoReference = 0xFFFF;
// Stands for "no element" or "no order" among the saved IDs. TranslateGoTo also uses it as a wait
// value, which reads as -1 once it is signed.
constexpr uint32_t kNone = 0xFFFFFFFF;
// Keeps the bits the transitions read; the routines' high bits never reach them.
constexpr uint16_t kTransitionMask = 0x1FFF;
// The x factor of a facing taken from a map difference.
constexpr float kFacingFactor = 0.5735765f;

// The kinds nest in the low bits: 0xF in the low four has 7 in the low three, so a playable type
// passes IsHuman as well, while an animal's 3 passes neither test.
bool IsPlayable(uint32_t type) { return (type & 0xF) == 0xF; }
bool IsHuman(uint32_t type) { return (type & 7) == 7; }
bool IsAnimal(uint32_t type) { return (type & 7) == 3; }

template <class T>
bool Put(QLFile& file, T value) {
    // A negative result is a failure, which lets Write chain its fields with && and stop at the
    // first that fails.
    return QLSerializeField(file, value) >= 0;
}

// The lift of the sector, if it is one.

// A lift's first and second points: the middles of its first door (the
// one of kind 5) and of its second.
bool LiftPoints(const KRSectorLift& lift, QLGeoPoint2D& first, QLGeoPoint2D& second) {
    const KRDoor* a = nullptr;
    const KRDoor* b = nullptr;
    for (const KRDoor* door : lift.mlistDoors) {
        if (door->mulKind == KRDoor::kLiftFirst && a == nullptr) a = door;
        if (door->mulKind == KRDoor::kLiftSecond && b == nullptr) b = door;
    }
    // A lift lacking either door yields false with both points untouched, and TranslateGoTo then
    // keeps the plain gait.
    if (a == nullptr || b == nullptr) return false;
    first = a->mMiddlePoint;
    second = b->mMiddlePoint;
    return true;
}
}  // namespace

bool KREngine::SerializeElementPointer(QLFile& file, KRElementActor*& actor) {
    return SerializeElementPointerForEngine(file, &actor);
}

bool KREngine::ReadElementPointer(QLRecordReader& reader, KRElementActor*& actor) {
    return ReadElementPointerForEngine(reader, &actor);
}

// The conversion to a base class needs the complete actor type, so it is done here for callers
// that hold only a forward declaration.
KRElementInterface* KRElementInterfaceOf(KRElementActor* actor) { return actor; }

KRActorInterface* KRActorInterfaceOf(KRElementActor* actor) { return actor; }

// --- lifecycle ------------------------------------------------------------------

KRElementActor::KRElementActor() {
    mulType = KRelementTypeActor;
    KREngine* engine = KREngine::mpEngine;
    // An actor made while an engine exists joins its actor list and borrows its path finder; the
    // destructor takes the actor off the list again.
    if (engine != nullptr) {
        mpPathFinder = engine->mpPathFinder;
        engine->marrayActors.InsertLast(this);
        engine->marrayActors.SetChanged(true);
    }
}

// Undoes what construction and loading tied to this object. Read hands the sequence manager the
// addresses of mpRunningElement and mpCurrentOrder, so both are withdrawn before the members they
// point at cease to exist.
KRElementActor::~KRElementActor() {
    DeletePostSeekSequence();
    mlstStepAsidePoints.Destroy();
    if (KRSequenceManager* manager = KRSequenceManager::mpInstance) {
        manager->ForgetSlot(&mpRunningElement);
        manager->ForgetSlot(&mpCurrentOrder);
    }
    // Only this actor leaves the list: the others stay in play.
    if (KREngine* engine = KREngine::mpEngine) {
        // Running backwards keeps the indices still to be visited valid when an entry is deleted.
        for (int i = engine->marrayActors.Count() - 1; i >= 0; --i)
            if (engine->marrayActors[i] == this) engine->marrayActors.Delete(i);
        engine->marrayActors.SetChanged(true);
    }
}

// The actor owns this sequence. The manager is told to forget it before the delete, so that it
// keeps no pointer to freed memory, and the member is nulled so that a second call does nothing.
void KRElementActor::DeletePostSeekSequence() {
    if (mpPostSeekSequence == nullptr) return;
    if (KRSequenceManager::mpInstance != nullptr) KRSequenceManager::mpInstance->ForgetLoaded(mpPostSeekSequence);
    delete mpPostSeekSequence;
    mpPostSeekSequence = nullptr;
}

// --- the actor interface ----------------------------------------------------------

void KRElementActor::PlaceAt(uint16_t level, KRSector* sector, const QLGeoPoint2D& mapPoint) {
    // The position is handed to the sprite as a whole, since the sprite and not the actor holds
    // it; the derived positions are computed afterwards. A sprite must exist.
    KRposition position;
    position.mfX = mapPoint.x;
    position.mfY = mapPoint.y;
    position.mpSector = sector;
    position.muwLevel = level;
    mpSprite->SetPosition(position);
    mpSprite->ComputePositionAll();
}

// Without a sprite the box is built from the single point (0,0) that GetPositionMap then returns.
QLGeoBoundingBox2D KRElementActor::GetMoveBoxMap() const {
    return mpSprite != nullptr ? *mpSprite->GetMoveBoxMap() : QLGeoBoundingBox2D(GetPositionMap());
}

uint32_t KRElementActor::GetAnimation() const {
    return mpSprite != nullptr ? mpSprite->mulAnimation : kNoAnimation;
}

QLGeoPoint2D KRElementActor::GetPositionMap() const {
    return mpSprite != nullptr ? mpSprite->mPositionMap : QLGeoPoint2D(0.0f, 0.0f);
}

uint16_t KRElementActor::GetPathFinderIndex(uint16_t posture) const { return mpSprite->GetPathFinderIndex(posture); }

void KRElementActor::ComputeStarsPoint(QLGeoPoint3D& point) const {
    point = mpSprite != nullptr ? QLGeoPoint3D(mpSprite->mPosition3D.x, mpSprite->mPosition3D.y, mpSprite->mPosition3D.z)
                                : QLGeoPoint3D(0.0f, 0.0f, 0.0f);
}

QLGeoVector2D KRElementActor::GetMotionDirection() { return mpSprite->mIncrementMap; }

// --- state ------------------------------------------------------------------------

uint32_t KRElementActor::GetPosture() const { return mpSprite->mulPosture; }

void KRElementActor::SetStates(uint32_t posture, uint32_t actionState) {
    SetPosture(static_cast<KRposture>(posture));
    meActionState = actionState;
}

// Any animation outside this list is ignored, and the idle animation stays as it was.
void KRElementActor::SetInitialAnimation(uint32_t animation) {
    if (IsOneOf(animation, {1, 7, 22, 27, 30, 31, 32, 33, 84, 117, 211})) meIdleAnimation = animation;
}

KRcommand KRElementActor::GetCommand() const {
    return mpRunningElement != nullptr ? mpRunningElement->meCommand : KRcommandIdle;
}

// A goal of (0,0) means that there is none: SendCondolationCard resets the goal to it, and
// TranslateGoTo refuses to walk there. An actor standing on its goal does not count as moving
// either.
bool KRElementActor::IsInMotion() {
    const QLGeoPoint2D goal = mpSprite->mGoalMap;
    return goal != mpSprite->mPositionMap && goal != QLGeoPoint2D(0.0f, 0.0f);
}

// Posture 4 or 8 is enough by itself, even with no element running; otherwise the running command
// decides.
bool KRElementActor::IsVeryVeryBusy() const {
    const uint32_t posture = GetPosture();
    if (posture == 4 || posture == 8) return true;
    return mpRunningElement != nullptr &&
           IsOneOf(mpRunningElement->meCommand,
                   {KRcommandPassDoor, KRcommandMount, KRcommandDismount, KRcommandFailedMount});
}

// Scans every NPC of the engine, so the cost grows with their number. Having this actor as target
// is not enough: the NPC's substate must also be an attacking one.
bool KRElementActor::IsUnderAttack() const {
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr) return false;
    for (KRElementActorNPC* npc : engine->mlistNPC) {
        const KRElementActorNPCInterface* ai = KRElementActorNPCInterfaceOf(npc);
        if (ai != nullptr && ai->GetAITarget() == this && IsAttackingSubstate(ai->GetAISubstate())) return true;
    }
    return false;
}

// --- instruction --------------------------------------------------------------------

int KRElementActor::Instruct(KRSequenceElement* element) {
    // The posture and action state are noted first because transition and translation work from
    // the element's copy. Some steps then change the copy to what the actor will be after an
    // inserted order, as TranslateGoTo does when it puts lying down before crawling.
    element->meSubjectPosture = GetPosture();
    element->meSubjectActionState = meActionState;
    // The transition can fail in two ways: it returns false with the element still open, or it has
    // already set the element to failed. Only the first needs SetState; in the second, the element
    // postponed behind it has to be registered by hand or it would never start.
    if (!GenerateTransition(element) || element->meState == KRsequenceStateFailed) {
        if (element->meState == KRsequenceStateFailed) {
            // Failing again starts nothing: the one behind it goes itself.
            if (element->mpPostponed != nullptr && KRSequenceManager::mpInstance != nullptr)
                KRSequenceManager::mpInstance->RegisterSequenceElementToGo(element->mpPostponed);
        } else {
            element->SetState(KRsequenceStateFailed, 1);
        }
        return 0;
    }
    // A priority set beforehand stands, such as the 1 given by LaunchQuickCommands; only an
    // undecided one is looked up.
    if (element->mePriority == KRSequenceElement::kUndecided) element->mePriority = DeterminePriority(element);

    KRSequenceElement* running = mpRunningElement;
    if (running != nullptr) {
        switch (DecidePriorities(running, element)) {
            case kRefuse:
                // Elements waiting behind the refused newcomer are moved behind the running one
                // first, so that they do not get lost when the newcomer fails.
                running->TakeOverPostponedSequenceElementFrom(element);
                element->SetState(KRsequenceStateFailed, 1);
                return 0;
            case kPostpone:
                // Returns 1 although nothing has started: the newcomer is accepted and waits
                // behind the running element.
                element->Postpone(running);
                return 1;
            case kInterrupt:
                if (running->CanInterruptNow()) {
                    // The slot changes hands before the old element is dealt with.
                    // SendCondolationCard compares its argument with mpRunningElement, so a card
                    // for the old element then leaves the newcomer's pointers alone.
                    mpRunningElement = element;
                    mpCurrentOrder = nullptr;
                    running->Postpone(element);
                } else if (running->mpSequence != nullptr) {
                    // When the running element cannot be cut short now, the newcomer is placed
                    // into its sequence. The slot still holds the old element, so the test after
                    // the switch returns 0.
                    running->mpSequence->SplitAndInsert(running, element);
                }
                break;
            default:
                if (running->CanInterruptNow()) {
                    mpRunningElement = element;
                    mpCurrentOrder = nullptr;
                    // The newcomer inherits what was waiting behind the old element before that
                    // one is stopped.
                    element->TakeOverPostponedSequenceElementFrom(running);
                    running->SetState(KRsequenceStateStopped, 1);
                } else {
                    // The emptied element ends at the next tick and hands
                    // the newcomer back to the manager.
                    running->DeleteOrders();
                    mpCurrentOrder = nullptr;
                    element->Postpone(running);
                }
                break;
        }
    } else if (HasUninterruptableWaitAction()) {
        // Nothing is running, but the actor is in a wait that may not be broken, so the newcomer
        // fails. The slot stays empty and the next test returns 0.
        element->SetState(KRsequenceStateFailed, 1);
    } else {
        mpRunningElement = element;
    }
    // Passed only when the newcomer took the slot in one of the branches above; the rest of the
    // method prepares it for execution.
    if (mpRunningElement != element) return 0;

    meIdleAnimation = kIdleToChoose;
    // KRcommandTranslateOwn tells Translate to use the element's own command.
    Translate(element, KRcommandTranslateOwn);
    // Translation can end an element at once, as a place command does. If that gave up the slot
    // there is nothing left to start, but the command was dealt with, hence 1.
    if (mpRunningElement != element) return 1;
    mlExecuteResult = 2;
    element->SetState(KRsequenceStateRunning, 1);
    // The first order may come from a transition and not from the command itself, because
    // transitions insert their orders into the same list earlier.
    mpCurrentOrder = element->mlstOrders.IsEmpty() ? nullptr : element->mlstOrders[0];
    if (mpCurrentOrder != nullptr) {
        mbNewOrder = 1;
        return 1;
    }
    // An element without orders is complete as it stands, for example a turn in a posture that
    // gets no turning order. The slot is emptied before the state changes, so the actor is free by
    // then.
    mpRunningElement = nullptr;
    element->SetState(KRsequenceStateDone, 1);
    return 1;
}

// Runs action, posture and final action in that order, and the first that returns false ends the
// chain. Only the masked bits are passed on.
bool KRElementActor::GenerateTransition(KRSequenceElement* element) {
    uint16_t action = 0, posture = 0, final = 0;
    GetTransitionFlags(element, action, posture, final);
    action &= kTransitionMask;
    posture &= kTransitionMask;
    final &= kTransitionMask;
    return MakeActionTransition(action, element) && MakePostureTransition(posture, element) &&
           MakeFinalActionTransition(final, element);
}

// Used only for elements that arrive undecided. KRcommandCompleteAtOnce carries its priority in
// mulValue; commands not listed get 9. The numbers are indices into the table of DecidePriorities,
// so neither can be changed alone.
KRpriority KRElementActor::DeterminePriority(KRSequenceElement* element) {
    switch (static_cast<uint32_t>(element->meCommand)) {
        case KRcommandTableOnly1: case KRcommandUnlockDoor: case KRcommandStrike: case KRcommandMove:
        case KRcommandPlace: case KRcommandTurn: case KRcommandPlayOnce: case KRcommandPlaySecond:
        case KRcommandPlayHeld: case KRcommandRideLift: case KRcommandSeek:
            return 8;
        case KRcommandPassDoor: case KRcommandMoveTo: case KRcommandJumpOnHorse:
            return 0;
        case KRcommandIdle: case KRcommandWaitVehicle:
            return 7;
        case KRcommandDetour:
            return 5;
        case KRcommandCompleteAtOnce:
            return static_cast<KRpriority>(element->mulValue);
        default:
            return 9;
    }
}

// Looks up what happens when a newcomer meets a running element. A horse already rearing refuses
// to rear again, whatever the priorities say.
int KRElementActor::DecidePriorities(KRSequenceElement* running, KRSequenceElement* newcomer) {
    if (running->meCommand == KRcommandHorseRears && newcomer->meCommand == KRcommandHorseRears) return kRefuse;
    // Rows: the running element's priority (9 and above share the last);
    // columns: the newcomer's (10 and above share the last).
    static constexpr uint8_t kTable[10][11] = {
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 3, 1, 1, 3, 1, 1, 1, 1, 1},
        {1, 2, 3, 3, 3, 2, 1, 1, 1, 1, 1}, {3, 2, 3, 3, 3, 2, 3, 3, 3, 3, 0}, {3, 2, 3, 3, 3, 2, 3, 2, 3, 3, 3},
        {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
    };
    // The two clamps differ because the newcomer has one more column. Against a running idle (7),
    // a newcomer of 9 gives kTable[7][9] = 3 and one of 10 or more gives kTable[7][10] = 0. A
    // quick command (1) against a running move (8) gives kTable[8][1] = 2.
    const int row = std::clamp<KRpriority>(running->mePriority, 0, 9);
    const int column = std::clamp<KRpriority>(newcomer->mePriority, 0, 10);
    return kTable[row][column];
}

// Fills the words that say which states the command tolerates and which must be ended before it.
// For a door they depend on its kind, on the sector the actor stands in and on the gait. The final
// word is 0 on every path here.
void KRElementActor::GetTransitionFlags(KRSequenceElement* element, uint16_t& action, uint16_t& posture,
                                        uint16_t& final) {
    constexpr uint16_t kClimbBits = KRtransitionExaminePosture | KRtransitionClimbMayStay;
    constexpr uint16_t kClimb = KRpostureWord(kClimbBits);
    constexpr uint16_t kClimbCarrying = KRpostureWord(kClimbBits | KRtransitionCarryMayStay);
    final = 0;
    const uint32_t gait = element->meAnimation;
    switch (element->meCommand) {
        case KRcommandPassDoor: {
            action = posture = 0;
            const KRDoor* door = element->mpDoor;
            if (door == nullptr) return;
            const KRSector* sector = mpSprite->mpSector;
            const uint32_t type = sector != nullptr ? sector->mulType : 0;
            const bool building = (type & KRsectorTypeBuilding) != 0;
            const bool lift = (type & KRsectorTypeLift) != 0;
            // Asks which second action this gait would lead to when going inwards; action 4 lets
            // an actor keep what it carries where the plain climbing bits would not.
            const bool climbs = door->GetAction2(true, gait) == 4;
            switch (door->mulKind) {
                case 4: case 5:
                    // From inside a building or a lift both words stay 0, so a lift door asks for
                    // no preparation there.
                    if (building || lift) return;
                    action = KRactionWord(KRtransitionHandsFree);
                    posture = climbs ? kClimbCarrying : kClimb;
                    return;
                case 2:
                    // Kind 2 has three cases: from a building, from open ground, and from a lift,
                    // where both words stay 0.
                    if (building) {
                        action = KRactionWord(KRtransitionHandsFree);
                        posture = kClimb;
                    } else if (!lift) {
                        action = KRactionWord(KRtransitionHandsFree);
                        posture = climbs ? kClimbCarrying : KRpostureWord(kClimbBits | KRtransitionBodyIntoBuilding);
                    }
                    return;
                case 1:
                    action = KRactionWord(KRtransitionHandsFree);
                    posture = KRpostureWord(kClimbBits | KRtransitionLoadMayStay | KRtransitionPutHeldObjectDown);
                    return;
                default:
                    return;
            }
        }
        case KRcommandMove: case KRcommandMovePathIn: case KRcommandMoveAwaitPath: case KRcommandMoveTo:
            action = KRactionWord(KRtransitionHandsFree);
            // These three belong to one gait: a move-to turns 5 into 199 and TranslateSeek turns
            // it into 196. It gets neither the carrying nor the lying bit, which the other gaits
            // do.
            posture = IsOneOf(gait, {5, 196, 199})
                          ? kClimb
                          : KRpostureWord(kClimbBits | KRtransitionCarryMayStay | KRtransitionLyingMayStay);
            return;
        case KRcommandIdle: case KRcommandRideLift:
            action = 0;
            posture = KRpostureWord(KRtransitionClimbMayStay);
            return;
        case KRcommandTurn:
            action = KRactionWord(KRtransitionHandsFree);
            posture = KRpostureWord(KRtransitionExaminePosture | KRtransitionCarryMayStay | KRtransitionKneelingMayStay |
                                    KRtransitionGatlingMayStay);
            return;
        case KRcommandSeek:
            action = KRactionWord(KRtransitionHandsFree);
            posture = kClimb;
            return;
        default:
            action = posture = 0;
            return;
    }
}

// The flag word and the element are not consulted: the actor must already be in one of these
// action states, or the whole transition fails.
bool KRElementActor::MakeActionTransition(uint16_t, KRSequenceElement*) {
    return IsOneOf(meActionState, {0, 1, 2, 6});
}

// Works as a plain test too: posture 0 or 10 passes, any other makes GenerateTransition return
// false.
bool KRElementActor::MakePostureTransition(uint16_t, KRSequenceElement*) {
    const uint32_t posture = GetPosture();
    return posture == 0 || posture == 10;
}

// Adds the weapon commands that must come before the element's own orders. The subject action
// state is updated at once, so that later steps see the weapon as already in hand.
bool KRElementActor::MakeFinalActionTransition(uint16_t final, KRSequenceElement* element) {
    const bool armable = IsOneOf(GetPosture(), {0, 3, 5, 7, 11, 12, 13});
    if ((final & KRtransitionFirearmDrawn) != 0 && armable && meActionState != 4) {
        Translate(element, KRcommandDraw);
        element->meSubjectActionState = 4;
    }
    if ((final & KRtransitionSecondWeaponInHand) != 0 && armable && meActionState != 5) {
        Translate(element, KRcommandKnifeInHand);
        element->meSubjectActionState = 5;
    }
    // These checks read the actor's present state, not the subject state set on the element above.
    // If both bits are set, the first one alone decides.
    if ((final & KRtransitionEndsAiming) != 0) return meActionState == 4;
    if ((final & KRtransitionEndsWithSecondWeapon) != 0) return meActionState == 5;
    return true;
}

void KRElementActor::SendCondolationCard(KRSequenceElement* element) {
    // Order 267 is the one KRcommandWaitVehicle creates. The running element is examined here,
    // which need not be the element passed in.
    const bool railroadWait = mpRunningElement != nullptr && !mpRunningElement->mlstOrders.IsEmpty() &&
                              mpRunningElement->mlstOrders[0]->meKind == 267;
    // The step-aside points and the vehicle survive while the actor is waiting for that vehicle,
    // because they are still needed then.
    if (!railroadWait) {
        mlstStepAsidePoints.Destroy();
        mpRailroadVehicle = nullptr;
    }
    // A card for an element that is not running must not disturb the one that is.
    if (element != mpRunningElement) return;
    // (0,0) is the "no goal" value that IsInMotion checks for, so the actor counts as standing
    // from here on.
    mpSprite->mGoalMap = QLGeoPoint2D(0.0f, 0.0f);
    mpSprite->muwBlockedCounter = 0;
    mpRunningElement = nullptr;
    mpCurrentOrder = nullptr;
}

// The same set is passed on to the stored post-seek sequence, since its elements may name
// something that is going away.
void KRElementActor::ForgetElements(const std::unordered_set<const KRElement*>& gone) {
    KRElement::ForgetElements(gone);
    if (gone.count(mpSeekTarget) != 0) mpSeekTarget = nullptr;
    if (mpPostSeekSequence != nullptr) mpPostSeekSequence->ForgetElements(gone);
}

// Only the first entry is written here and the second keeps whatever it held, so callers have to
// go by the returned count.
int KRElementActor::GetZoneFollowers(KRElementActor* (&followers)[2]) {
    followers[0] = GetRider();
    return followers[0] != nullptr ? 1 : 0;
}

// Null for everything but a ridden horse. Comparing the type first avoids the cast for other
// actors.
KRElementActor* KRElementActor::GetRider() {
    if (mulType != KRelementTypeHorse) return nullptr;
    auto* horse = dynamic_cast<KRElementActorHorse*>(this);
    return horse != nullptr ? horse->mpRider : nullptr;
}

// Only the running element receives the stop with its priority; the actor's own pointers are not
// cleared here. The horse is always told with keepHorse false.
void KRElementActor::Stop(KRpriority priority, bool keepHorse) {
    // A rider's horse stops with it.
    if (!keepHorse)
        if (KRElementActorHuman* human = KRElementActorHuman::AsHuman(this); human != nullptr && human->mpHorse != nullptr)
            human->mpHorse->Stop(priority, false);
    if (mpRunningElement != nullptr) mpRunningElement->Stop(priority);
}

// Exchanges the two plain walking kinds for their loaded versions. In posture 11, kind 3 becomes
// 42 and 4 becomes 230; for Quintaro in posture 13 they become 89 and 231. Other kinds pass
// unchanged. The callers apply it before inserting the order.
void KRElementActor::CorrectOrderIfCarrying(KROrder* order, KRSequenceElement* element) {
    const uint32_t posture = GetPosture();
    if (posture == 11) {
        // An element that contains one of these actions keeps the plain kinds; action 90 plays the
        // same part for Quintaro below.
        if (element->ContainsAction(43) || element->ContainsAction(269)) return;
        if (order->meKind == 3) order->meKind = 42;
        else if (order->meKind == 4) order->meKind = 230;
    } else if (posture == 13 && mulType == KRelementTypeQuintaro) {
        if (element->ContainsAction(90)) return;
        if (order->meKind == 3) order->meKind = 89;
        else if (order->meKind == 4) order->meKind = 231;
    }
}

// --- gait switches -------------------------------------------------------------------

void KRElementActor::LaunchQuickCommands(std::initializer_list<KRcommand> commands) {
    // Builds one sequence with an element for each command, numbered from 1 in list order, so
    // standing up is step 1 and drawing is step 2. Without a manager nothing is allocated.
    KRSequenceManager* manager = KRSequenceManager::mpInstance;
    if (manager == nullptr) return;
    auto* sequence = new KRSequence;
    uint16_t step = 1;
    for (KRcommand command : commands) {
        auto* element = new KRSequenceElement;
        element->AsQuickSequence(step++, command, this, 0, false, KRSequenceElement::kNoAnimation, false);
        // Set before the launch so that Instruct does not look up a priority of its own for these
        // commands.
        element->mePriority = 1;
        element->AppendToSequence(sequence);
    }
    manager->LaunchSequence(sequence);
}

void KRElementActor::MakeCrawling(bool drawWeapon) {
    // While an element waits for its path, the request in the path finder still holds the earlier
    // gait and size, so it is changed along with the element. Make takes 1 for crawling, 2 for
    // walking and 3 for running.
    if (mpRunningElement != nullptr) {
        if (mpRunningElement->meCommand == KRcommandMoveAwaitPath && mpPathFinder != nullptr)
            mpPathFinder->MakeCrawling(this);
        mpRunningElement->Make(1);
    }
    // In any other posture no lying-down command is launched, and so no drawing either.
    if (!IsOneOf(GetPosture(), {0, 1, 10, 11, 12, 13})) return;
    if (drawWeapon)
        LaunchQuickCommands({KRcommandLieDown, KRcommandDraw});
    else
        LaunchQuickCommands({KRcommandLieDown});
}

void KRElementActor::MakeWalking(bool drawWeapon) {
    // A rider's horse walks first.
    if (KRElementActorHuman* rider = KRElementActorHuman::AsHuman(this); rider != nullptr && rider->mpHorse != nullptr)
        rider->mpHorse->MakeWalking(false);
    if (mpRunningElement != nullptr) {
        if (mpRunningElement->meCommand == KRcommandMoveAwaitPath && mpPathFinder != nullptr)
            mpPathFinder->MakeWalking(this);
        mpRunningElement->Make(2);
    }
    // Posture 1 needs only another idle animation, while 5 and 2 need a command to get up.
    // drawWeapon has an effect in posture 2 alone.
    switch (GetPosture()) {
        case 1: meIdleAnimation = 18; break;
        case 5: LaunchQuickCommands({KRcommandRiseFromCrouch}); break;
        case 2:
            if (drawWeapon)
                LaunchQuickCommands({KRcommandStandUp, KRcommandDraw});
            else
                LaunchQuickCommands({KRcommandStandUp});
            break;
        default: break;
    }
}

void KRElementActor::MakeRunning() {
    // The posture is read before anything else because the refusal below must leave the horse, the
    // element and the path request as they are.
    const uint32_t posture = GetPosture();
    // A body carrier, a hand full and Quintaro at his gun cannot run.
    if (posture == 11 || posture == 12 || (posture == 13 && mulType == KRelementTypeQuintaro)) return;
    // A rider's horse runs first.
    if (KRElementActorHuman* rider = KRElementActorHuman::AsHuman(this); rider != nullptr && rider->mpHorse != nullptr)
        rider->mpHorse->MakeRunning();
    if (mpRunningElement != nullptr) {
        if (mpRunningElement->meCommand == KRcommandMoveAwaitPath && mpPathFinder != nullptr)
            mpPathFinder->MakeRunning(this);
        mpRunningElement->Make(3);
    }
    switch (posture) {
        case 1: meIdleAnimation = 19; break;
        case 5: LaunchQuickCommands({KRcommandRiseFromCrouch}); break;
        case 2: LaunchQuickCommands({KRcommandStandUp}); break;
        default: break;
    }
}

// --- translation -----------------------------------------------------------------------

KROrder* KRElementActor::MoveOrder(KRSequenceElement* element, uint32_t kind) const {
    // The caller owns the order until it inserts it into an element. The element's distance
    // travels as mfParameter and its second option as mbOption2.
    auto* order = new KROrder;
    order->meKind = kind;
    order->mPoint = element->mPoint;
    order->mfParameter = element->mfDistance;
    order->mbOption2 = element->mbOptionB;
    order->mpTarget = element->mpTarget;
    return order;
}

void KRElementActor::Translate(KRSequenceElement* element, KRcommand command) {
    // Any other value is translated into this element's list even though the element has a command
    // of its own; MakeFinalActionTransition puts drawing in front that way.
    if (command == KRcommandTranslateOwn) command = element->meCommand;
    switch (command) {
        case KRcommandPassDoor:
            TranslatePassDoor(element);
            return;
        case KRcommandMove:
            TranslateGoTo(element);
            return;
        case KRcommandMoveTo: {
            const uint32_t gait = element->meAnimation;
            // A gait of 9 gives order 200, 5 gives 199 and 3 gives 198; others are used as they
            // are. One order leads straight to the point, and no path is requested.
            const uint32_t kind = gait == 9 ? 200 : gait == 5 ? 199 : gait == 3 ? 198 : gait;
            element->InsertOrderAsLast(MoveOrder(element, kind));
            PostProcessPath(element);
            return;
        }
        case KRcommandIdle:
            TranslateIdle(element);
            return;
        case KRcommandPlace: {
            // Placing works only within the actor's current sector; with a different one the
            // element is stopped and the actor stays where it is.
            if (mpSprite->mpSector != element->mpSector) {
                element->SetState(KRsequenceStateStopped, 1);
                return;
            }
            mpSprite->SetPositionMap(element->mPoint);
            // Both directions are set to the same value so that no turn is left to do. The mask
            // keeps them within 0 to 15: 18 becomes 2.
            mpSprite->muwDirection = mpSprite->muwDesiredDirection = element->muwParameter1 & 15;
            mpSprite->ComputePositionAll();
            element->SetState(KRsequenceStateDone, 1);
            return;
        }
        case KRcommandTurn: {
            uint32_t direction = element->mulValue;
            // A low word with its top bit set, such as 0xFFFF, means that the direction is to be
            // worked out from the element's point. The result is stored back, so the element names
            // a real direction afterwards.
            if (static_cast<int16_t>(direction & 0xFFFF) < 0) {
                direction = static_cast<uint32_t>(
                    QLGeoVector2D(element->mPoint - mpSprite->mPositionMap).GetSector0to15(kFacingFactor));
                element->mulValue = direction;
            }
            // An actor already facing that way gets no order; the element ends at once.
            if (mpSprite->muwDirection == (direction & 15)) {
                element->SetState(KRsequenceStateDone, 1);
                return;
            }
            // In the remaining postures no order is added, and Instruct ends the element as done
            // if its list is empty.
            if (!IsOneOf(element->meSubjectPosture, {0, 2, 5, 7, 10, 11, 13})) return;
            auto* order = new KROrder;
            order->meKind = 224;
            element->InsertOrderAsLast(order);
            // The order itself holds no direction, so the sprite's desired direction must be set
            // along with it.
            mpSprite->muwDesiredDirection = static_cast<uint16_t>(direction & 15);
            return;
        }
        case KRcommandPlayOnce: case KRcommandPlaySecond: case KRcommandPlayHeld: {
            auto* order = new KROrder;
            order->meKind = command == KRcommandPlayOnce ? 234 : command == KRcommandPlaySecond ? 235 : 236;
            order->mbFirstTick = 0;
            element->InsertOrderAsLast(order);
            return;
        }
        case KRcommandRideLift: {
            auto* order = new KROrder;
            order->meKind = 237;
            element->InsertOrderAsLast(order);
            return;
        }
        case KRcommandDetour: case KRcommandCompleteAtOnce:
            element->SetState(KRsequenceStateDone, 1);
            return;
        case KRcommandWaitVehicle: {
            auto* order = new KROrder;
            // SendCondolationCard recognises this kind and keeps the vehicle data while it heads
            // the running element; the two numbers must stay equal.
            order->meKind = 267;
            order->mpTarget = element->mpTarget;
            element->InsertOrderAsLast(order);
            return;
        }
        case KRcommandSeek:
            TranslateSeek(element);
            return;
        default:
            return;
    }
}

void KRElementActor::TranslatePassDoor(KRSequenceElement* element) {
    KRDoor* door = element->mpDoor;
    // The next-goal and anti-collision settings of an earlier move must not act on the way through
    // a door.
    mpSprite->mbHasNextGoal = 0;
    mpSprite->mbAntiCollision = 0;
    if (door == nullptr) return;
    // The door's patch shows while the door is passed; PassDoor takes it
    // back on the far side.
    if (door->mpPatch != nullptr) door->mpPatch->Apply();
    if (door->mulKind > 5) return;
    // Going in is from any sector but the door's inner one.
    const bool inwards = mpSprite->mpSector != door->mpSecondSector;
    // Authorisation depends on the direction as well as on the actor; a refusal fails the element
    // before any order is made or the sprite is given the door.
    if (!door->IsActorAutorized(inwards, this)) {
        element->SetState(KRsequenceStateFailed, 1);
        return;
    }
    mpSprite->mpDoor = door;
    mpSprite->mbDoorDirection = inwards ? 1 : 0;

    const uint32_t gait = element->meAnimation;
    // The first point lies outside and the second inside, so exit and entry trade places with the
    // direction.
    const QLGeoPoint2D exit = inwards ? door->mSecondPoint : door->mFirstPoint;
    const QLGeoPoint2D entry = inwards ? door->mFirstPoint : door->mSecondPoint;
    auto make = [&](const QLGeoPoint2D& point, uint32_t kind) {
        auto* order = new KROrder;
        order->meKind = kind;
        order->mPoint = point;
        return order;
    };
    auto append = [&](KROrder* order) {
        // The kind is adjusted before insertion, because ContainsAction is asked about the element
        // as it stands so far.
        CorrectOrderIfCarrying(order, element);
        element->InsertOrderAsLast(order);
    };
    // Every passage has two legs: a leads to the middle of the door with the door's first action,
    // b from there to the exit with its second.
    KROrder* a = make(door->mMiddlePoint, door->GetAction1(inwards, gait));
    KROrder* b = make(exit, door->GetAction2(inwards, gait));
    switch (door->mulKind) {
        case KRDoor::kLiftSecond: {
            const KRSectorLift* lift = KRSectorLift::Of(door->mpSecondSector);
            // Going into a lift of kind 2 or 4 by its second door takes a third order, which
            // carries the lift's downward action to the same exit point.
            if (inwards && lift != nullptr && (lift->mulLiftKind == 2 || lift->mulLiftKind == 4)) {
                KROrder* c = make(exit, lift->GetActionDownwards(gait));
                for (KROrder* order : {a, b, c}) {
                    order->mbOption2 = 1;
                    append(order);
                }
                return;
            }
            break;
        }
        case 1: case 2: {
            // A playable character fades through the door, then shows its
            // outline again.
            if (IsPlayable(mulType))
                PrepareDoorFade(0.03f * QLGeoVector2D(door->mSecondPoint - door->mMiddlePoint).Norm());
            (inwards ? b : a)->mbFirstTick = 0;
            // The result is two to four orders. A playable character going in through kind 2 gets
            // a, the fade 216, b and a closing 14; another actor coming out gets only a and b.
            append(a);
            if (IsPlayable(mulType)) {
                KROrder* fade = make(door->mMiddlePoint, 216);
                // The length follows the leg on the entry side: an entry point 50 units from the
                // middle gives 0.03 * 50 = 1.5.
                fade->mfParameter = 0.03f * QLGeoVector2D(door->mMiddlePoint - entry).Norm();
                append(fade);
            }
            append(b);
            // Only going in by kind 2 needs this closing order, given at the exit point where b
            // has already arrived.
            if (door->mulKind == 2 && inwards) {
                KROrder* c = make(exit, 14);
                c->mbOption2 = 1;
                append(c);
            }
            return;
        }
        default:
            break;
    }
    append(a);
    append(b);
}

void KRElementActor::TranslateGoTo(KRSequenceElement* element) {
    // (0,0) is reserved for "no goal", so it cannot be walked to; no order is added.
    if (element->mPoint == QLGeoPoint2D(0.0f, 0.0f)) {
        QLError(false, kSource, __LINE__, "VERBOTEN: Actor trying to go to (0,0)!");
        return;
    }
    const auto* human = IsHuman(mulType) ? dynamic_cast<const KRElementActorHuman*>(this) : nullptr;
    // Either sign of death is enough, since life points may have run out before the posture
    // changes. Actors that are not human are judged by posture alone.
    if (GetPosture() == KRpostureDead || (human != nullptr && human->mswLifePoints <= 0)) {
        QLError(false, kSource, __LINE__, "VERBOTEN: Dead man walking!");
        element->SetState(KRsequenceStateFailed, 1);
        return;
    }

    const uint32_t gait = element->meAnimation;
    const QLGeoPoint2D here = mpSprite->mPositionMap;
    KRSectorLift* lift = KRSectorLift::Of(mpSprite->mpSector);
    // The requested gait is only a wish: the switch below replaces it with a movement that the
    // subject posture permits.
    uint32_t move = gait;
    switch (element->meSubjectPosture) {
        case 2:
            // A lying actor crawls: walking (3) becomes 9 and its seeking form 195 becomes 197.
            move = gait == 3 || gait == 64 ? 9 : gait == 195 ? 197 : gait;
            break;
        case 4: case 9: {
            QLGeoPoint2D first, second;
            if (lift != nullptr && LiftPoints(*lift, first, second)) {
                // The sign tells which end of the lift the goal lies towards. With the first point
                // at y 100, the second at 0, the actor at 50 and the goal at 80, the product is
                // 100 * 30 = 3000, so the downward action is taken; zero counts as downward too.
                const float dot = QLGeoVector2D(first - second) * QLGeoVector2D(element->mPoint - here);
                move = dot >= 0.0f ? lift->GetActionDownwards(gait) : lift->GetActionUpwards(gait);
            }
            break;
        }
        // With a load or a full hand only two movements remain in each of these postures: 195 for
        // seeking, and one walking kind for everything else.
        case 11: move = gait == 195 || gait == 196 ? 195 : 42; break;
        case 12: move = gait == 195 || gait == 196 ? 195 : 3; break;
        case 13: move = gait == 195 || gait == 196 ? 195 : 89; break;
        default:
            if (lift != nullptr) move = lift->GetActionUpwards(gait);
            break;
    }

    KRFastFindGrid* grid = GetGrid();
    const uint16_t layer = mpSprite->muwLevel;
    // A crawl asked of an actor that is not lying needs a lying-down order first. The subject
    // posture is set to 2 here so that the box and path size further down are those of a lying
    // body.
    if ((move == 9 || move == 197) && element->meSubjectPosture != 2) {
        element->meSubjectPosture = 2;
        QLGeoVector2D ahead;
        ahead.SetSector0to15(static_cast<uint8_t>(mpSprite->muwDirection & 15), 1.0f);
        // Lying down carries the body forward, so room is looked for at the distance animation 6
        // covers in the current direction.
        const QLGeoPoint2D spot = here + ahead * mpSprite->GetDistanceForAnimation(6);
        QLGeoBoundingBox2D box = *mpSprite->GetMoveBox(2) + QLGeoVector2D(spot);
        // With no room for the lying box the whole move fails. Otherwise the order below aims at
        // the centre of the box after the search.
        if (grid != nullptr && !grid->FindAutorizedPosition(box, here, layer)) {
            element->SetState(KRsequenceStateFailed, 1);
            return;
        }
        KROrder* down = new KROrder;
        down->meKind = 6;
        down->mPoint = box.GetCenter();
        down->mbFirstTick = 0;
        CorrectOrderIfCarrying(down, element);
        element->InsertOrderAsLast(down);
    }

    // Taken from the box of the subject posture, which may just have changed, so the straight line
    // is tested at the right thickness.
    const QLGeoVector2D half(mpSprite->GetMoveBox(element->meSubjectPosture)->GetMax());
    // The path finder is bypassed if the element asks for it, if there is no grid, or if the
    // straight line is free.
    if (element->mbOptionA || grid == nullptr || grid->IsReachableThick(here, element->mPoint, layer, half)) {
        KROrder* order = MoveOrder(element, move);
        CorrectOrderIfCarrying(order, element);
        element->InsertOrderAsLast(order);
        // The command changes so that the element no longer counts as waiting for a path; the gait
        // switches act on the path finder only for KRcommandMoveAwaitPath.
        element->meCommand = KRcommandMovePathIn;
        PostProcessPath(element);
        return;
    }

    // From here the goal needs a computed path. The request carries the element and the actor, so
    // that the answer can be brought back to them.
    auto* request = new KRpathRequest;
    request->muwLayer = layer;
    request->muwSector = GetSectorNumber();
    request->mStart = here;
    request->mGoal = element->mPoint;
    request->mpSequenceElement = element;
    request->mpActor = this;
    request->mpTarget = element->mpTarget;
    request->muwSizeIndex = mpSprite->GetPathFinderIndex(element->meSubjectPosture);
    // The movement already fitted to the posture is passed on, not the gait first asked for.
    request->mulCommand = move;
    request->mubOrderFlag = element->mbOptionA;
    request->SetStopDistance(element->mfDistance);
    // A character's path comes first, and so does its horse's.
    const KRElementActor* rider = GetRider();
    request->mubPriority = IsPlayable(mulType) || (rider != nullptr && IsPlayable(rider->mulType)) ? 0 : 1;
    if (mpPathFinder == nullptr || !mpPathFinder->AddPathRequest(request)) {
        // A refused request would leave the actor waiting for ever.
        delete request;
        element->SetState(KRsequenceStateFailed, 1);
        return;
    }
    // This command is what MakeCrawling, MakeWalking and MakeRunning look for to change the
    // pending request too.
    element->meCommand = KRcommandMoveAwaitPath;
    // TranslateIdle copies this value into the wait counter, where it becomes -1.
    element->mulValue = kNone;
    // The idle order keeps the list from being empty; without it Instruct would end the element as
    // done before its path arrives.
    TranslateIdle(element);
}

void KRElementActor::TranslateIdle(KRSequenceElement* element) {
    // The element's value serves as the waiting time, and is reinterpreted as signed.
    mlWaitCounter = static_cast<int32_t>(element->mulValue);
    uint32_t kind = KROrder::kNoOrder;
    uint32_t posture = element->meSubjectPosture;
    // A lying human who is not a character idles as if in the air.
    if (posture == 2 && !IsPlayable(mulType) && !IsAnimal(mulType)) posture = 8;
    switch (posture) {
        case 0: case 7: case 12: kind = 217; break;
        case 1: kind = 16; break;
        case 2: kind = 218; break;
        case 4: kind = 219; break;
        case 5: kind = 84; break;
        case 9: kind = 220; break;
        case 10: kind = 228; break;
        case 11: kind = 221; break;
        case 13: kind = mulType == KRelementTypeQuintaro ? 67 : 68; break;
        case 8:
            // Posture 8 has no idle order, so an element waiting for its path would have nothing
            // to run and is failed. Lying humans who are not playable come here as well.
            if (element->meCommand == KRcommandMoveAwaitPath) element->SetState(KRsequenceStateFailed, 1);
            return;
        // An unlisted posture still gets an order, one of kind kNoOrder, so the element is not
        // left empty.
        default: break;
    }
    auto* order = new KROrder;
    order->meKind = kind;
    element->InsertOrderAsLast(order);
}

// Stores the aim of the seek in the actor and lets RefreshSeek act on it. The gait becomes 196
// from 5, 197 from 9 and 195 from the rest, and the kind chosen is returned.
uint32_t KRElementActor::TranslateSeek(KRSequenceElement* element) {
    const uint32_t gait = element->meAnimation;
    uint32_t seek = gait == 5 || gait == 196 ? 196 : gait == 9 || gait == 197 ? 197 : 195;
    // A distance below 2 is raised to it: 0.5 becomes 2, while 10 stays 10.
    mfSeekDistance = std::max(element->mfDistance, 2.0f);
    // The parameter and sector of a point seek come from the running element; the one passed in
    // stands in only when none is running.
    const KRSequenceElement* running = mpRunningElement != nullptr ? mpRunningElement : element;
    if (element->mpTarget == nullptr) {
        // With a point as the aim, the old target is dropped and mbSeekingPoint marks which of the
        // two is valid.
        mpSeekTarget = nullptr;
        mbSeekingPoint = 1;
        muwSeekParameter = running->muwParameter1;
        mpSeekSector = running->mpSector;
        RefreshSeek(element->mPoint, seek);
        return seek;
    }
    KRElement* target = element->mpTarget;
    mpSeekTarget = target;
    mbSeekingPoint = 0;
    mlWaitCounter = 25;
    mbRerouteAtDoors = 0;
    if (target->mulType == KRelementTypeHorse) {
        // Set only for a horse as target, and only when the stored sequence begins with something
        // other than following that horse.
        mbRerouteAtDoors = mpPostSeekSequence != nullptr && !mpPostSeekSequence->mlstElements.IsEmpty() &&
                           mpPostSeekSequence->mlstElements[0]->meCommand != KRcommandHorseFollow;
        const KRElementActor* horse = target->AsActor();
        // A horse seeking another horse takes over its movement: the kind of its current order, or
        // its idle animation when it has none.
        if (mulType == KRelementTypeHorse && horse != nullptr)
            seek = horse->mpCurrentOrder != nullptr ? horse->mpCurrentOrder->meKind : horse->meIdleAnimation;
    }
    RefreshSeek(target, seek);
    return seek;
}

// --- saved record -------------------------------------------------------------------------

bool KRElementActor::Serialize(QLFile& file) {
    // The actor's own fields come before those of KRElement in both directions, and a failure in
    // them skips the base part. The creation ID names the actor in the reader's messages.
    if (file.mbRead) {
        QLRecordReader reader(file, "actor " + std::to_string(mulCreationID));
        if (!Read(reader, file.mlVersion)) return false;
    } else if (!Write(file, file.mlVersion)) {
        return false;
    }
    return KRElement::Serialize(file);
}

bool KRElementActor::Write(QLFile& file, int32_t version) {
    // Pointers cannot be saved, so sectors are written by number and sequence items by ID, each
    // with a reserved value for null.
    auto sector = [](const KRSector* s) { return s != nullptr ? static_cast<uint16_t>(s->mswNumber) : kNoReference; };
    auto id = [](const auto* item) { return item != nullptr ? item->mulID : kNone; };
    const uint8_t postSeek = mpPostSeekSequence != nullptr ? 1 : 0;
    // The order is the file format and must match Read. mfMaterialBoundaryDistance is written
    // twice; leaving one out would shift every later field.
    if (!((!HasLastOrderID(version) || Put(file, mlLastOrderID)) && Put(file, meActionState) &&
          Put(file, meIdleAnimation) && Put(file, meHeldAnimation) && Put(file, mbMenaced) &&
          Put(file, mbBodyBlocksDoor) && Put(file, mbMenaceObeyed) && Put(file, mfMaterialBoundaryDistance) &&
          Put(file, mbNewOrder) && Put(file, mbSelectable) && Put(file, mfMaterialBoundaryDistance) &&
          Put(file, mlExecuteResult) && Put(file, mubHitProbability) && Put(file, mlWaitCounter) &&
          Put(file, muwAlertDelay) && Put(file, muwAlertStrength) && Put(file, muwSeekParameter) &&
          Put(file, mbRailroadStepAside) && Put(file, mbOnRailroad) && Put(file, mfSeekDistance) &&
          Put(file, mbRerouteAtDoors) && Put(file, mbSeekingPoint) && Put(file, mbDoorPassed) &&
          Put(file, mRailroadResumePoint.x) && Put(file, mRailroadResumePoint.y) && Put(file, mSeekTargetPoint.x) &&
          Put(file, mSeekTargetPoint.y) && Put(file, mMaterialCheckPoint.x) && Put(file, mMaterialCheckPoint.y)))
        return file.ReportFailure(kSource, __LINE__);
    if (!KREngine::SerializeElementPointer(file, mpMenacer) || !KREngine::SerializeElementPointer(file, mpSeekTarget) ||
        !KREngine::SerializeElementPointer(file, mpRailroadVehicle))
        return false;
    if (!(Put(file, sector(mpMaterialSector)) && Put(file, sector(mpSeekSector)) && Put(file, id(mpRunningElement)) &&
          Put(file, id(mpCurrentOrder)) && Put(file, postSeek)))
        return file.ReportFailure(kSource, __LINE__);
    if (postSeek && !mpPostSeekSequence->Write(file, false)) return false;
    // The count has 16 bits, so a longer list is cut: 70000 points would be saved as 65535.
    const uint16_t count = static_cast<uint16_t>(std::min(mlstStepAsidePoints.Count(), 0xFFFF));
    if (!Put(file, count)) return file.ReportFailure(kSource, __LINE__);
    int written = 0;
    for (const QLGeoPoint2D& point : mlstStepAsidePoints) {
        // Stops once as many points are written as the count announced, so that the record agrees
        // with its own header.
        if (written++ == count) break;
        if (!(Put(file, point.x) && Put(file, point.y))) return file.ReportFailure(kSource, __LINE__);
    }
    // Read expects this marker at the end and uses it to notice that the fields went out of step.
    if (!Put(file, kRecordMarker)) return file.ReportFailure(kSource, __LINE__);
    return true;
}

bool KRElementActor::Read(QLRecordReader& r, int32_t version) {
    // The last order ID exists only in some versions; Write asks the same question, so both agree
    // on the layout.
    if (HasLastOrderID(version) && !r.Read(mlLastOrderID)) return false;
    uint16_t materialSector = 0, seekSector = 0;
    // The material distance is stored twice; the second copy stands.
    if (!(r.Read(meActionState) && r.Read(meIdleAnimation) && r.Read(meHeldAnimation) && r.Read(mbMenaced) &&
          r.Read(mbBodyBlocksDoor) && r.Read(mbMenaceObeyed) && r.Read(mfMaterialBoundaryDistance) &&
          r.Read(mbNewOrder) && r.Read(mbSelectable) && r.Read(mfMaterialBoundaryDistance) &&
          r.Read(mlExecuteResult) && r.Read(mubHitProbability) && r.Read(mlWaitCounter) && r.Read(muwAlertDelay) &&
          r.Read(muwAlertStrength) && r.Read(muwSeekParameter) && r.Read(mbRailroadStepAside) &&
          r.Read(mbOnRailroad) && r.Read(mfSeekDistance) && r.Read(mbRerouteAtDoors) && r.Read(mbSeekingPoint) &&
          r.Read(mbDoorPassed) && r.Read(mRailroadResumePoint.x) && r.Read(mRailroadResumePoint.y) &&
          r.Read(mSeekTargetPoint.x) && r.Read(mSeekTargetPoint.y) && r.Read(mMaterialCheckPoint.x) &&
          r.Read(mMaterialCheckPoint.y) && KREngine::ReadElementPointer(r, mpMenacer) &&
          KREngine::ReadElementPointer(r, mpSeekTarget) && KREngine::ReadElementPointer(r, mpRailroadVehicle) &&
          r.Read(materialSector) && r.Read(seekSector)))
        return false;
    const KRFastFindGrid* grid = GetGrid();
    // The reserved number gives null silently. A number beyond the grid's sectors, or a missing
    // grid, also gives null but with a warning, and loading continues.
    auto resolve = [&](uint16_t number, KRSector*& sector) {
        sector = nullptr;
        if (number == kNoReference) return;
        if (grid != nullptr && number < grid->mArraySectors.Count())
            sector = grid->mArraySectors[number];
        else
            r.Warn("VERBOTEN : Serializing unknown sector. (%u; none is taken)", number);
    };
    resolve(materialSector, mpMaterialSector);
    resolve(seekSector, mpSeekSector);

    KRSequenceManager* manager = KRSequenceManager::mpInstance;
    if (manager != nullptr) {
        // The manager receives the addresses of the two members and not just their values, which
        // is why the destructor has to withdraw them.
        if (!manager->PreSerializePointer(r, &mpRunningElement, true) || !manager->PreSerializePointer(r, &mpCurrentOrder))
            return false;
    } else {
        // Without a manager the two IDs must still be read, or every later field would be taken
        // from the wrong place.
        uint32_t running = 0, order = 0;
        if (!r.Read(running) || !r.Read(order)) return false;
        if (running != kNone || order != kNone) r.Warn("the running element and order name no sequence manager; none is taken");
        mpRunningElement = nullptr;
        mpCurrentOrder = nullptr;
    }

    uint8_t postSeek = 0;
    if (!r.Read(postSeek)) return false;
    // The actor may already hold a sequence; it is released before the record decides whether a
    // new one follows.
    DeletePostSeekSequence();
    // Write produces only 0 or 1 here, so anything larger shows a damaged or shifted record.
    if (postSeek > 1) return r.Fail("the post-seek flag is %u", postSeek);
    if (postSeek == 1) {
        mpPostSeekSequence = new KRSequence;
        if (!mpPostSeekSequence->Read(r, false, version)) {
            // A half-read sequence is not kept: it is deleted and the member nulled before the
            // failure is passed on.
            DeletePostSeekSequence();
            return false;
        }
    }
    uint16_t count = 0;
    // The count is checked before any point is read; 8 is the size of one point in the record, two
    // floats of four bytes.
    if (!r.Read(count) || !r.CheckCount(count, 8, "step-aside points")) return false;
    mlstStepAsidePoints.Destroy();
    for (uint16_t i = 0; i < count; ++i) {
        QLGeoPoint2D point;
        if (!r.Read(point.x) || !r.Read(point.y)) return false;
        mlstStepAsidePoints.InsertLast(point);
    }
    uint16_t marker = 0;
    if (!r.Read(marker)) return false;
    // A different value means that some field before it was read with the wrong size or count, so
    // the record is rejected as a whole.
    if (marker != kRecordMarker) return r.Fail("Read error: File has shifted.");
    return true;
}

/*
 * Carries one step of a scripted sequence from construction to its end. A builder fills in the
 * command and its operands, AppendToSequence links the element, Go passes it to its subject or the
 * engine, and SetState turns each change of state into its consequences. Two kinds of link matter:
 * mpNext runs along the sequence, while mpPostponed leads to elements waiting for this one to end.
 * The orders in mlstOrders are the actions under way, and most endings and postponements clear
 * them. Write and Read must stay in step field by field, as the record carries no field names.
 */
#include "game/actors/KRSequenceElement.h"

#include <unordered_set>
#include <vector>

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/IsOneOf.h"
#include "game/KRheroRemark.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KRElement.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRSector.h"
#include "game/sprite/KRSprite.h"

namespace {
const char* const kSource = "game/actors/KRSequenceElement";
// Saved in place of a sector number or door index when there is none, so 65535 can never name a
// real one.
constexpr uint16_t kNoReference = 0xFFFF;

// Commands that ExecutedImmediately gives to the engine, whether or not the element has a subject.
bool IsEngineAtOnce(uint32_t command) {
    switch (command) {
        case KRcommandLockUser: case KRcommandUnlockUser: case KRcommandCameraJump: case KRcommandWait:
        case KRcommandActionAvailable: case KRcommandCharacterAvailable: case KRcommandThunder: return true;
        default: return false;
    }
}

// Commands that ExecutedImmediately gives to the subject; the element fails if it has none.
bool IsSubjectAtOnce(uint32_t command) {
    switch (command) {
        case KRcommandCheckpoint: case KRcommandReplaceAnimation: case KRcommandRestoreAnimation:
        case KRcommandTeleport: case KRcommandLockAI: case KRcommandUnlockAI: case KRcommandCustomEvent:
        case KRcommandSpeak: case KRcommandStartMobile: case KRcommandStopMobile: return true;
        default: return false;
    }
}

// Order kinds that must run to their end once begun.
bool IsUninterruptible(uint32_t kind) {
    switch (kind) {
        case 12: case 15: case 20: case 46: case 47: case 119: case 194: return true;
        default: return false;
    }
}

// Postponement chains are short; a longer one can only be a circle that a
// damaged game made.
constexpr size_t kLongestChain = 1 << 16;

// Both low bits of mulType must be set: 7 & 3 is 3 and passes, 2 & 3 is 2 and does not. The
// callers here test this before they use AsActor.
bool IsActor(const KRElement* element) { return element != nullptr && (element->mulType & 3) == 3; }

// An element without a sprite counts as posture 0, so two such elements compare as equal in
// StartPostponedSequenceElement.
uint32_t PostureOf(const KRElement* element) {
    return element->mpSprite != nullptr ? element->mpSprite->mulPosture : 0;
}

// A negative result from QLSerializeField means failure. Returning a bool lets a record be written
// as one && chain that stops at the first field that fails.
template <class T>
bool Put(QLFile& file, T value) {
    return QLSerializeField(file, value) >= 0;
}
bool Put(QLFile& file, const QLGeoVector3D& v) { return Put(file, v.x) && Put(file, v.y) && Put(file, v.z); }
bool Get(QLRecordReader& r, QLGeoVector3D& v) { return r.Read(v.x) && r.Read(v.y) && r.Read(v.z); }

// A door is saved as its place in the grid's door array. A null door, a missing grid, a negative
// search result or an index of 65535 and above all give kNoReference, so 65534 is the highest
// index that can be stored.
uint16_t DoorIndex(const KRDoor* door) {
    const KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
    if (door == nullptr || grid == nullptr) return kNoReference;
    const int index = grid->mArrayDoors.Find(const_cast<KRDoor*>(door));
    return index >= 0 && index < kNoReference ? static_cast<uint16_t>(index) : kNoReference;
}

// Read uses this number as an index into mArraySectors, so it must match the sector's place there.
// A number of -1 casts to 65535 and reads back as no sector.
uint16_t SectorNumber(const KRSector* sector) {
    return sector != nullptr ? static_cast<uint16_t>(sector->mswNumber) : kNoReference;
}
}  // namespace

// Shared by all elements and saved through SerializeStaticStuff, so numbering goes on from the
// saved value after a load.
uint32_t KRSequenceElement::mulNextID = 1;

// Takes the current number and then advances the counter; the first element gets 1. Read later
// replaces the id with the saved one.
KRSequenceElement::KRSequenceElement() : mulID(mulNextID++) {}

KRSequenceElement::~KRSequenceElement() = default;

KRSequenceElementInterface* KRSequenceElementInterfaceOf(KRSequenceElement* element) { return element; }

// With reuseLast, the last order is rewritten in place under a new id, so the list does not grow.
// If the list is empty, or reuseLast is false, a new order is appended instead.
void KRSequenceElement::AppendPathOrder(bool reuseLast, uint32_t kind, uint8_t flag, const QLGeoPoint2D& point) {
    KROrder* order = nullptr;
    if (reuseLast && mlstOrders.Count() > 0) {
        order = mlstOrders[mlstOrders.Count() - 1];
        order->NewID();
    } else {
        order = new KROrder;
        // Written before it is inserted: an order still of the fresh kind
        // would be dropped.
        order->meKind = kind;
        InsertOrderAsLast(order);
    }
    // Needed for a reused order, which still has the kind of its earlier action; for a new one it
    // repeats the value set before the insertion.
    order->meKind = kind;
    order->mbOption2 = flag;
    order->mPoint = point;
}

// Completes the order that AppendPathOrder left at the end, so it has to be called after it. With
// no orders it does nothing.
void KRSequenceElement::SetLastOrderTarget(float parameter, KRElement* target) {
    if (mlstOrders.Count() == 0) return;
    KROrder* order = mlstOrders[mlstOrders.Count() - 1];
    order->mfParameter = parameter;
    order->mpTarget = target;
}

// --- builders ---------------------------------------------------------------

void KRSequenceElement::AsGenericMove(uint16_t step, KRcommand command, KRElement* subject, const QLGeoPoint2D& point,
                                      uint32_t animation, KRElement* target, float distance, bool optionA,
                                      bool optionB) {
    // Like the other builders, this writes only the fields its kind of command uses and leaves the
    // rest as they were. It neither links the element into a sequence nor changes its state.
    muwStep = step;
    meCommand = command;
    mpSubject = subject;
    mPoint = point;
    meAnimation = animation;
    mpTarget = target;
    mfDistance = distance;
    mbOptionA = optionA;
    mbOptionB = optionB;
}

// The source of the operation is kept in mpTarget, the same field in which other builders keep the
// target.
void KRSequenceElement::AsPhysicsOperation(uint16_t step, KRcommand command, KRElement* subject,
                                           const QLGeoPoint2D& point, KRElement* source, uint16_t p1, uint16_t p2,
                                           uint16_t p3, uint16_t p4) {
    muwStep = step;
    meCommand = command;
    mpSubject = subject;
    mPoint = point;
    mpTarget = source;
    muwParameter1 = p1;
    muwParameter2 = p2;
    muwParameter3 = p3;
    muwParameter4 = p4;
}

void KRSequenceElement::AsInteraction(uint16_t step, KRcommand command, KRElement* subject, KRElement* target,
                                      uint16_t p1, uint16_t p2, uint16_t p3) {
    muwStep = step;
    meCommand = command;
    mpSubject = subject;
    mpTarget = target;
    muwParameter1 = p1;
    muwParameter2 = p2;
    muwParameter3 = p3;
}

void KRSequenceElement::As3DInteraction(uint16_t step, KRcommand command, KRElement* subject, KRElement* target,
                                        const QLGeoVector3D& point) {
    muwStep = step;
    meCommand = command;
    mpSubject = subject;
    mpTarget = target;
    mPoint3D = point;
}

void KRSequenceElement::AsTransientOperation(uint16_t step, KRcommand command, KRElement* subject, KRElement* target,
                                             uint32_t animation, uint32_t secondAnimation, KRDoor* door,
                                             KRSector* sector, bool optionB) {
    muwStep = step;
    meCommand = command;
    mpSubject = subject;
    mpTarget = target;
    meAnimation = animation;
    meSecondAnimation = secondAnimation;
    mpDoor = door;
    mpSector = sector;
    mbOptionB = optionB;
}

void KRSequenceElement::AsSeekSequence(uint16_t step, KRcommand command, KRElement* subject, KRElement* target,
                                       uint32_t animation, float distance) {
    muwStep = step;
    meCommand = command;
    mpSubject = subject;
    mpTarget = target;
    meAnimation = animation;
    mfDistance = distance;
}

// This form seeks a point in a sector instead of an element, so it clears mpTarget explicitly; the
// form above leaves the point and sector alone.
void KRSequenceElement::AsSeekSequence(uint16_t step, KRcommand command, KRElement* subject,
                                       const QLGeoPoint2D& point, uint16_t p1, KRSector* sector, uint32_t animation,
                                       float distance) {
    muwStep = step;
    meCommand = command;
    mpSubject = subject;
    mpTarget = nullptr;
    mPoint = point;
    muwParameter1 = p1;
    mpSector = sector;
    meAnimation = animation;
    mfDistance = distance;
}

void KRSequenceElement::AsQuickSequence(uint16_t step, KRcommand command, KRElement* subject, uint32_t value,
                                        bool optionA, uint32_t animation, bool optionB) {
    muwStep = step;
    meCommand = command;
    mpSubject = subject;
    mulValue = value;
    mbOptionA = optionA;
    meAnimation = animation;
    mbOptionB = optionB;
}

// Adds only the two points. Step, command and subject keep their values, so they have to be set
// elsewhere.
void KRSequenceElement::As3DEvent(const QLGeoVector3D& origin, const QLGeoVector3D& point) {
    mOrigin3D = origin;
    mPoint3D = point;
}

// The old last element is linked before this one is inserted; afterwards the last place would hold
// this element, and it would point to itself. The sequence must not be null.
void KRSequenceElement::AppendToSequence(KRSequence* sequence) {
    if (!sequence->mlstElements.IsEmpty()) sequence->mlstElements[sequence->mlstElements.Count() - 1]->mpNext = this;
    mpSequence = sequence;
    sequence->mlstElements.InsertLast(this);
}

// --- the state machine --------------------------------------------------------

void KRSequenceElement::SetState(int state, int spread) {
    // Writing a state also triggers what follows from it: the running count, the notice to the
    // subject, the sequence's progress and the start of waiting elements. The spread value matters
    // only for failed and stopped, where it tells Spread how far along the sequence the state
    // reaches.
    const auto next = static_cast<KRsequenceState>(state);
    // Repeating a state does nothing, so the count and the notices below happen once per change.
    if (meState == next) return;
    const KRsequenceState old = meState;
    meState = next;
    if (next == KRsequenceStateRunning) {
        if (mpSequence != nullptr) ++mpSequence->muwRunningElements;
        return;
    }
    // The count falls on every way out of running, whatever the next state. Read restores a
    // running state without raising the count itself, and the test for zero keeps it from dropping
    // below zero.
    if (old == KRsequenceStateRunning && mpSequence != nullptr && mpSequence->muwRunningElements > 0)
        --mpSequence->muwRunningElements;
    switch (next) {
        // Only an element that was running, waiting or postponed finishes. Going from failed or
        // stopped to done changes the state alone, so the subject and the sequence are not told a
        // second time.
        case KRsequenceStateDone:
            if (old == KRsequenceStateRunning || old == KRsequenceStateWaiting || old == KRsequenceStatePostponed)
                Finish();
            return;
        // A postponed move falls back to plain KRcommandMove, because Postpone drops the orders
        // that held its path. A request still open is withdrawn, which resets the command in the
        // same way.
        case KRsequenceStatePostponed:
            if (meCommand == KRcommandMovePathIn) meCommand = KRcommandMove;
            if (meCommand == KRcommandMoveAwaitPath) WithdrawPathRequest();
            return;
        // Failure differs from stopping only in this call: the element waiting behind gets its
        // turn after a failure, but not after a stop.
        case KRsequenceStateFailed:
            StartPostponedSequenceElement();
            [[fallthrough]];
        case KRsequenceStateStopped:
            // The clearing comes before the notice, so the subject is told about an element that
            // has no orders left and, if it was awaiting a path, has its command back at
            // KRcommandMove.
            DeleteOrders();
            if (meCommand == KRcommandMoveAwaitPath) WithdrawPathRequest();
            if (mpSubject != nullptr) mpSubject->SendCondolationCard(this);
            Spread(next, spread);
            return;
        default:
            return;
    }
}

// The subject hears first, then the sequence, and only then is the element waiting behind this one
// put forward.
void KRSequenceElement::Finish() {
    if (mpSubject != nullptr) mpSubject->SendCondolationCard(this);
    if (mpSequence != nullptr) mpSequence->Ready(this);
    StartPostponedSequenceElement();
}

// Spread 2 hands the state to the direct successor, which passes it on to the end. Spread 1 skips
// the rest of the current step: with steps 4, 4, 5, 6, a failure in the first element leaves the
// second alone, and reaches the third and, through it, the fourth. Spread 0 touches no successor,
// but the relay receives the state in every case.
void KRSequenceElement::Spread(KRsequenceState state, int spread) {
    if (spread == 2) {
        if (mpNext != nullptr) mpNext->SetState(state, 2);
    } else if (spread == 1) {
        // The first element of the next step; bounded, as links read from
        // a damaged game could run in a circle.
        KRSequenceElement* element = mpNext;
        int steps = mpSequence != nullptr ? mpSequence->mlstElements.Count() : 0xFFFF;
        while (element != nullptr && element->muwStep == muwStep && steps-- > 0) element = element->mpNext;
        // The step is compared again because the loop can also end on its bound, with an element
        // of the same step still in hand.
        if (element != nullptr && element->muwStep != muwStep) element->SetState(state, 2);
    }
    // A state already reached ends a relay chain that loops.
    if (mpRelay != nullptr) mpRelay->SetState(state, 2);
}

// Swapping the rider for his horse is stored in mpSubject and therefore lasts: later notices such
// as SendCondolationCard go to the horse as well.
void KRSequenceElement::Go() {
    // A rider's moves go to the horse, and the hits on a rider are settled
    // here before the horse takes them.
    KRElementActorHuman* rider = KRElementActorHuman::AsHuman(mpSubject);
    KRElementActorHorse* horse = rider != nullptr ? rider->mpHorse : nullptr;
    if (horse != nullptr) {
        const bool saddled = rider->GetPosture() == KRpostureRiding;
        switch (static_cast<uint32_t>(meCommand)) {
            case KRcommandMove:
                rider->HeroSpeaking(KRheroRemarkRidesOff, 0, 255);
                [[fallthrough]];
            case KRcommandPassDoor:
            case KRcommandMoveTo:
            case KRcommandTurn:
                mpSubject = horse;
                break;
            case KRcommandHit: case KRcommandBlowDown: case KRcommandBullet: case KRcommandStabbed:
            case KRcommandKnifeHit: case KRcommandConcussion: case KRcommandBlast:
                // A rider who is not in the riding posture takes the hit himself, with command and
                // subject unchanged.
                if (!saddled) break;
                // A false result ends the matter here, and neither rider nor horse is instructed.
                // Otherwise the hit is turned into the horse rearing.
                if (!rider->SettleRiderHit(this)) return;
                meCommand = KRcommandHorseRears;
                mpSubject = horse;
                break;
            // What follows the seek moves to the horse along with the seek. The rider's pointer is
            // cleared so that the two do not both hold the same sequence.
            case KRcommandSeek:
                mpSubject = horse;
                horse->SetPostSeekSequence(rider->mpPostSeekSequence);
                rider->mpPostSeekSequence = nullptr;
                break;
            default:
                break;
        }
    }
    // Only a waiting or postponed element is started, so one that is already running or has ended
    // is not instructed twice. The running state is not set here.
    if (meState != KRsequenceStateWaiting && meState != KRsequenceStatePostponed) return;
    if (mpSubject != nullptr)
        mpSubject->Instruct(this);
    else if (KREngine::mpEngine != nullptr)
        KREngine::mpEngine->PerformExecuteCommand(this);
}

// Returns true when the command belongs to one of the two immediate groups, even if it failed or
// there was no engine to take it. A false result leaves the element untouched.
bool KRSequenceElement::ExecutedImmediately() {
    if (IsEngineAtOnce(meCommand)) {
        if (KREngine::mpEngine != nullptr) KREngine::mpEngine->PerformExecuteCommand(this);
        return true;
    }
    if (IsSubjectAtOnce(meCommand)) {
        // These commands always have a subject; without one nothing can
        // carry them out.
        if (mpSubject != nullptr)
            mpSubject->ExecuteImmediately(this);
        else
            SetState(KRsequenceStateFailed, 1);
        return true;
    }
    return false;
}

// Finds this element's place in the chain waiting for behind. At each waiting element
// DecidePriorities chooses: 0 drops this one, 2 puts it in front, 3 replaces the other, and
// anything else moves on. With behind, X, Y, an answer of 1 for X and 2 for Y gives behind, X,
// this, Y. A subject that is no actor always goes to the end.
void KRSequenceElement::Postpone(KRSequenceElement* behind) {
    if (behind == nullptr || behind == this) return;
    // Points at the link itself, not at the element, so the final write works the same way at the
    // head, in the middle and at the end of the chain.
    KRSequenceElement** slot = &behind->mpPostponed;
    KRElementActor* actor = IsActor(mpSubject) ? mpSubject->AsActor() : nullptr;
    for (size_t walked = 0; *slot != nullptr && walked < kLongestChain; ++walked) {
        KRSequenceElement* other = *slot;
        if (other == this) return;  // queued there already
        const int decision = actor != nullptr ? actor->DecidePriorities(other, this) : 1;
        if (decision == 0) {
            // The waiting elements must be handed over before the failure, because failing starts
            // whatever still waits behind this element.
            other->TakeOverPostponedSequenceElementFrom(this);
            SetState(KRsequenceStateFailed, 1);
            return;
        }
        // The other element now waits for this one, and the link that led to it is overwritten
        // with this element after the loop.
        if (decision == 2) {
            other->Postpone(this);
            break;
        }
        // This element inherits the followers of the one it replaces, so they keep waiting when
        // that one is stopped.
        if (decision == 3) {
            TakeOverPostponedSequenceElementFrom(other);
            other->SetState(KRsequenceStateStopped, 1);
            break;
        }
        slot = &other->mpPostponed;
    }
    // The last order decides, since its completion means that nothing remains to be done. A
    // KRcommandMovePathIn element is postponed regardless.
    if (!mlstOrders.IsEmpty() && meCommand != KRcommandMovePathIn &&
        mlstOrders[mlstOrders.Count() - 1]->mbCompleted) {
        // Its action is over: it ends rather than waits.
        DeleteOrders();
        SetState(KRsequenceStateDone, 1);
        return;
    }
    *slot = this;
    DeleteOrders();
    SetState(KRsequenceStatePostponed, 1);
}

// Only the first waiting element is handed to the manager. Those further back stay linked behind
// it and get their turn when it finishes or fails.
void KRSequenceElement::StartPostponedSequenceElement() {
    KRSequenceElement* postponed = mpPostponed;
    if (postponed == nullptr) return;
    // A path planned for another posture is planned again.
    if (postponed->meCommand == KRcommandMovePathIn && postponed->mpSubject != nullptr && mpSubject != nullptr &&
        PostureOf(mpSubject) != PostureOf(postponed->mpSubject)) {
        postponed->DeleteOrders();
        postponed->meCommand = KRcommandMove;
    }
    if (KRSequenceManager::mpInstance != nullptr) KRSequenceManager::mpInstance->RegisterSequenceElementToGo(postponed);
}

// Appends the other element's waiting chain to the end of this one's. If A waits here, and B and
// then C wait behind the other, the result here is A, B, C and the other is left with none. No
// states change.
void KRSequenceElement::TakeOverPostponedSequenceElementFrom(KRSequenceElement* other) {
    if (other == nullptr || other == this || other->mpPostponed == nullptr) return;
    KRSequenceElement** end = &mpPostponed;
    for (size_t walked = 0; *end != nullptr; ++walked) {
        if (walked == kLongestChain) return;
        // Taking over a chain that holds this element would close a circle.
        if (*end == other) return;
        end = &(*end)->mpPostponed;
    }
    *end = other->mpPostponed;
    other->mpPostponed = nullptr;
}

// Stops each element of the chain whose priority value is at least the given one: with 2, values 2
// and 3 stop while 1 goes on. The chain is collected first because the links are cut afterwards.
void KRSequenceElement::Stop(KRpriority priority) {
    std::vector<KRSequenceElement*> chain;
    for (KRSequenceElement* element = this; element != nullptr && chain.size() < kLongestChain;
         element = element->mpPostponed) {
        chain.push_back(element);
        if (element->mePriority >= priority) element->SetState(KRsequenceStateStopped, 1);
    }
    // Cuts each link that leads to a stopped element. The chain holds at least this element, so
    // size() - 1 cannot wrap; index 0 has no link before it.
    for (size_t i = chain.size() - 1; i > 0; --i)
        if (chain[i]->meState == KRsequenceStateStopped) chain[i - 1]->mpPostponed = nullptr;
}

// Drops the front order and returns the one that moves up. With two orders the first call returns
// the second, and the next call returns null. Running out of orders does not change the state, so
// the caller has to do that.
KROrder* KRSequenceElement::Proceed() {
    if (mlstOrders.IsEmpty()) return nullptr;
    mlstOrders.Delete(0);
    return mlstOrders.IsEmpty() ? nullptr : mlstOrders[0];
}

// Only the front order counts: a front order of kind 12 refuses, but the same kind further back
// does not. An element without orders can be interrupted.
bool KRSequenceElement::CanInterruptNow() const {
    return mlstOrders.IsEmpty() || !IsUninterruptible(mlstOrders[0]->meKind);
}

// Pointers are copied as they are, so both elements share subject, target, neighbours and
// sequence. The copy keeps its own id, relay and orders. The state is written directly, so copying
// a running element does not raise the sequence's running count.
void KRSequenceElement::MakeShallowCopy(KRSequenceElement* copy) const {
    copy->muwStep = muwStep;
    copy->meCommand = meCommand;
    copy->mbOptionA = mbOptionA;
    copy->mbOptionB = mbOptionB;
    copy->muwReserved1 = muwReserved1;
    copy->muwReserved2 = muwReserved2;
    copy->muwParameter1 = muwParameter1;
    copy->muwParameter2 = muwParameter2;
    copy->muwParameter3 = muwParameter3;
    copy->muwParameter4 = muwParameter4;
    copy->mulValue = mulValue;
    copy->mfDistance = mfDistance;
    copy->mpSubject = mpSubject;
    copy->mpTarget = mpTarget;
    copy->mPoint = mPoint;
    copy->mOrigin3D = mOrigin3D;
    copy->mPoint3D = mPoint3D;
    copy->meAnimation = meAnimation;
    copy->meSecondAnimation = meSecondAnimation;
    copy->mpSector = mpSector;
    copy->mpDoor = mpDoor;
    copy->mpNext = mpNext;
    copy->mpPostponed = mpPostponed;
    copy->mpSequence = mpSequence;
    copy->meState = meState;
    copy->mePriority = mePriority;
    copy->mbReserved = mbReserved;
    copy->meSubjectPosture = meSubjectPosture;
    copy->meSubjectActionState = meSubjectActionState;
}

// --- gait changes ---------------------------------------------------------------

void KRSequenceElement::Make(uint16_t gait) {
    // Along the sequence and down the postponement chains, each element
    // once (a damaged game could link them in a circle).
    std::vector<KRSequenceElement*> stack{this};
    std::unordered_set<const KRSequenceElement*> seen;
    // The number of elements visited is limited as well, so a very long set of links also comes to
    // an end.
    while (!stack.empty() && seen.size() < kLongestChain) {
        KRSequenceElement* element = stack.back();
        stack.pop_back();
        // When MakeOne returns false, nothing behind or after that element is visited through it,
        // though elements already on the stack still are.
        if (!seen.insert(element).second || !element->MakeOne(gait)) continue;
        // A horse's switch reaches the commands of its rider.
        for (KRSequenceElement* other : {element->mpPostponed, element->mpNext}) {
            if (other == nullptr) continue;
            const KRElementActorHuman* rider = KRElementActorHuman::AsHuman(other->mpSubject);
            // The walk goes on only through elements of the same subject or of its rider. If the
            // subjects along mpNext are S, T, S, it stops at T and does not reach the third
            // element that way.
            if (other->mpSubject == element->mpSubject ||
                (rider != nullptr && rider->mpHorse != nullptr &&
                 static_cast<const KRElement*>(rider->mpHorse) == element->mpSubject))
                stack.push_back(other);
        }
    }
}

// Looks for a permitted place for the sprite's move box in the given posture, starting at mPoint,
// and takes the centre of the box found as the new point. Without a subject, sprite or grid there
// is nothing to test, and it reports success with the point unchanged. False means no place was
// found, and the point is untouched.
bool KRSequenceElement::Relocate(uint32_t posture) {
    const KRElement* subject = mpSubject;
    if (subject == nullptr || subject->mpSprite == nullptr) return true;
    const KRFastFindGrid* grid = subject->GetGrid();
    if (grid == nullptr) return true;
    QLGeoBoundingBox2D box = *subject->mpSprite->GetMoveBox(posture) + QLGeoVector2D(mPoint);
    if (!grid->FindAutorizedPosition(box, subject->mpSprite->muwLevel)) return false;
    mPoint = box.GetCenter();
    return true;
}

// Translates the animation of one element to the new gait. A gait other than 1, 2 or 3 changes
// nothing. The result tells Make whether to go on past this element.
bool KRSequenceElement::MakeOne(uint16_t gait) {
    // Every command numbered from KRcommandMove to KRcommandMoveAwaitPath counts as a move, so
    // this test depends on the order of the enumeration.
    const bool move = meCommand >= KRcommandMove && meCommand <= KRcommandMoveAwaitPath;
    const uint32_t a = meAnimation;
    // A waiting element has not begun, so only its animation and perhaps its point need adapting.
    // For gait 1, 18 becomes 3 with the point kept, while 5 becomes 9 and, for a move, the point
    // must also fit the lying box. Numbers not listed stay as they are.
    if (meState == KRsequenceStateWaiting) {
        // The new animation and whether (and for what box) it moves the point.
        uint32_t to = a;
        bool relocate = false;
        // Gaits 2 and 3 relocate with the standing box; only branches of gait 1 replace this
        // value.
        uint32_t posture = KRpostureStanding;
        if (gait == 1) {
            // The commas join the assignments into one statement, so all three depend on the
            // condition.
            if (IsOneOf(a, {3, 5, 79})) to = 9, relocate = move, posture = KRpostureLying;
            else if (IsOneOf(a, {18, 19})) to = 3;
            else if (IsOneOf(a, {195, 196})) to = 197, relocate = true, posture = KRpostureLying;
        } else if (gait == 2) {
            if (IsOneOf(a, {5, 18})) to = 3;
            else if (a == 9) to = 3, relocate = move;
            else if (a == 19) to = 18;
            else if (a == 196) to = 195;
            else if (a == 197) to = 195, relocate = true;
        } else if (gait == 3) {
            if (IsOneOf(a, {3, 42, 79, 89})) to = 5;
            else if (a == 9) to = 5, relocate = move;
            else if (a == 18) to = 19;
            else if (a == 19) to = 5;
            else if (a == 195) to = 196;
            else if (a == 197) to = 196, relocate = true;
        }
        // The animation keeps its old value on failure. Returning true lets Make go on to the
        // elements behind this one.
        if (relocate && !Relocate(posture)) {
            // Its sequence must hear of it, or it would wait for ever.
            SetState(KRsequenceStateFailed, 1);
            return true;
        }
        meAnimation = to;
        return true;
    }
    if (gait == 1) {
        if (!move) return true;
        // An element past waiting refuses gait 1 when the lying box fits nowhere. Nothing is
        // changed then, and the false result ends this branch of Make's walk.
        if (!Relocate(KRpostureLying)) return false;
        if (IsOneOf(a, {3, 5})) meAnimation = 9;
        else if (IsOneOf(a, {195, 196})) meAnimation = 197;
        else if (IsOneOf(a, {198, 199})) meAnimation = 200;
        return true;
    }
    if (gait == 2) {
        if (IsOneOf(a, {5, 9})) meAnimation = 3;
        else if (IsOneOf(a, {196, 197})) meAnimation = 195;
        else if (IsOneOf(a, {199, 200})) meAnimation = 198;
        // Orders already laid out are changed in place, so the element keeps its path and only the
        // kind of movement differs. Kinds 5, 19, 7 become 3, 18, 7.
        for (KROrder* order : mlstOrders) {
            if (order->meKind == 5) order->meKind = 3;
            else if (order->meKind == 19) order->meKind = 18;
            else if (order->meKind == 196) order->meKind = 195;
        }
    } else if (gait == 3) {
        if (IsOneOf(a, {3, 9})) meAnimation = 5;
        else if (IsOneOf(a, {195, 197})) meAnimation = 196;
        else if (IsOneOf(a, {198, 200})) meAnimation = 199;
        // The same translation in the other direction: kinds 3, 79, 18 become 5, 5, 19.
        for (KROrder* order : mlstOrders) {
            if (IsOneOf(order->meKind, {3, 9, 79})) order->meKind = 5;
            else if (order->meKind == 18) order->meKind = 19;
            else if (IsOneOf(order->meKind, {195, 197})) order->meKind = 196;
        }
    }
    return true;
}

// For any other command there is no open request, and the command must not be reset.
void KRSequenceElement::MaybeCancelPathRequest() {
    if (meCommand == KRcommandMoveAwaitPath) WithdrawPathRequest();
}

// The actor is removed from both the path finder and the engine's failed requests, as the request
// may be in either place. The command is reset even without an actor, so a later
// MaybeCancelPathRequest finds nothing to do.
void KRSequenceElement::WithdrawPathRequest() {
    KRElementActor* actor = IsActor(mpSubject) ? mpSubject->AsActor() : nullptr;
    if (actor != nullptr) {
        if (actor->mpPathFinder != nullptr) actor->mpPathFinder->CancelPathRequest(actor);
        if (KREngine::mpEngine != nullptr) KREngine::mpEngine->RemoveFailedPathRequest(actor);
    }
    meCommand = KRcommandMove;
}

// --- orders -------------------------------------------------------------------

void KRSequenceElement::InsertOrder(KROrder* order, uint16_t position) {
    // The element takes charge of the order: one of kind kNoOrder is deleted at once, and the
    // caller must not use it afterwards. A position at or past the end appends.
    if (order == nullptr) return;
    if (order->meKind == KROrder::kNoOrder) {
        delete order;
        return;
    }
    order->mpOwner = this;
    if (position >= mlstOrders.Count())
        mlstOrders.InsertLast(order);
    else
        mlstOrders.Insert(order, position);
}

void KRSequenceElement::InsertOrderAsFirst(KROrder* order) { InsertOrder(order, 0); }

void KRSequenceElement::InsertOrderAsLast(KROrder* order) {
    // The limit keeps the cast from wrapping: a count of 65536 would otherwise become position 0,
    // the front of the list.
    InsertOrder(order, static_cast<uint16_t>(mlstOrders.Count() < 0xFFFF ? mlstOrders.Count() : 0xFFFF));
}

// Looks through the whole list, not just at the order now being carried out.
bool KRSequenceElement::ContainsAction(uint32_t kind) const {
    for (const KROrder* order : mlstOrders)
        if (order->meKind == kind) return true;
    return false;
}

// Afterwards Proceed returns null and CanInterruptNow returns true, until orders are added again.
void KRSequenceElement::DeleteOrders() { mlstOrders.Destroy(); }

// --- saved record ---------------------------------------------------------------

bool KRSequenceElement::Serialize(QLFile& file, bool withLinks) {
    // The file's own mode chooses the direction. The record does not note whether it contains
    // links, so withLinks must be the same for saving and loading.
    if (!file.mbRead) return Write(file, withLinks);
    QLRecordReader reader(file, "sequence element");
    return Read(reader, withLinks, file.mlVersion);
}

// Fields go out in exactly the order in which Read takes them. A field added, removed or moved
// here needs the same change there.
bool KRSequenceElement::Write(QLFile& file, bool withLinks) {
    if (!(Put(file, meSecondAnimation) && Put(file, meAnimation) && Put(file, mbReserved) && Put(file, mbOptionB) &&
          Put(file, mbOptionA) && Put(file, static_cast<uint32_t>(meCommand)) && Put(file, mfDistance) &&
          Put(file, static_cast<uint32_t>(meState)) && Put(file, muwReserved1) && Put(file, muwReserved2) &&
          Put(file, mulValue) && Put(file, muwStep) && Put(file, muwParameter1) && Put(file, muwParameter2) &&
          Put(file, muwParameter3) && Put(file, muwParameter4) && Put(file, mePriority) && Put(file, mulID) &&
          Put(file, mPoint3D) && Put(file, mOrigin3D) && Put(file, mPoint.x) && Put(file, mPoint.y)))
        return file.ReportFailure(kSource, __LINE__);
    if (!KREngine::SerializeElementPointer(file, mpSubject) || !KREngine::SerializeElementPointer(file, mpTarget))
        return false;
    // The number of orders goes before the orders themselves, because Read needs it to know where
    // they end.
    if (!(Put(file, SectorNumber(mpSector)) && Put(file, DoorIndex(mpDoor)) &&
          Put(file, static_cast<uint32_t>(mlstOrders.Count()))))
        return file.ReportFailure(kSource, __LINE__);
    for (KROrder* order : mlstOrders)
        if (!order->Write(file)) return false;
    if (withLinks) {
        KRSequenceManager* manager = KRSequenceManager::mpInstance;
        if (manager == nullptr) {
            QLError(false, kSource, __LINE__, "A sequence element's links are saved without a sequence manager.");
            return false;
        }
        if (!manager->PreSerializePointer(file, &mpNext, false) ||
            !manager->PreSerializePointer(file, &mpPostponed, false) ||
            !manager->PreSerializePointer(file, &mpRelay, false) || !manager->PreSerializePointer(file, &mpSequence))
            return false;
    }
    // The two posture fields depend on the file's version, and Read makes the same test, so older
    // records keep their length.
    if (HasSubjectPosture(file.mlVersion) && !(Put(file, meSubjectPosture) && Put(file, meSubjectActionState)))
        return file.ReportFailure(kSource, __LINE__);
    if (!Put(file, KRElement::kRecordMarker)) return file.ReportFailure(kSource, __LINE__);
    return true;
}

// Command, state, sector and door are read into locals first, to be checked or translated before
// they reach the members. A false result can leave the element partly filled, so it should not be
// used.
bool KRSequenceElement::Read(QLRecordReader& r, bool withLinks, int32_t version) {
    uint32_t command = 0, state = 0, orders = 0;
    uint16_t sector = 0, door = 0;
    if (!(r.Read(meSecondAnimation) && r.Read(meAnimation) && r.Read(mbReserved) && r.Read(mbOptionB) &&
          r.Read(mbOptionA) && r.Read(command) && r.Read(mfDistance) && r.Read(state) && r.Read(muwReserved1) &&
          r.Read(muwReserved2) && r.Read(mulValue) && r.Read(muwStep) && r.Read(muwParameter1) &&
          r.Read(muwParameter2) && r.Read(muwParameter3) && r.Read(muwParameter4) && r.Read(mePriority) &&
          r.Read(mulID) && Get(r, mPoint3D) && Get(r, mOrigin3D) && r.Read(mPoint.x) && r.Read(mPoint.y) &&
          KREngine::ReadElementPointer(r, mpSubject) && KREngine::ReadElementPointer(r, mpTarget) &&
          r.Read(sector) && r.Read(door) && r.Read(orders)))
        return false;
    meCommand = static_cast<KRcommand>(command);
    // KRsequenceStateStopped is the highest value accepted; anything above it fails the load.
    if (state > KRsequenceStateStopped) return r.Fail("sequence element %u has state %u", mulID, state);
    meState = static_cast<KRsequenceState>(state);

    // An unknown sector or door only causes a warning and leaves the pointer null, whereas a bad
    // state, order count or end marker makes the whole read fail.
    const KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
    mpSector = nullptr;
    if (sector != kNoReference) {
        if (grid != nullptr && sector < grid->mArraySectors.Count())
            mpSector = grid->mArraySectors[sector];
        else
            r.Warn("VERBOTEN : Serializing unknown sector. (%u; none is taken)", sector);
    }
    mpDoor = nullptr;
    if (door != kNoReference) {
        if (grid != nullptr && door < grid->mArrayDoors.Count())
            mpDoor = grid->mArrayDoors[door];
        else
            r.Warn("door %u names no door of the level; none is taken", door);
    }

    // Clears earlier orders, so reading into an element already in use does not add to them.
    DeleteOrders();
    if (!r.CheckCount(orders, KROrder::kRecordSize, "orders")) return false;
    for (uint32_t i = 0; i < orders; ++i) {
        auto* order = new KROrder;
        if (!order->Read(r, this)) {
            // The order is not in the list yet, so clearing the list would not reach it and it has
            // to be deleted here.
            delete order;
            return false;
        }
        mlstOrders.InsertLast(order);
    }

    KRSequenceManager* manager = KRSequenceManager::mpInstance;
    if (withLinks) {
        if (manager == nullptr) return r.Fail("sequence element links without a sequence manager");
        uint32_t sequence = 0;
        if (!manager->PreSerializePointer(r, &mpNext, false) || !manager->PreSerializePointer(r, &mpPostponed, false) ||
            !manager->PreSerializePointer(r, &mpRelay, false) || !r.Read(sequence))
            return false;
        // An element belongs to the sequence whose record holds it.
        const uint32_t own = mpSequence != nullptr ? mpSequence->mulID : 0xFFFFFFFF;
        if (sequence != own)
            r.Warn("sequence element %u names sequence %d but lies in %d; its own is kept", mulID,
                   static_cast<int32_t>(sequence), static_cast<int32_t>(own));
    }
    if (HasSubjectPosture(version) && !(r.Read(meSubjectPosture) && r.Read(meSubjectActionState))) return false;
    uint16_t marker = 0;
    if (!r.Read(marker)) return false;
    // The marker closes each record. A different value here means that more or fewer bytes were
    // read than written.
    if (marker != KRElement::kRecordMarker) return r.Fail("Read error: File has shifted.");
    // Reached only when the whole record was accepted, so a rejected element does not enter the
    // manager's list.
    if (manager != nullptr) manager->mlstLoadedElements.InsertLast(this);
    return true;
}

// The counter belongs to the class, so it is stored apart from the element records. Loading it
// replaces whatever value the constructors had advanced it to.
bool KRSequenceElement::SerializeStaticStuff(QLFile& file) {
    if (file.mbRead) {
        QLRecordReader reader(file, "sequence element counter");
        return reader.Read(mulNextID);
    }
    if (QLSerializeField(file, mulNextID) < 0) return file.ReportFailure(kSource, __LINE__);
    return true;
}

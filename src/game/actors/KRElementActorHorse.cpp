/*
 * Runs a horse: its rider, the horse that follows it, its parking place and its fear of Tobin's
 * snake. Each tick refreshes the strolling flag, runs the animal's tick, throws the rider off if
 * the attached object is knotted, and otherwise looks for the snake. Commands arrive through
 * Translate, which makes orders for catching and rearing and sends the follower after a horse that
 * moves. Lines of horses exist only as mpFollower links, so the leader is found by searching the
 * engine's horse array, which construction and destruction keep up to date. Saving and loading
 * must keep the same field order.
 */
#include "game/actors/KRElementActorHorse.h"

#include <cmath>
#include <string>

#include "engine/QLDrawManager.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/IsOneOf.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/actors/KRsequenceState.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KRElementFactory.h"
#include "game/level/KRElementObjectInterface.h"
#include "game/level/KRElementReference.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRParkingAttendant.h"
#include "game/spatial/KRposition.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoVector2D.h"

namespace {

const char* const kHorseSource = "game/actors/KRElementActorHorse";

constexpr uint32_t kHorseTypeBits = 259;
constexpr uint8_t kHorseOutlineRed = 148;
constexpr uint8_t kHorseOutlineGreen = 182;
constexpr uint8_t kHorseOutlineBlue = 8;
constexpr float kHorseRadius = 10.0f;
// How far behind its leader a follower is told to stay when Translate sends it seeking.
constexpr float kHorseFollowDistance = 50.0f;
// Counted in calls of TestSnake, after each fright.
constexpr uint16_t kHorseSnakeCooldown = 100;
constexpr float kHorseSnakeReach = 100.0f;
// Written in place of a sector number when there is no grid.
constexpr uint16_t kHorseNoSector = 0xFFFF;
constexpr uint32_t kHorseAnimationThrow = 130;
constexpr uint32_t kHorseSnakeAway = 14;
constexpr uint32_t kHorseObjectFalling = 21;

// The factory's callback. Both arguments are unused, as the constructor finds the engine by
// itself.
KRElement* CreateHorse(KREngine& /*engine*/, uint16_t /*kind*/) { return new KRElementActorHorse; }

// The low four bits of the type tell an NPC: they must equal 7. A horse without a rider gives
// false.
bool HorseRiderIsNPC(const KRElementActorHuman* rider) { return rider != nullptr && (rider->mulType & 15) == 7; }

// The cast gives null for a null rider or one without an NPC side, so callers must test the
// result.
KRElementActorNPCInterface* HorseRiderMind(KRElementActorHuman* rider) {
    return dynamic_cast<KRElementActorNPCInterface*>(rider);
}

// The horse's facing flattened the way the map is, as a unit vector.
QLGeoVector2D HorseFacing(const KRSprite& sprite) {
    QLGeoVector2D f(0.0f, 0.0f);
    f.SetSector0to15(static_cast<uint8_t>(sprite.muwDirection & 15), 1.0f);
    f.y *= KRElementActorAnimal::kForeshortening;
    // Scaling y changes the length, so the vector is made unit length again. The zero test avoids
    // normalising a vector without direction.
    if (f.x != 0.0f || f.y != 0.0f) f.Normalize();
    return f;
}

}  // namespace

// The type is compared before the cast, so null and other kinds of element give null.
KRElementActorHorse* KRElementActorHorseOf(KRElement* element) {
    if (element == nullptr || element->mulType != KRelementTypeHorse) return nullptr;
    return dynamic_cast<KRElementActorHorse*>(element);
}

bool KREngine::SerializeElementPointer(QLFile& file, KRElementActorHorse*& horse) {
    return SerializeElementPointerForEngine(file, &horse);
}

bool KREngine::ReadElementPointer(QLRecordReader& reader, KRElementActorHorse*& horse) {
    return ReadElementPointerForEngine(reader, &horse);
}

// --- lifecycle ------------------------------------------------------------------------

KRElementActorHorse::KRElementActorHorse() {
    mulType = kHorseTypeBits;
    mulSpecies = 0;
    mbInPlay = 1;
    const uint16_t outline = QLDrawManager::CreateColor(kHorseOutlineRed, kHorseOutlineGreen, kHorseOutlineBlue);
    muwMinimapColour1 = muwMinimapColour2 = muwMinimapColour3 = outline;
    mpositionParking.mpSector = nullptr;
    // The sprite may be missing at this point, in which case the radius is left alone.
    if (mpSprite != nullptr) mpSprite->mfRadius = mpSprite->mfNominalRadius = kHorseRadius;
    if (KREngine* engine = KREngine::mpEngine) {
        // Every horse enters itself here; GetLeader and the destructor's clean-up rely on finding
        // it in this array.
        engine->marrayHorses.InsertLast(this);
        engine->marrayHorses.SetChanged(true);
    }
}

KRElementActorHorse::~KRElementActorHorse() {
    // Only this horse leaves: the others stay listed for the AI and the scripts.
    if (KREngine* engine = KREngine::mpEngine) {
        // Walks backwards so that a deletion does not shift entries still to be looked at.
        for (int i = engine->marrayHorses.Count() - 1; i >= 0; --i)
            if (engine->marrayHorses[i] == this) engine->marrayHorses.Delete(i);
        engine->marrayHorses.SetChanged(true);
        // Leaders still pointing at this horse are cleared, or GetLeader and the follower walks
        // would read a freed horse.
        for (KRElementActorHorse* other : engine->marrayHorses)
            if (other->mpFollower == this) other->mpFollower = nullptr;
    }
}

void KRElementActorHorse::RegisterCreator() { KRElementFactory::Register(kHorseKind, CreateHorse); }

// Attaching an object ties the horse up. Passing null only drops the object and leaves mbTiedUp as
// it is.
void KRElementActorHorse::AttachObject(KRElementObject* object) {
    mpAttachedObject = object;
    if (object != nullptr) mbTiedUp = 1;
}

// Works both ways: a horse outside any parking, or in a level without an attendant, is untied.
void KRElementActorHorse::TieUpIffInParkingArea() {
    const KRParkingAttendant* attendant = KRParkingAttendant::mpInstance;
    KRposition position;
    mpSprite->GetPosition(position);
    mbTiedUp = attendant != nullptr && attendant->GetPossibleHorseParking(position) != nullptr ? 1 : 0;
}

// Makes the horse's present position its parking place if the attendant finds a parking there.
// Otherwise an earlier parking place is kept.
void KRElementActorHorse::InitParking() {
    const KRParkingAttendant* attendant = KRParkingAttendant::mpInstance;
    KRposition position;
    mpSprite->GetPosition(position);
    if (attendant != nullptr && attendant->GetPossibleHorseParking(position) != nullptr) {
        mbHasParking = 1;
        mpositionParking = position;
    }
    // A ridden horse never starts tied. Without a rider, either a parking place or an attached
    // object is enough: a horse with an object but no parking is tied, one with neither is free.
    mbTiedUp = mpRider == nullptr && (mbHasParking != 0 || mpAttachedObject != nullptr) ? 1 : 0;
}

// Setting the will also cuts the follower link, and SetFollower then takes no new one. Clearing it
// does not bring the old follower back.
void KRElementActorHorse::SetUltimateWill(bool will) {
    mbUltimateWill = will ? 1 : 0;
    if (will) mpFollower = nullptr;
}

// The link is stored only in the leader, so the whole array is searched. The result is null for a
// horse at the head of a line or on its own.
KRElementActorHorse* KRElementActorHorse::GetLeader() const {
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr) return nullptr;
    for (KRElementActorHorse* other : engine->marrayHorses)
        if (other->mpFollower == this) return other;
    return nullptr;
}

// Cuts this horse's link if its line runs in a circle; the caller passes the number of horses as a
// bound.
void KRElementActorHorse::RefuseFollowerCircle(int horses) {
    int steps = 0;
    for (const KRElementActorHorse* h = mpFollower; h != nullptr; h = h->mpFollower) {
        // The step count catches circles that do not come back to this horse. For A to B to C to B
        // with 3 horses, a walk from A never meets A, but the fourth step exceeds 3 and A's link
        // is cut.
        if (h == this || ++steps > horses) {
            mpFollower = nullptr;
            return;
        }
    }
}

// Releases the old follower first, even if the new one is then refused: it is untied, stopped and
// loses its queued moves, so that it no longer trails this horse.
void KRElementActorHorse::SetFollower(KRElementActorHorse* follower) {
    if (KRElementActorHorse* old = mpFollower) {
        old->mbTiedUp = 0;
        old->Stop(8, false);
        if (KRSequenceManager* manager = KRSequenceManager::Of(*old)) manager->CancelNotYetLaunchedMoveCommands(old);
    }
    if (mbUltimateWill) return;
    // A line of followers never closes on itself.
    for (const KRElementActorHorse* h = follower; h != nullptr; h = h->mpFollower) {
        if (h == this) {
            mpFollower = nullptr;
            return;
        }
    }
    mpFollower = follower;
    // The new follower stands tied until its leader moves; Translate unties it then.
    if (follower != nullptr) follower->mbTiedUp = 1;
}

// --- the tick -------------------------------------------------------------------------

bool KRElementActorHorse::Hourglass() {
    // Worked out afresh each tick, ahead of the animal's tick. It takes a horse without rider or
    // claim that has an attached object and a parking place but is not tied.
    mbStrolling = mpRider == nullptr && !IsClaimed() && mpAttachedObject != nullptr && mbHasParking && !mbTiedUp;
    // While the AI is frozen a horse under an NPC stops with its rider. One ridden by a playable
    // character, or by nobody, carries on.
    if (HorseRiderIsNPC(mpRider) && KRElementActorNPCInterface::IsAIFrozen()) return true;
    KRElementActorAnimal::Hourglass();
    // A knotted object under a rider brings him down, and the rest of the tick is dropped.
    if (mpRider != nullptr && mpAttachedObject != nullptr) {
        const KRElementObjectInterface* object = KRElementObjectInterfaceOf(mpAttachedObject);
        if (object != nullptr && object->IsKnotted()) {
            ThrowRiderOff();
            return true;
        }
    }
    const uint32_t tick = mpUniversalFrameCounter != nullptr ? *mpUniversalFrameCounter : 0;
    // Runs once in 16 ticks, shifted by the register number so that horses do not all do it at
    // once. Number 5 gets ticks 12, 28, 44. The unsigned difference wraps harmlessly while the
    // tick is still smaller than the number.
    if (mbInPlay && ((tick - muwRegisterNumber) & 15u) == 7u) The16thFrame(0);
    TestSnake();
    return true;
}

void KRElementActorHorse::ThrowRiderOff() {
    // The object is ordered against the horse's sprite and set falling while the link to it still
    // exists.
    if (KRElement* object = KRElementOf(mpAttachedObject)) {
        object->mpSprite->ComputeDisplayOrder(mpSprite, true);
        if (KRElementObjectInterface* its = KRElementObjectInterfaceOf(mpAttachedObject))
            its->SetObjectAnimation(kHorseObjectFalling);
    }
    // The rider is kept in a local and both links are cleared before he is hit, so GotHit already
    // finds the horse free.
    KRElementActorHuman* rider = mpRider;
    mpAttachedObject = nullptr;
    mpRider = nullptr;
    if (rider != nullptr) rider->GotHit(0, nullptr, true);
}

void KRElementActorHorse::TestSnake() {
    // After a fright at 100, the next 99 calls end here; the hundredth brings the count to 0 and
    // looks for the snake again.
    if (muwFleeCooldown != 0) {
        --muwFleeCooldown;
        if (muwFleeCooldown != 0) return;
    }
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr || engine->mpTobin == nullptr) return;
    const KRElementActorPCInterface* tobin = KRElementActorPCInterfaceOf(engine->mpTobin);
    const KRElement* snake = tobin != nullptr ? tobin->GetSkillObject(KRskillItemSnake) : nullptr;
    // A snake that is out of play or in posture 14 frightens nobody.
    if (snake == nullptr || !snake->mbInPlay || snake->mpSprite->mulPosture == kHorseSnakeAway) return;
    const QLGeoVector3D& s = snake->mpSprite->mPosition3D;
    const QLGeoVector3D& h = mpSprite->mPosition3D;
    const QLGeoVector2D v(s.x - h.x, s.y - h.y);
    // Height is left out, and a norm of exactly 100 is already too far.
    if (v.MaxNorm() >= kHorseSnakeReach) return;
    QLGeoVector2D facing(0.0f, 0.0f);
    facing.SetSector0to15(static_cast<uint8_t>(mpSprite->muwDirection & 15), 1.0f);
    // A negative product means the snake is behind the horse and goes unnoticed. Exactly to the
    // side gives 0 and still counts as seen.
    if (v.x * facing.x + v.y * facing.y < 0.0f) return;
    // The danger point and the cooldown are in place before Flee is called.
    mpointDanger = QLGeoPoint2D(s.x, s.y);
    muwFleeCooldown = kHorseSnakeCooldown;
    Flee(false);
}

// --- commands -------------------------------------------------------------------------

void KRElementActorHorse::Translate(KRSequenceElement* element, KRcommand argument) {
    // KRcommandTranslateOwn means the element's own command; any other argument replaces it.
    const uint32_t command =
        argument == KRcommandTranslateOwn ? static_cast<uint32_t>(element->meCommand) : static_cast<uint32_t>(argument);
    if (command == KRcommandHorseCatch || command == KRcommandHorseRears) {
        // A horse already playing the rearing animation is not made to start over: the element is
        // reported done without a new order.
        if (command == KRcommandHorseRears && mpSprite->mulAnimation == kHorseAnimationThrow) {
            element->SetState(KRsequenceStateDone, 1);
            return;
        }
        auto* order = new KROrder;
        // Rearing plays animation 130 and catching 131, each as a single order at the end of the
        // element.
        order->meKind = command == KRcommandHorseRears ? kHorseAnimationThrow : 131;
        element->InsertOrderAsLast(order);
        return;
    }
    if (command == KRcommandMove) {
        // The rider's own action is stopped before the horse sets off.
        if (mpRider != nullptr) mpRider->Stop(8, true);
        if (KRElementActorHorse* follower = mpFollower) {
            // SetFollower left this horse tied, so it is freed before it is sent on.
            follower->mbTiedUp = 0;
            follower->Stop(8, false);
            KRSequenceManager* manager = KRSequenceManager::Of(*follower);
            if (manager != nullptr) {
                // Moves still queued from the leader's earlier step are dropped, or the follower
                // would carry them out besides the new seek.
                manager->CancelNotYetLaunchedMoveCommands(follower);
                auto* seek = new KRSequenceElement;
                // The follower seeks this horse, keeping 50 units off and using the animation of
                // the leader's move, so both go at the same gait. With no manager it is only
                // untied and stopped.
                seek->AsSeekSequence(1, KRcommandSeek, follower, this, element->meAnimation,
                                     kHorseFollowDistance);
                manager->LaunchSequenceElement(seek);
            }
        }
    }
    // A move goes on to the animal's code as well, which receives the original argument, not the
    // resolved command.
    KRElementActorAnimal::Translate(element, argument);
}

void KRElementActorHorse::GetTransitionFlags(KRSequenceElement* element, uint16_t& action, uint16_t& posture,
                                             uint16_t& final) {
    const uint32_t command = element->meCommand;
    // Catching and rearing need no transition, so the caller's three values are left as they came.
    if (command == KRcommandHorseCatch || command == KRcommandHorseRears) return;
    KRElementActorAnimal::GetTransitionFlags(element, action, posture, final);
}

KRpriority KRElementActorHorse::DeterminePriority(KRSequenceElement* element) {
    const uint32_t command = element->meCommand;
    if (command == KRcommandHorseCatch) return 5;
    if (command == KRcommandHorseRears) return 0;
    return KRElementActorAnimal::DeterminePriority(element);
}

void KRElementActorHorse::SendCondolationCard(KRSequenceElement* element) {
    // Noted before the animal's version runs, since that may change mpRunningElement.
    KRSequenceElement* running = mpRunningElement;
    KRElementActorAnimal::SendCondolationCard(element);
    if (!HorseRiderIsNPC(mpRider)) return;
    KRElementActorNPCInterface* mind = HorseRiderMind(mpRider);
    if (mind == nullptr) return;
    // Sent whenever the horse was rearing, whichever element the card is about.
    if (running != nullptr && running->meCommand == KRcommandHorseRears) mind->ReceiveStimulus(6);
    // The rider's mind hears of a move only if it was the running one: stimulus 4 when it was
    // done, 5 when it ended in another state. Cards for queued elements tell it nothing.
    if (element != nullptr && element == running) {
        const uint32_t command = element->meCommand;
        if (IsBetween(command, KRcommandFirstMove, KRcommandMovePathIn))
            mind->ReceiveStimulus(element->meState == KRsequenceStateDone ? 4 : 5);
    }
}

// --- repulsion ------------------------------------------------------------------------

void KRElementActorHorse::GetRepulsiveObjects(QLList<KRRepulsivePoint*>& points, QLList<KRRepulsiveLine*>& /*lines*/,
                                              KRPositionInterface* asker) {
    // The points handed out are this horse's own members, placed anew on each call. An asker must
    // use them before the next one asks, and must not delete them.
    const QLGeoVector2D f = HorseFacing(*mpSprite);
    const QLGeoVector2D n = f.GetNormal(true);
    const QLGeoPoint2D here = GetMapPoint();
    const QLGeoPoint2D front = here + f * 28.0f;
    const QLGeoPoint2D rear = here - f * 20.0f;
    // The body reaches 28 ahead and 20 behind, so its middle lies 4 ahead of the map point. At
    // (100, 100) facing (1, 0), front is x 128, rear 80 and middle 104.
    const QLGeoPoint2D middle((front.x + rear.x) * 0.5f, (front.y + rear.y) * 0.5f);
    auto place = [](KRRepulsivePoint& point, const QLGeoPoint2D& at) {
        point.x = at.x;
        point.y = at.y;
    };
    // An asker in posture 2 gets two smaller points, one near each end of the body, in place of
    // the pair at the middle.
    if (asker != nullptr && asker->mulPosture == 2) {
        place(mrepulsivePoint, here + f * 19.5f);
        place(mrepulsivePointRear, here - f * 17.0f);
        for (KRRepulsivePoint* point : {&mrepulsivePoint, &mrepulsivePointRear}) {
            point->mulType |= kPointEverywhere;
            point->SetForce(4.0f, 20.0f);
            points.InsertLast(point);
        }
        return;
    }
    // For the others both points share the middle, the first with the lesser force values and the
    // second with the greater.
    place(mrepulsivePointRear, middle);
    mrepulsivePointRear.mulType |= kPointEverywhere;
    mrepulsivePointRear.SetForce(8.0f, 10.0f);
    points.InsertLast(&mrepulsivePointRear);
    place(mrepulsivePoint, middle);
    // For the horse itself the wider point acts only within a field given by two vectors from the
    // middle. With the figures above they run 24 forward and 24 back, both shifted 8 against the
    // normal n. For other askers it acts everywhere.
    if (asker == mpSprite) {
        mrepulsivePoint.SetActionField((front - n * 8.0f) - middle, (rear - n * 8.0f) - middle);
    } else {
        mrepulsivePoint.mulType |= kPointEverywhere;
    }
    mrepulsivePoint.SetForce(17.0f, 25.0f);
    points.InsertLast(&mrepulsivePoint);
}

// --- records --------------------------------------------------------------------------

int KRElementActorHorse::LoadStateFromFile(QLRecordReader& record) {
    // The animal's record already ends with the ignored word, the surfaces
    // and the new home.
    return KRElementActorAnimal::LoadStateFromFile(record);
}

bool KRElementActorHorse::Serialize(QLFile& file) {
    const int32_t version = file.mlVersion;
    KRFastFindGrid* grid = GetGrid();
    // Everything is read into locals first and copied over only once the marker has been found, so
    // a short or shifted record leaves the horse's fields as they were.
    if (file.mbRead) {
        const std::string name = "horse " + std::to_string(mulCreationID);
        QLRecordReader r(file, name);
        // The user input flag starts at 1, which is what a horse gets from versions that lack the
        // byte.
        uint8_t tied = 0, will = 0, forbidden = 0, hasParking = 0, strolling = 0, userInput = 1;
        float px = 0.0f, py = 0.0f;
        uint32_t ignoredSector = 0;
        uint16_t level = 0, filler = 0, cooldown = 0;
        KRElement* awaited = nullptr;
        // Same order and widths as the writing branch below. The sector word and the filler are
        // read only to stay in step.
        if (!(r.Read(tied) && r.Read(will) && r.Read(forbidden) && r.Read(hasParking) && r.Read(strolling) &&
              r.Read(px) && r.Read(py) && r.Read(ignoredSector) && r.Read(level) && r.Read(filler)))
            return false;
        if (HasUserInputByte(version) && !r.Read(userInput)) return false;
        // Versions without an awaited rider hold four unused bytes at this place; they are skipped
        // and the pointer stays null.
        if (HasAwaitedRider(version)) {
            if (!KREngine::ReadElementPointer(r, awaited)) return false;
        } else if (!r.Skip(4)) {
            return false;
        }
        if (!r.Read(cooldown)) return false;
        KRSector* sector = nullptr;
        if (grid != nullptr) {
            // The grid reads from the file by itself, so a new reader is opened afterwards for the
            // links.
            if (!grid->SerializeSectorPointer(file, &sector)) return false;
        } else {
            // Without a grid the sector number still has to be consumed, or every later field
            // would shift by two bytes. The parking sector then stays null.
            QLRecordReader s(file, name);
            uint16_t number = 0;
            if (!s.Read(number)) return false;
        }
        QLRecordReader links(file, name);
        KRElementActorHuman* rider = nullptr;
        KRElementObject* object = nullptr;
        KRElementActorHuman* claim = nullptr;
        KRElementActorHorse* follower = nullptr;
        uint16_t marker = 0;
        if (!(KREngine::ReadElementPointer(links, rider) && KREngine::ReadElementPointer(links, object) &&
              KREngine::ReadElementPointer(links, claim) && KREngine::ReadElementPointer(links, follower) &&
              links.Read(marker)))
            return false;
        // A wrong marker means the fields before it were read out of step.
        if (marker != kRecordMarker) return links.Fail("Read error: File has shifted.");
        mbTiedUp = tied;
        mbUltimateWill = will;
        mbForbiddenForAI = forbidden;
        mbHasParking = hasParking;
        mbStrolling = strolling;
        mpositionParking.mfX = px;
        mpositionParking.mfY = py;
        mpositionParking.mpSector = sector;
        mpositionParking.muwLevel = level;
        mbUserInputPossible = userInput;
        mpAwaitedRider = awaited;
        muwFleeCooldown = cooldown;
        mpRider = rider;
        mpAttachedObject = object;
        mpClaimedBy = claim;
        // A horse never follows itself.
        mpFollower = follower == this ? nullptr : follower;
    } else {
        uint32_t sectorWord = 0;  // the grid reference below carries the sector
        uint16_t filler = 0, marker = kRecordMarker;
        // Any field added or moved here needs the same change in the reading branch, together with
        // a version test like the ones below.
        if (QLSerializeField(file, mbTiedUp) < 0 || QLSerializeField(file, mbUltimateWill) < 0 ||
            QLSerializeField(file, mbForbiddenForAI) < 0 || QLSerializeField(file, mbHasParking) < 0 ||
            QLSerializeField(file, mbStrolling) < 0 || QLSerializeField(file, mpositionParking.mfX) < 0 ||
            QLSerializeField(file, mpositionParking.mfY) < 0 || QLSerializeField(file, sectorWord) < 0 ||
            QLSerializeField(file, mpositionParking.muwLevel) < 0 || QLSerializeField(file, filler) < 0)
            return file.ReportFailure(kHorseSource, __LINE__);
        if (HasUserInputByte(version) && QLSerializeField(file, mbUserInputPossible) < 0)
            return file.ReportFailure(kHorseSource, __LINE__);
        // Versions without the awaited rider get a zero word, which the reader skips.
        if (HasAwaitedRider(version)) {
            if (!KREngine::SerializeElementPointer(file, mpAwaitedRider)) return false;
        } else if (uint32_t none = 0; QLSerializeField(file, none) < 0) {
            return file.ReportFailure(kHorseSource, __LINE__);
        }
        if (QLSerializeField(file, muwFleeCooldown) < 0) return file.ReportFailure(kHorseSource, __LINE__);
        if (grid != nullptr) {
            // The grid is given a local copy, so the horse's own sector pointer cannot be changed
            // by saving.
            KRSector* sector = mpositionParking.mpSector;
            if (!grid->SerializeSectorPointer(file, &sector)) return false;
        } else if (uint16_t none = kHorseNoSector; QLSerializeField(file, none) < 0) {
            return file.ReportFailure(kHorseSource, __LINE__);
        }
        if (!(KREngine::SerializeElementPointer(file, mpRider) &&
              KREngine::SerializeElementPointer(file, mpAttachedObject) &&
              KREngine::SerializeElementPointer(file, mpClaimedBy) &&
              KREngine::SerializeElementPointer(file, mpFollower)))
            return false;
        // Closes the horse's own part; the reader checks it before accepting anything.
        if (QLSerializeField(file, marker) < 0) return file.ReportFailure(kHorseSource, __LINE__);
    }
    // The animal's part follows the horse's in both directions, and its result decides the
    // outcome.
    return KRElementActorAnimal::Serialize(file);
}

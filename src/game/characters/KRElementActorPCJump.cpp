// The leap from a height into a horse's saddle: the flight computed once
// at take-off as points, flown a segment at a time while the animation
// steps through its rising and falling frames, the horse told to catch
// the rider, and the landing in the saddle. Also the order that has
// another horse follow the ridden one.
#include <cmath>

#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/actors/KRactionState.h"
#include "game/actors/KRexecuteResult.h"
#include "game/characters/KRElementActorPC.h"
#include "game/sprite/KRSprite.h"

namespace {

// One gravity step of the flight, and the rise per tick of the velocity
// formula before its factor.
constexpr float kJumpGravityStep = 16.02f;
// Half of kJumpGravityStep. This ratio lets the climb of the velocity formula and the fall in
// ComputeTrajectoryHorseJump cancel out, so change the two constants together.
constexpr float kJumpRiseStep = 8.01f;
// Ticks of each flight point; the most points a flight has.
constexpr uint16_t kJumpPointTicks = 4;
// Bounds the loop of ComputeTrajectoryHorseJump. A flight cut off here ends without the landing
// point, and JumpNextSegment then sets the rider down when its points run out.
constexpr int kJumpMostPoints = 50;
// The saddle lies this high above the horse's ground point.
constexpr float kJumpSaddleHeight = 30.0f;
// Ticks the landing counts down.
constexpr uint16_t kJumpLandingCountdown = 6;

// Null comes back for a null order, for an order without a target and for a target that is no
// horse, so callers need a single test.
KRElementActorHorse* JumpHorseOf(const KROrder* order) {
    return order != nullptr ? dynamic_cast<KRElementActorHorse*>(order->mpTarget) : nullptr;
}

}  // namespace

// --- the flight ------------------------------------------------------------------------

QLGeoVector3D KRElementActorPC::ComputeInitialHorseJumpVelocity(const QLGeoVector3D& d, float height,
                                                                 float gravityFactor) {
    // With a factor of 1 this is 8.01, and the terms summed below are 32.04, 64.08, 96.12 and so
    // on.
    const float s = gravityFactor * kJumpRiseStep;
    uint32_t n = 0;
    if (height > 0.0f && s > 0.0f) {
        float sum = 0.0f;
        // Finds the fewest rising steps whose summed climb reaches the height, then doubles them
        // for the way down. A height of 90 takes 32.04 + 64.08 = 96.12, so n is 2 and becomes 4. A
        // height or factor of zero or less leaves n at 0.
        do {
            ++n;
            sum += 4.0f * s * static_cast<float>(n);
        } while (sum < height);
        n *= 2;
    }
    // The flight is planned as n + 1 segments, and a segment covers twice the velocity. With n = 4
    // the share is 0.1, and five segments of 0.2 give the whole distance. The added rise of 32.04
    // is used up by gravity over the same five segments, so z comes out at d.z.
    const float share = 0.5f / static_cast<float>(n + 1);
    return QLGeoVector3D(d.x * share, d.y * share, d.z * share + s * static_cast<float>(n));
}

void KRElementActorPC::ComputeTrajectoryHorseJump(QLList<KRpointTrajectory*>* list, const QLGeoPoint3D& start,
                                                  const QLGeoPoint3D& landing, const QLGeoVector3D& velocity) {
    if (list == nullptr) return;
    // The list holds plain pointers to points made with new below, so points of an earlier flight
    // are deleted here before the list is emptied.
    for (KRpointTrajectory* point : *list) delete point;
    list->Destroy();
    QLGeoPoint3D c = start;
    QLGeoVector3D v = velocity;
    // Goes on while the next velocity still climbs or the last point has not sunk below height
    // zero. A landing below zero may therefore not be reached, and the list then ends without it.
    while (v.z - kJumpGravityStep > 0.0f || c.z >= 0.0f) {
        const QLGeoPoint3D next(c.x + 2.0f * v.x, c.y + 2.0f * v.y, c.z + 2.0f * v.z);
        auto* point = new KRpointTrajectory{next, kJumpPointTicks};
        list->InsertLast(point);
        // The first point at or under the landing height is moved onto the landing itself, so the
        // last segment takes up whatever distance is left. The test does not ask whether the
        // flight is falling: if even the first point is no higher than the landing, the flight is
        // that one straight segment.
        if (next.z <= landing.z) {
            point->mPoint = landing;
            return;
        }
        c = next;
        v.z -= kJumpGravityStep;
        if (list->Count() >= kJumpMostPoints) return;
    }
}

void KRElementActorPC::TellHorseToCatch(KRElement* horse) {
    KRSequenceManager* manager = KRSequenceManager::Of(*this);
    // Tested before anything is allocated, so without a horse or a manager no element is left
    // over.
    if (horse == nullptr || manager == nullptr) return;
    auto* element = new KRSequenceElement;
    element->AsQuickSequence(1, KRcommandHorseCatch, horse, 0, false,
                             KRSequenceElement::kNoAnimation, false);
    manager->LaunchSequenceElement(element);
}

void KRElementActorPC::PlaceOnHorse(KRElementActorHorse* horse) {
    if (horse == nullptr) return;
    KRSprite& sprite = *mpSprite;
    const KRSprite& mount = *horse->mpSprite;
    // Both directions are set so that no turn is left to play. The row is chosen again afterwards
    // because the facing has changed.
    sprite.muwDirection = sprite.muwDesiredDirection = static_cast<uint16_t>(mount.muwDirection & 15);
    if (sprite.mulAnimation != KRSprite::kNoAnimation) sprite.SetRowOfAnimation(sprite.mulAnimation);
    sprite.muwLevel = mount.muwLevel;
    sprite.mpSector = mount.mpSector;
    sprite.SetObstacle(mount.mpSightObstacle);
    // The rider takes the horse's own position, without the saddle height the flight was aimed at.
    // The 3D position is marked as the valid one before ComputePositionAll works out the others
    // from it.
    sprite.mPosition3D = mount.mPosition3D;
    sprite.mulPositionValidity = KRPositionInterface::kValid3D;
    sprite.ComputePositionAll();
    DrawOnHorse(horse);
}

int32_t KRElementActorPC::PerformHorseJump(KROrder* order, uint32_t animation) {
    KRSprite& sprite = *mpSprite;
    KRElementActorHorse* horse = JumpHorseOf(order);

    // 1. The next segment of the flight.
    if (muwJumpSegmentTicks == 0 && mubJumpPhase != 0) JumpNextSegment(horse);

    // 2. Where it stood.
    sprite.mPreviousPosition3D = sprite.mPosition3D;
    // Stored after step 1, so when JumpNextSegment has just put the rider on the horse, the
    // previous position is already the one on the horse.
    sprite.mPreviousPositionMap = sprite.mPositionMap;

    // 3. By phase.
    switch (mubJumpPhase) {
        // The phase is read after step 1, because JumpNextSegment may have moved it to 3. Phase 0
        // lasts until the take-off frame, 1 until the apex, 2 until the landing, and 3 plays the
        // animation out.
        case 0: return JumpTakeOff(order, animation, horse);
        case 1: return JumpRising(horse);
        case 2: return JumpFalling(horse);
        default:
            --muwJumpStepCountdown;
            return sprite.PerformAction(order, animation, KRframeProgressionLoop, false);
    }
}

void KRElementActorPC::JumpStepFrames(int times) {
    for (int i = 0; i < times; ++i) mpSprite->IncrementFrame(KRframeProgressionOnePerCall);
}

// Common end of the normal fall and of a flight that ran out of points. Points still in the list
// are dropped before the rider is placed.
void KRElementActorPC::JumpLands(KRElementActorHorse* horse) {
    mubJumpPhase = 3;
    muwJumpStepCountdown = kJumpLandingCountdown;
    DeleteTrajectory();
    PlaceOnHorse(horse);
}

// 4. The move by one tick's velocity.
int32_t KRElementActorPC::JumpMove() {
    KRSprite& sprite = *mpSprite;
    // The increment was set by JumpNextSegment and stays the same for the whole segment, so the
    // steps of a segment are equal.
    sprite.mPosition3D = sprite.mPosition3D + sprite.mIncrement3D;
    sprite.mulPositionValidity = KRPositionInterface::kValid3D;
    if (sprite.mulAnimation != KRSprite::kNoAnimation) sprite.SetRowOfAnimation(sprite.mulAnimation);
    sprite.ComputePositionAll();
    sprite.ComputeDisplayOrder(nullptr, false);
    return KRexecuteResultRunning;
}

void KRElementActorPC::JumpNextSegment(KRElementActorHorse* horse) {
    KRSprite& sprite = *mpSprite;
    if (!mlistJumpTrajectory.IsEmpty()) {
        KRpointTrajectory* point = mlistJumpTrajectory[0];
        // The entry leaves the list first while the pointer is kept. The point belongs to this
        // method from here on and is deleted once its values are read.
        mlistJumpTrajectory.DeleteFirst();
        const uint16_t ticks = point->muwTicks;
        // A point of 4 ticks is flown for 3, though the velocity is a quarter of the distance. The
        // quarter left over is not lost: the next velocity is measured from where the sprite
        // really is, not from the point it was heading for.
        muwJumpSegmentTicks = static_cast<uint16_t>(ticks != 0 ? ticks - 1 : 0);
        QLGeoVector3D velocity(0.0f, 0.0f, 0.0f);
        if (ticks != 0) {
            const float f = 1.0f / static_cast<float>(ticks);
            velocity = QLGeoVector3D((point->mPoint.x - sprite.mPosition3D.x) * f,
                                     (point->mPoint.y - sprite.mPosition3D.y) * f,
                                     (point->mPoint.z - sprite.mPosition3D.z) * f);
        }
        delete point;
        sprite.mIncrement3D = velocity;
        // This also catches a one-point flight, whose 3 ticks end while 1 of its 4 rising ticks is
        // left. In phase 3 there is nothing to do. In phase 2 with 1 tick left, JumpFalling lands
        // on this same tick and has already called the horse, so landing here would call it twice.
        sprite.mulIncrementValidity = KRPositionInterface::kIncrement3D;
    } else if (mubJumpPhase != 3 && !(mubJumpPhase == 2 && muwJumpTicksAfterApex == 1)) {
        // The points ran out before the falling ticks: land now.
        sprite.mIncrement3D = QLGeoVector3D(0.0f, 0.0f, 0.0f);
        sprite.mulIncrementValidity = KRPositionInterface::kIncrement3D;
        TellHorseToCatch(horse);
        JumpStepFrames(mubJumpPhase == 1 ? 3 : 2);
        JumpLands(horse);
    }
}

// The take-off animation; at its take-off frame the flight to the saddle is planned.
int32_t KRElementActorPC::JumpTakeOff(KROrder* order, uint32_t animation, KRElementActorHorse* horse) {
    KRSprite& sprite = *mpSprite;
    sprite.TurnFast();
    const int32_t result =
        sprite.PerformMotion(order, NextOrderOfElement(), animation, KRmotionMethodWalk,
                             KRframeProgressionLoop, false);
    // Until the action point the phase stays 0, so this method runs again on the next tick and no
    // flight exists yet.
    if (result != KRexecuteResultActionPoint) return result;
    mubJumpPhase = 1;
    const QLGeoVector3D& from = sprite.mPosition3D;
    QLGeoVector3D to = from;
    if (horse != nullptr) to = horse->mpSprite->mPosition3D;
    to.z += kJumpSaddleHeight;
    // The order's vector carries the point that Translate copied from the element, and its z is
    // the wanted top. The height passed on is half of what the top rises above the middle of both
    // ends.
    const float top = order != nullptr ? order->mVector3D.z : to.z;
    const float height = (top - (to.z + from.z) * 0.5f) * 0.5f;
    QLGeoVector3D velocity =
        ComputeInitialHorseJumpVelocity(QLGeoVector3D(to.x - from.x, to.y - from.y, to.z - from.z), height, 1.0f);
    // Flattens the arc. From z 200 to a landing at 130 with a top of 265, the height is 50 and the
    // velocity 25.04, here 5.008. The points then lie at about 210, 188 and 134, and the fourth is
    // the landing.
    velocity.z *= 0.2f;
    ComputeTrajectoryHorseJump(&mlistJumpTrajectory, QLGeoPoint3D(from.x, from.y, from.z),
                               QLGeoPoint3D(to.x, to.y, to.z), velocity);
    muwJumpTicksToApex = 0;
    muwJumpTicksAfterApex = 0;
    if (!mlistJumpTrajectory.IsEmpty()) {
        const KRpointTrajectory* first = mlistJumpTrajectory[0];
        // The first point counts with all 4 ticks and later ones with 3, which gives the ticks
        // really flown plus one for the landing. The four points above give 4 ticks to the apex
        // and 9 after it, against 12 flown. Points level with the first or higher count as rising.
        muwJumpTicksToApex = first->muwTicks;
        for (int i = 1; i < mlistJumpTrajectory.Count(); ++i) {
            const KRpointTrajectory* point = mlistJumpTrajectory[i];
            const uint16_t more = static_cast<uint16_t>(point->muwTicks - 1);
            if (point->mPoint.z >= first->mPoint.z)
                muwJumpTicksToApex = static_cast<uint16_t>(muwJumpTicksToApex + more);
            else
                muwJumpTicksAfterApex = static_cast<uint16_t>(muwJumpTicksAfterApex + more);
        }
    }
    muwJumpStepA = static_cast<uint16_t>(muwJumpTicksToApex / 3);
    muwJumpStepB = static_cast<uint16_t>(muwJumpTicksAfterApex / 3);
    muwJumpStepCountdown = muwJumpStepA;
    return KRexecuteResultActionPoint;
}

int32_t KRElementActorPC::JumpRising(KRElementActorHorse* horse) {
    KRSprite& sprite = *mpSprite;
    sprite.Turn();
    --muwJumpSegmentTicks;
    --muwJumpTicksToApex;
    --muwJumpStepCountdown;
    // The apex tick steps a frame and changes the phase but does not move the rider.
    if (muwJumpTicksToApex == 0) {
        JumpStepFrames(1);
        mubJumpPhase = 2;
        muwJumpStepCountdown = muwJumpStepB;
        return KRexecuteResultRunning;
    }
    // Steps a frame after each third of the rise except the last, whose step belongs to the apex
    // above. With 4 ticks the step is 1: frames at 3 and 2 left, none at 1, then the one at 0.
    if (muwJumpStepCountdown == 0 && muwJumpTicksToApex > muwJumpStepA) {
        if (horse != nullptr) sprite.muwDesiredDirection = static_cast<uint16_t>(horse->mpSprite->muwDirection & 15);
        JumpStepFrames(1);
        muwJumpStepCountdown = muwJumpStepA;
    }
    return JumpMove();
}

int32_t KRElementActorPC::JumpFalling(KRElementActorHorse* horse) {
    mpSprite->Turn();
    --muwJumpSegmentTicks;
    --muwJumpTicksAfterApex;
    --muwJumpStepCountdown;
    // The horse is called one tick before the landing, since the count was just lowered.
    if (muwJumpTicksAfterApex == 1) TellHorseToCatch(horse);
    if (muwJumpTicksAfterApex == 0) {
        JumpStepFrames(1);
        JumpLands(horse);
        return KRexecuteResultRunning;
    }
    // With 9 ticks and a step of 3, frames fall at 6 and 3 left, and the third comes with the
    // landing above.
    if (muwJumpStepCountdown == 0 && muwJumpTicksAfterApex >= muwJumpStepB) {
        JumpStepFrames(1);
        muwJumpStepCountdown = muwJumpStepB;
    }
    return JumpMove();
}

// --- the orders ---------------------------------------------------------------------------

bool KRElementActorPC::CheckJumpOnto(KRSequenceElement* element) {
    // More than a test: success also reserves the horse for this rider. A horse with a rider, or
    // awaiting somebody else, is refused, while asking again for the same rider passes.
    auto* horse = dynamic_cast<KRElementActorHorse*>(element->mpTarget);
    if (horse == nullptr || !horse->IsInPlay() || horse->mpRider != nullptr) return false;
    if (horse->mpAwaitedRider != nullptr && horse->mpAwaitedRider != this) return false;
    horse->mpAwaitedRider = this;
    return true;
}

int32_t KRElementActorPC::ExecuteHorseJump(KROrder* order) {
    KRElementActorHorse* horse = JumpHorseOf(order);
    if (horse == nullptr) return KRexecuteResultFinished;
    // On the first tick the running element is checked again, as the horse may have been taken
    // since the order was made. Phase and segment ticks are reset so that nothing of a broken-off
    // jump carries over.
    if (mbNewOrder != 0) {
        if (mpRunningElement == nullptr || !CheckSequenceElementValidity(mpRunningElement, false))
            return KRexecuteResultFinished;
        muwJumpSegmentTicks = 0;
        mubJumpPhase = 0;
        mpSprite->muwDesiredDirection =
            KRPositionInterface::DirectionOf(horse->mpSprite->mPositionMap - mpSprite->mPositionMap);
    }
    // Renewed on every tick of the jump, so that CheckJumpOnto keeps refusing the horse to others.
    horse->mpAwaitedRider = this;
    const int32_t result = PerformHorseJump(order, 119);
    switch (result) {
        case KRexecuteResultActionPoint:
            SetStates(KRpostureInTheAir, KRactionStateActing);
            return KRexecuteResultActionPoint;
        // Horse and rider are linked to each other here and not at the landing, so until the
        // animation has ended mpHorse is not yet set by the jump.
        case KRexecuteResultFinished:
            mpHorse = horse;
            horse->mpRider = this;
            DrawOnHorse(horse);
            meIdleAnimation = 16;
            SetStates(KRpostureRiding, KRactionStateEmptyHanded);
            return KRexecuteResultFinished;
        case KRexecuteResultStarted:
            SetStates(KRpostureStanding, KRactionStateActing);
            return KRexecuteResultStarted;
        default:
            return result;
    }
}

void KRElementActorPC::ExecuteLetHorseFollow(KROrder* order) {
    auto* target = order != nullptr ? dynamic_cast<KRElementActorHorse*>(order->mpTarget) : nullptr;
    KRElementActorHorse* ridden = mpHorse;
    // Without a ridden horse, or when the target is that same horse, nothing changes. The order
    // counts as finished either way.
    if (target == nullptr || ridden == nullptr || !target->IsInPlay() || target == ridden) return;
    if (ridden->mpFollower != nullptr && ridden->mpFollower != target) ridden->mpFollower->Stop(8, false);
    // Two horses must not follow each other, so the target's link back to the ridden horse is cut
    // before the new one is made.
    if (target->mpFollower == ridden) target->mpFollower = nullptr;
    ridden->SetFollower(target);
}


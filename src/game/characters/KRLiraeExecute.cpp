// How Lirae's own orders play, one tick at a time: the whistle, the
// throws of lumina and peanuts, sending her animal and taking it back,
// getting into and out of a barrel, and picking up more doses and
// peanuts. Every other order is the player character's.
#include <cmath>

#include "engine/QLError.h"
#include "game/KRheroRemark.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRProjectileInterface.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRexecuteResult.h"
#include "game/characters/KRLirae.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KRElementObjectInterface.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRSectorLift.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoVector2D.h"
#include "geometry/QLGeoVector3D.h"

namespace {

constexpr uint32_t kLiraeWhistleNoise = 14;
// ExecutePickUp compares a found object's type with this; an object of another type is counted as
// peanuts.
constexpr uint16_t kLiraeLuminaType = 19;
// A lumina's arc: high when near, flat when far (isometric squared length).
constexpr float kLiraeNearThrow = 10000.0f;
// The arc heights and gravities go to ComputeInitialThrowVelocity together. Peanuts have one arc
// for all distances, while lumina chooses between two.
constexpr float kLiraeNearArc = 35.0f;
constexpr float kLiraeFarArc = 20.0f;
constexpr float kLiraeLuminaGravity = 0.5f;
constexpr float kLiraePeanutArc = 10.0f;
constexpr float kLiraePeanutGravity = 0.2f;
// Depth stretch of the isometric view, for a throw's facing.
constexpr float kLiraeFacingStretch = 1.7434468f;

// These two casts let the calls below pass mode and method as plain numbers.
KRframeProgression LiraeMode(uint32_t mode) { return static_cast<KRframeProgression>(mode); }
KRmotionMethod LiraeMethod(uint32_t method) { return static_cast<KRmotionMethod>(method); }

float LiraeIsometricSquared(const QLGeoVector3D& d) {
    const float y = d.y * 1.33f;
    return d.x * d.x + y * y + d.z * d.z;
}

// A projectile copied from the template, at her hand; null (reported)
// without one.
KRProjectileInterface* LiraeProjectileFrom(KRElement* model, const char* what) {
    // Both the model and the engine are needed: the throws insert the finished projectile into the
    // engine's elements without testing the engine again.
    if (model == nullptr || KREngine::mpEngine == nullptr) {
        QLError(false, "game/characters/KRLiraeExecute", __LINE__, "Lirae has no %s to throw.", what);
        return nullptr;
    }
    KRProjectileInterface* projectile = KRProjectileInterface::Make();
    if (projectile == nullptr) return nullptr;
    if (!projectile->CreateFrom(true, *model)) {
        QLError(false, "game/characters/KRLiraeExecute", __LINE__, "Lirae's %s template is no object.", what);
        // A projectile that could not be filled is in no list yet, so it is deleted here. A
        // returned one belongs to the caller until it is inserted among the engine's elements.
        delete projectile->AsElement();
        return nullptr;
    }
    projectile->InitializeAnimation(false);
    return projectile;
}

}  // namespace

// False when no element is running, so a caller that gets true may use mpRunningElement directly.
bool KRLirae::IsRunningElementValid(bool strict) {
    return mpRunningElement != nullptr && CheckSequenceElementValidity(mpRunningElement, strict);
}

int32_t KRLirae::Execute(KROrder* order) {
    // Without an order the idle animation goes through the same switch. An idle number of 1 thus
    // keeps her waiting for the animal, and 99 keeps her hidden in the barrel.
    const uint32_t kind = order != nullptr ? order->meKind : meIdleAnimation;
    KRSprite& sprite = *mpSprite;
    int32_t result = 0;
    switch (kind) {
        case 1:
            result = sprite.PerformAction(order, 1, LiraeMode(0), false);
            // Row 1 is her wait with the animal away, so starting it restores that action state
            // too.
            if (result == KRexecuteResultStarted) SetStates(0, kAnimalAway);
            return result;
        case 39:
        case 183:
            return ExecutePickUp(order, kind);
        case 94:
        case 127:
            result = sprite.PerformAction(order, kind, LiraeMode(0), false);
            // The noise comes at the gesture's action point, not at its start, and from where she
            // stands at that moment. Both the whistle and the call make it.
            if (result == KRexecuteResultActionPoint) {
                KRposition position;
                sprite.GetPosition(position);
                KRElementActorNPCInterface::MakeNoise(kLiraeWhistleNoise, position, sprite.mPosition3D.z, nullptr);
            }
            if (result == KRexecuteResultStarted) {
                // The whistle returns her to the plain state. Order 127 leaves her waiting, and
                // idle number 1 keeps her in that wait once the order is over.
                if (kind == 94) {
                    SetStates(0, 0);
                } else {
                    SetStates(0, kAnimalAway);
                    meIdleAnimation = 1;
                }
            }
            return result;
        case 95:
        case 96:
            return ExecuteThrow(order, kind);
        case 97:
            return ExecuteSendAnimal(order);
        case 98:
            return ExecuteCallAnimal(order);
        case 99:
            result = sprite.PerformAction(order, 99, LiraeMode(12), false);
            // Posture 3 is set again whenever the row starts, so the idle row alone is enough to
            // keep her state that of someone inside.
            if (result == KRexecuteResultStarted) SetStates(3, 0);
            return result;
        case 100:
            return ExecuteLeaveBarrel(order);
        case 238:
            return ExecuteEnterBarrel(order);
        case 239:
            // Death in the barrel has no picture of its own here: number 239 plays row 99, and
            // only the states differ.
            result = sprite.PerformAction(order, 99, LiraeMode(12), false);
            if (result == KRexecuteResultStarted) SetStates(KRpostureDead, 0);
            if (result == KRexecuteResultFinished) {
                // Moves the idle number on from 239, which would otherwise bring this case up
                // again on the next tick without an order.
                meIdleAnimation = 210;
                Kill();
            }
            return result;
        case 271:
            // Number 271 is drawn with row 30 while the animal is with her and with row 81 while
            // it is away.
            result = sprite.PerformAction(order, mbHasAnimal != 0 ? 30 : 81, LiraeMode(12), false);
            if (result == KRexecuteResultStarted) SetStates(KRpostureLying, 0);
            return result;
        default:
            return KRElementActorPC::Execute(order);
    }
}

int32_t KRLirae::ExecutePickUp(KROrder* order, uint32_t kind) {
    // A new order whose item has meanwhile left play ends before any animation. Reach is not
    // tested at this point.
    if (order != nullptr && mbNewOrder != 0 && !IsRunningElementValid(false)) return KRexecuteResultFinished;
    const int32_t result = mpSprite->PerformAction(order, kind, LiraeMode(0), false);
    // Checked again because the item may have gone while she was bending down. For the pick-up
    // commands this check also guarantees a target, which is used below without a test.
    if (result == KRexecuteResultActionPoint && IsRunningElementValid(false)) {
        KRElement* picked = mpRunningElement->mpTarget;
        if (KRElementObjectInterface* object = KRElementObjectInterfaceOf(picked)) {
            if (object->GetObjectType() == kLiraeLuminaType)
                muwLuminaDoses = static_cast<uint16_t>(muwLuminaDoses + object->GetQuantity());
            else
                muwPeanuts = static_cast<uint16_t>(muwPeanuts + object->GetQuantity());
        }
        // The item is taken out of play, not deleted. This also makes a later validity check on it
        // fail, so it cannot be collected twice.
        picked->mbInPlay = 0;
    }
    return result;
}

// Aims on the first tick, turns on each tick, and lets go at the action point. The projectile
// comes from ThrowLumina or ThrowPeanuts, which test the stock themselves.
int32_t KRLirae::ExecuteThrow(KROrder* order, uint32_t kind) {
    KRSprite& sprite = *mpSprite;
    if (order != nullptr && mbNewOrder != 0) {
        if (!IsRunningElementValid(true)) return KRexecuteResultFinished;
        const QLGeoVector3D& from = sprite.mPosition3D;
        const QLGeoVector3D& aim = mpRunningElement->mPoint3D;
        // The depth stretch corrects the facing for the view: an aim 100 across and 100 down
        // becomes 100 by 174.3, about 60 degrees instead of 45. It affects her facing only, not
        // the flight.
        sprite.muwDesiredDirection = static_cast<uint16_t>(
            QLGeoVector2D(aim.x - from.x, (aim.y - from.y) * kLiraeFacingStretch).GetSector0to15(1.0f) & 15);
    }
    sprite.Turn();
    const int32_t result = sprite.PerformAction(order, kind, LiraeMode(0), false);
    // Range and stock are not judged again through the validity check; only the running element is
    // needed, because it holds the aim.
    if (result == KRexecuteResultActionPoint && mpRunningElement != nullptr) {
        const QLGeoVector3D& aim = mpRunningElement->mPoint3D;
        const QLGeoPoint3D target(aim.x, aim.y, aim.z);
        if (kind == 95)
            ThrowLumina(target);
        else
            ThrowPeanuts(target);
    }
    if (result == KRexecuteResultStarted) SetStates(0, 0);
    return result;
}

// Spends a dose only once the projectile exists, so a missing or unsuitable template costs
// nothing.
void KRLirae::ThrowLumina(const QLGeoPoint3D& target) {
    if (muwLuminaDoses == 0) return;
    KRProjectileInterface* dose = LiraeProjectileFrom(mpLuminaTemplate, "lumina");
    if (dose == nullptr) return;
    --muwLuminaDoses;
    QLGeoPoint3D start;
    ComputeHandPoint(start);
    const QLGeoVector3D d(target.x - start.x, target.y - start.y, target.z - start.z);
    // The 60 by 60 throw worked out above gets the high arc of 35, and the 70 by 60 throw the flat
    // one of 20.
    const float arc = LiraeIsometricSquared(d) < kLiraeNearThrow ? kLiraeNearArc : kLiraeFarArc;
    dose->ComputeTrajectory(start, dose->ComputeInitialThrowVelocity(d, arc, kLiraeLuminaGravity, nullptr));
    // The launch place is given as her map position, sector and level, while the flight itself
    // starts from her hand.
    dose->SetLaunchPosition(mpSprite->mPositionMap, mpSprite->mpSector, mpSprite->muwLevel);
    KRElement* element = dose->AsElement();
    element->mpSprite->mlDisplayOrderBias = mpSprite->mlDisplayOrderBias;
    // Run once by hand before the element joins the engine's list.
    element->Hourglass();
    KREngine::mpEngine->marrayElements.InsertLast(element);
    // Lumina is made known to the NPCs; a peanut is instead entered in the animal's own list.
    KRElementActorNPCInterface::AddObjectForAllNPC(element);
}

// The flight is computed before the peanut is paid for, so a refused throw leaves the count
// unchanged.
void KRLirae::ThrowPeanuts(const QLGeoPoint3D& target) {
    if (muwPeanuts == 0) return;
    KRProjectileInterface* peanut = LiraeProjectileFrom(mpPeanutTemplate, "peanut");
    if (peanut == nullptr) return;
    KRElement* element = peanut->AsElement();
    element->mpSprite->ResetSpriteFrame(false);
    QLGeoPoint3D start;
    ComputeHandPoint(start);
    const QLGeoVector3D d(target.x - start.x, target.y - start.y, target.z - start.z);
    // Launch place first, then trajectory: the sector tested below is the one the sprite holds
    // after both calls.
    peanut->SetLaunchPosition(mpSprite->mPositionMap, mpSprite->mpSector, mpSprite->muwLevel);
    peanut->ComputeTrajectory(start, peanut->ComputeInitialThrowVelocity(d, kLiraePeanutArc, kLiraePeanutGravity,
                                                                         nullptr));
    // Where it would land decides: no ground, or a lift under way, takes none.
    KRSector* sector = element->mpSprite->mpSector;
    const KRSectorLift* lift = KRSectorLift::Of(sector);
    if (sector == nullptr || (lift != nullptr && (lift->mbGoingUp != 0 || lift->mbGoingDown != 0))) {
        // The peanut is in neither the engine's list nor the animal's at this point, so deleting
        // it leaves no pointer behind in them.
        delete element;
        HeroSpeaking(KRheroRemarkNoWay, 0, kAnyVariant);
        return;
    }
    peanut->SetTrajectoryEnd(target);
    element->mpSprite->mlDisplayOrderBias = mpSprite->mlDisplayOrderBias;
    element->Hourglass();
    --muwPeanuts;
    KREngine::mpEngine->marrayElements.InsertLast(element);
    // Her animal goes for it; without her animal the peanut just lies there.
    if (auto* animal = dynamic_cast<KRElementActorAnimal*>(mpAnimal)) animal->mlistPeanuts.InsertLast(element);
}

int32_t KRLirae::ExecuteSendAnimal(KROrder* order) {
    auto* animal = dynamic_cast<KRElementActorAnimal*>(mpAnimal);
    // Ends a new order at once if there is no animal of the right class or it is already out.
    if (order != nullptr && mbNewOrder != 0 && (animal == nullptr || mbHasAnimal == 0)) return KRexecuteResultFinished;
    KRSprite& sprite = *mpSprite;
    sprite.Turn();
    const int32_t result = sprite.PerformAction(order, 97, LiraeMode(0), false);
    // Clearing mbHasAnimal inside the block keeps it from running a second time for the same
    // animal.
    if (result == KRexecuteResultActionPoint && animal != nullptr && mbHasAnimal != 0) {
        HeroSpeaking(KRheroRemarkExclaim, 0, kAnyVariant);
        mbHasAnimal = 0;
        animal->mbInPlay = 1;
        KRSprite& its = *animal->mpSprite;
        its.mpSector = sprite.mpSector;
        its.muwLevel = sprite.muwLevel;
        // The order's point is the free place Translate found. The sector and level are copied
        // from her first, so the animal starts on the same ground as she does.
        its.SetPositionMap(order != nullptr ? order->mPoint : sprite.mPositionMap);
        its.ComputePositionAll();
        its.ComputeDisplayOrder(nullptr, false);
        animal->mbFleeing = 0;
    }
    if (result == KRexecuteResultStarted) {
        // The away state begins with the gesture, before the animal is released, so
        // MakeActionTransition already holds back other commands.
        SetStates(0, kAnimalAway);
        meIdleAnimation = 1;
    }
    return result;
}

int32_t KRLirae::ExecuteCallAnimal(KROrder* order) {
    // With the animal already beside her there is nothing to take back, and the order ends without
    // a gesture.
    if (order != nullptr && mbNewOrder != 0 && mbHasAnimal != 0) return KRexecuteResultFinished;
    KRSprite& sprite = *mpSprite;
    sprite.Turn();
    const int32_t result = sprite.PerformAction(order, 98, LiraeMode(0), false);
    if (result == KRexecuteResultStarted) {
        // The animal counts as hers from the start of the gesture, and it leaves play in the same
        // step so that it is not both carried and on the map.
        mbHasAnimal = 1;
        if (mpAnimal != nullptr) mpAnimal->mbInPlay = 0;
        SetStates(0, 0);
        return KRexecuteResultStarted;
    }
    if (result == KRexecuteResultFinished) {
        if (muwConcussion != 0) {
            // Works only because mbHasAnimal was set at the start: with it still 0, her own
            // SetConcussionOfTheBrain would put her back in the waiting state.
            SetConcussionOfTheBrain(0, false);
            muwSavedCurrentAction = 0;
        }
        SetStates(0, 0);
        meIdleAnimation = 0;
    }
    return result;
}

int32_t KRLirae::ExecuteLeaveBarrel(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    int32_t result = 0;
    if (order != nullptr && mbNewOrder != 0) {
        if (!IsRunningElementValid(false)) return KRexecuteResultFinished;
        // The first tick sets up a motion towards the order's goal. Later ticks continue it while
        // the sprite still has a map increment, and play the row in place once it has none.
        result = sprite.PerformMotion(order, nullptr, 100, LiraeMethod(5), LiraeMode(0), false);
    } else if (sprite.mIncrementMap.x != 0.0f || sprite.mIncrementMap.y != 0.0f) {
        result = sprite.PerformMotion(order, nullptr, 100, LiraeMethod(5), LiraeMode(0), false);
    } else {
        result = sprite.PerformAction(order, 100, LiraeMode(0), false);
    }
    // A climb out that ends at once (she already stands where it leads, as
    // when its row carries her no distance) has her out all the same: the
    // order done with her still inside would leave her there for good.
    if (result == KRexecuteResultStarted || (result == KRexecuteResultFinished && mpBarrel != nullptr)) {
        // Clearing the barrel is what lets her enter one again, since entering requires that she
        // has none.
        mpBarrel = nullptr;
        SetStates(0, 0);
    }
    // Entering switched the collision handling off; it comes back only when the climb is complete.
    if (result == KRexecuteResultFinished) sprite.mbAntiCollision = 1;
    return result;
}

int32_t KRLirae::ExecuteEnterBarrel(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    int32_t result = 0;
    if (order != nullptr && mbNewOrder != 0) {
        // Must precede the assignment of mpBarrel below, because entering is valid only while she
        // has no barrel.
        if (!IsRunningElementValid(false)) return KRexecuteResultFinished;
        sprite.mbHasNextGoal = 0;
        // Off for the whole stay, since she has to move onto the spot the barrel itself occupies.
        sprite.mbAntiCollision = 0;
        sprite.mbAvoiding = 0;
        mpBarrel = mpRunningElement->mpTarget;
        if (mpBarrel != nullptr)
            sprite.muwDirection = sprite.muwDesiredDirection = static_cast<uint16_t>(
                (mpBarrel->GetMapPoint() - sprite.mPositionMap).GetSector0to15(1.0f) & 15);
        // Order 238 is drawn with row 99, the row she then idles in. Later ticks choose between
        // motion and action as in ExecuteLeaveBarrel.
        result = sprite.PerformMotion(order, nullptr, 99, LiraeMethod(5), LiraeMode(0), false);
    } else if (sprite.mIncrementMap.x != 0.0f || sprite.mIncrementMap.y != 0.0f) {
        result = sprite.PerformMotion(order, nullptr, 99, LiraeMethod(5), LiraeMode(0), false);
    } else {
        result = sprite.PerformAction(order, 99, LiraeMode(0), false);
    }
    // At the action point she is set exactly on the barrel's map point, wherever the motion had
    // brought her.
    if (result == KRexecuteResultActionPoint) TakeBarrelPlace();
    if (result == KRexecuteResultStarted) SetStates(3, 0);
    return result;
}

// How Pellam's own orders play, one tick at a time: pick-ups, the flask
// and the balloon, the scarecrow set down and taken back, healing and
// waking, the sniper rifle taken, raised, fired and put away, and picking
// a door's lock. Every other order is the player character's.
#include "game/characters/KRPellam.h"

#include <algorithm>
#include <cmath>

#include "engine/QLError.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRProjectileInterface.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRactionState.h"
#include "game/actors/KRexecuteResult.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KREngine.h"
#include "game/level/KRElementObjectInterface.h"
#include "game/spatial/KRDoor.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoVector2D.h"
#include "geometry/QLGeoVector3D.h"

namespace {

// The supplies he picks up, by object type.
enum : uint16_t { kFlaskSupply = 16, kHealSupply = 20, kCartridgeSupply = 22 };
// A set-down scarecrow stands in its resting row.
constexpr uint32_t kObjectResting = 123;
// A heal at the action frame reaches less far than the order's test.
constexpr float kHealReach = 30.0f;
// The most a heal raises life points to, and by how much.
constexpr int16_t kFullLife = 100;
constexpr int16_t kHealAmount = 75;
// A flask's arc: high when near, flat when far (isometric squared length).
constexpr float kNearThrow = 20000.0f;
constexpr float kNearArc = 60.0f;
constexpr float kFarArc = 40.0f;
constexpr float kThrowGravity = 0.5f;
// Depth stretch of the isometric view, for the throw's facing and length.
constexpr float kThrowFacingStretch = 1.7434468f;
// A balloon rises 50 above his height and floats at least at 180.
constexpr float kBalloonRise = 50.0f;
constexpr float kBalloonFloor = 180.0f;
// The noise of the rifle's shot.
constexpr uint32_t kRifleNoise = 1;

KRframeProgression Mode(uint32_t mode) { return static_cast<KRframeProgression>(mode); }


}  // namespace

bool KRPellam::IsRunningElementValid() {
    return mpRunningElement != nullptr && CheckSequenceElementValidity(mpRunningElement, true);
}

int32_t KRPellam::Execute(KROrder* order) {
    const uint32_t kind = order != nullptr ? order->meKind : meIdleAnimation;
    int32_t result = 0;
    switch (kind) {
        case 41:
        case 183:
            return ExecutePickUp(order, kind);
        case 49:
            result = ExecuteThrowFlask(order);
            break;
        case 50:
            result = ExecuteBalloon(order);
            break;
        case 51:
            result = ExecuteSetScarecrowDown(order, kind);
            break;
        case 245:
            return ExecuteSetScarecrowDown(order, kind);
        case 52:
            return ExecuteScarecrowTakeBack(order, 52, KRpostureStanding);
        case 244:
            return ExecuteScarecrowTakeBack(order, 183, KRpostureLying);
        case 53:
        case 111:
            return ExecuteHeal(order, kind);
        case 80:
            result = ExecuteWake(order);
            break;
        case 54:
            result = ExecuteTakeRifle(order);
            break;
        case 56:
            return ExecutePutRifleAway(order);
        case kRifleIdle:
            return ExecuteRaiseRifle(order);
        case 55:
            return ExecuteRifleShot(order);
        case 57:
            return ExecuteUnlock(order);
        case 134:
            return ExecuteDead(order);
        default:
            return KRElementActorPC::Execute(order);
    }
    // Unless its row says otherwise, an order starts standing, hands free.
    if (result == KRexecuteResultStarted) SetStates(KRpostureStanding, KRactionStateEmptyHanded);
    return result;
}

// 49: the flask leaves at the action frame toward the element's 3D point.
int32_t KRPellam::ExecuteThrowFlask(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    if (order != nullptr && mbNewOrder != 0) {
        if (!IsRunningElementValid()) return KRexecuteResultFinished;
        const QLGeoVector3D& from = sprite.mPosition3D;
        const QLGeoVector3D& aim = mpRunningElement->mPoint3D;
        sprite.muwDesiredDirection = KRPositionInterface::DirectionOf(
            QLGeoVector2D(aim.x - from.x, (aim.y - from.y) * kThrowFacingStretch));
    }
    sprite.Turn();
    const int32_t result = sprite.PerformAction(order, 49, Mode(0), false);
    if (result == KRexecuteResultActionPoint && mpRunningElement != nullptr) {
        const QLGeoVector3D& aim = mpRunningElement->mPoint3D;
        ThrowFlask(QLGeoPoint3D(aim.x, aim.y, aim.z));
    }
    return result;
}

int32_t KRPellam::ExecuteBalloon(KROrder* order) {
    if (order != nullptr && mbNewOrder != 0 && !IsRunningElementValid()) return KRexecuteResultFinished;
    const int32_t result = mpSprite->PerformAction(order, 50, Mode(0), false);
    if (result == KRexecuteResultActionPoint) LauchBalloon();
    return result;
}

// 51 standing, set down when the animation ends; 245 lying, at the action
// frame, with its own starting states.
int32_t KRPellam::ExecuteSetScarecrowDown(KROrder* order, uint32_t kind) {
    KRSprite& sprite = *mpSprite;
    if (order != nullptr && mbNewOrder != 0) {
        if (!IsRunningElementValid()) return KRexecuteResultFinished;
        sprite.muwDesiredDirection = KRPositionInterface::DirectionOf(order->mPoint - sprite.mPositionMap);
    }
    sprite.Turn();
    if (kind == 51) {
        const int32_t result = sprite.PerformAction(order, 51, Mode(0), false);
        if (result == KRexecuteResultFinished && order != nullptr) PlaceScarecrow(*order, true);
        return result;
    }
    const int32_t result = sprite.PerformAction(order, 183, Mode(0), false);
    if (result == KRexecuteResultStarted) {
        SetStates(KRpostureLying, KRactionStateEmptyHanded);
        return KRexecuteResultStarted;
    }
    // Lying, he lets go of it at the action frame.
    if (result == KRexecuteResultActionPoint && order != nullptr && mbHasScarecrow == 1)
        PlaceScarecrow(*order, false);
    return result;
}

// 80: a sleeper woken at the action frame.
int32_t KRPellam::ExecuteWake(KROrder* order) {
    if (order != nullptr && mbNewOrder != 0 && !IsRunningElementValid()) return KRexecuteResultFinished;
    const int32_t result = mpSprite->PerformAction(order, 80, Mode(0), false);
    if (result == KRexecuteResultActionPoint && order != nullptr && IsRunningElementValid()) {
        if (KRElementActorHuman* sleeper = KRElementActorHuman::AsHuman(order->mpTarget))
            sleeper->SetConcussionOfTheBrain(0, false);
    }
    if (result == KRexecuteResultFinished) SetStates(KRpostureStanding, KRactionStateEmptyHanded);
    return result;
}

int32_t KRPellam::ExecuteTakeRifle(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    sprite.Turn();
    const int32_t result = sprite.PerformAction(order, 54, Mode(0), false);
    if (result == KRexecuteResultFinished) {
        SetStates(KRpostureStanding, KRactionStateAiming);
        meIdleAnimation = kRifleIdle;
        mulWeaponStance = kStanceSniper;
    }
    return result;
}

int32_t KRPellam::ExecutePutRifleAway(KROrder* order) {
    const int32_t result = mpSprite->PerformAction(order, 56, Mode(0), false);
    if (result == KRexecuteResultStarted) {
        SetStates(KRpostureStanding, KRactionStateEmptyHanded);
        mulWeaponStance = kStanceFirearm;
    }
    return result;
}

// The rifle raised: the shot's row held at its aim.
int32_t KRPellam::ExecuteRaiseRifle(KROrder* order) {
    const int32_t result = mpSprite->PerformAction(order, 55, Mode(11), false);
    if (result == KRexecuteResultStarted) SetStates(KRpostureStanding, KRactionStateAiming);
    return result;
}

int32_t KRPellam::ExecuteDead(KROrder* order) {
    const int32_t result = mpSprite->PerformAction(order, 134, Mode(12), false);
    if (result == KRexecuteResultStarted) SetStates(KRpostureDead, KRactionStateEmptyHanded);
    return result;
}

// 41 standing, 183 lying: a supply joins his stocks at the action frame.
int32_t KRPellam::ExecutePickUp(KROrder* order, uint32_t kind) {
    KRSprite& sprite = *mpSprite;
    if (order != nullptr && mbNewOrder != 0 && !IsRunningElementValid()) return KRexecuteResultFinished;
    sprite.Turn();
    const int32_t result = sprite.PerformAction(order, kind, Mode(0), false);
    if (result == KRexecuteResultStarted) {
        SetStates(kind == 183 ? KRpostureLying : KRpostureStanding, KRactionStateEmptyHanded);
        return KRexecuteResultStarted;
    }
    if (result != KRexecuteResultActionPoint || !IsRunningElementValid()) return result;
    KRElement* supply = mpRunningElement->mpTarget;
    const KRElementObjectInterface* object = KRElementObjectInterfaceOf(supply);
    if (object == nullptr) return KRexecuteResultActionPoint;
    int16_t* stock = nullptr;
    switch (object->GetObjectType()) {
        case kFlaskSupply: stock = &mswFlasks; break;
        case kHealSupply: stock = &mswHealCharges; break;
        case kCartridgeSupply: stock = &mswSniperCartridges; break;
        default: return KRexecuteResultActionPoint;
    }
    supply->mbInPlay = 0;
    *stock = static_cast<int16_t>(*stock + object->GetQuantity());
    return KRexecuteResultActionPoint;
}

void KRPellam::PlaceScarecrow(const KROrder& order, bool showResting) {
    // A level without a scarecrow has none to set down.
    if (mpScarecrow == nullptr) return;
    KRElement& scarecrow = *mpScarecrow;
    scarecrow.CopyPositionMapEtc(this, true);
    KRSprite& its = *scarecrow.mpSprite;
    its.SetPositionMap(order.mPoint);
    its.muwDirection = its.muwDesiredDirection = mpSprite->muwDirection;
    its.ComputePositionAll();
    scarecrow.mbInPlay = 1;
    its.ComputeDisplayOrder(nullptr, false);
    if (showResting) {
        if (KRElementObjectInterface* object = KRElementObjectInterfaceOf(&scarecrow))
            object->SetObjectAnimation(kObjectResting);
    }
    mpSprite->SwitchAlternateProfile();
    mbHasScarecrow = 0;
}

// 52 standing, 244 lying: the scarecrow is back on his back at once.
int32_t KRPellam::ExecuteScarecrowTakeBack(KROrder* order, uint32_t animation, uint32_t posture) {
    KRSprite& sprite = *mpSprite;
    if (order != nullptr && mbNewOrder != 0) {
        if (!IsRunningElementValid()) return KRexecuteResultFinished;
        sprite.SwitchAlternateProfile();
        mbHasScarecrow = 1;
        if (mpScarecrow != nullptr) mpScarecrow->mbInPlay = 0;
    }
    sprite.Turn();
    const int32_t result = sprite.PerformAction(order, animation, Mode(0), false);
    if (result == KRexecuteResultStarted) SetStates(posture, KRactionStateEmptyHanded);
    return result;
}

// 53 on himself, 111 on another: at the action frame, a charge for up to
// 75 life points and waking, if the patient is still there.
int32_t KRPellam::ExecuteHeal(KROrder* order, uint32_t kind) {
    KRSprite& sprite = *mpSprite;
    if (order != nullptr && mbNewOrder != 0 && !IsRunningElementValid()) return KRexecuteResultFinished;
    sprite.Turn();
    const int32_t result = sprite.PerformAction(order, kind, Mode(0), false);
    if (result == KRexecuteResultStarted) SetStates(KRpostureStanding, KRactionStateEmptyHanded);
    if (result != KRexecuteResultActionPoint || mpRunningElement == nullptr || mswHealCharges < 0) return result;
    KRElementActorHuman* patient = KRElementActorHuman::AsHuman(mpRunningElement->mpTarget);
    if (patient == nullptr || !patient->IsInPlay() || patient->mpSprite->mulPosture == KRpostureDead ||
        patient->IsBeingCarried())
        return result;
    const QLGeoVector2D apart = patient->mpSprite->mPositionMap - sprite.mPositionMap;
    if (std::max(std::fabs(apart.x), std::fabs(apart.y)) >= kHealReach) return result;
    --mswHealCharges;
    patient->mswLifePoints = static_cast<int16_t>(std::min<int32_t>(patient->mswLifePoints + kHealAmount, kFullLife));
    patient->SetConcussionOfTheBrain(0, false);
    return result;
}

// 55: one sniper shot, aimed on its first frame, fired at the action frame.
int32_t KRPellam::ExecuteRifleShot(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    if (order != nullptr && mbNewOrder != 0 && mswSniperCartridges < 1) {
        PlayJammedSound();
        return KRexecuteResultFinished;
    }
    sprite.Turn();
    const int32_t result = sprite.PerformAction(order, 55, Mode(0), true);
    if (order == nullptr) return result;
    if (result == KRexecuteResultStarted) {
        SetStates(KRpostureStanding, KRactionStateAiming);
        if (order->mpTarget != nullptr) order->mVector3D = order->mpTarget->mpSprite->mPosition3D;
        const QLGeoVector3D& from = sprite.mPosition3D;
        sprite.muwDesiredDirection =
            KRPositionInterface::DirectionOf(QLGeoVector2D(order->mVector3D.x - from.x, order->mVector3D.y - from.y));
        return KRexecuteResultStarted;
    }
    if (result == KRexecuteResultActionPoint) {
        if (order->mpTarget != nullptr)
            Shoot(order->mpTarget, mpRifle, true);
        else
            Shoot(QLGeoPoint3D(order->mVector3D.x, order->mVector3D.y, order->mVector3D.z), mpRifle, true);
        --mswSniperCartridges;
        // The rifle's own report, which names him to those who hear it.
        KRposition position;
        sprite.GetPosition(position);
        KRElementActorNPCInterface::MakeNoise(kRifleNoise, position, sprite.mPosition3D.z, this);
        return KRexecuteResultActionPoint;
    }
    if (result == KRexecuteResultFinished) {
        meIdleAnimation = kRifleIdle;
        SetStates(KRpostureStanding, KRactionStateAiming);
    }
    return result;
}

// 57: facing the door's middle, he picks its lock at the action frame.
int32_t KRPellam::ExecuteUnlock(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    KRDoor* door = mpRunningElement != nullptr ? mpRunningElement->mpDoor : nullptr;
    if (door != nullptr)
        sprite.muwDirection = sprite.muwDesiredDirection =
            KRPositionInterface::DirectionOf(door->mMiddlePoint - sprite.mPositionMap);
    const int32_t result = sprite.PerformAction(order, 57, Mode(0), false);
    if (result == KRexecuteResultStarted) {
        SetStates(KRpostureStanding, KRactionStateEmptyHanded);
    } else if (result == KRexecuteResultActionPoint && door != nullptr) {
        door->mbLockedForSquad = 0;
        door->mbLockedForVillains = 0;
        door->mbLockedForOthers = 0;
    } else if (result == KRexecuteResultFinished) {
        SetStates(KRpostureStanding, KRactionStateEmptyHanded);
    }
    return result;
}

void KRPellam::ThrowFlask(const QLGeoPoint3D& aim) {
    // A level without a flask template has nothing to throw.
    if (mpFlaskTemplate == nullptr || KREngine::mpEngine == nullptr) return;
    KRProjectileInterface* flask = KRProjectileInterface::Make();
    if (flask == nullptr) return;
    if (!flask->CreateFrom(true, *mpFlaskTemplate)) {
        QLError(false, "game/characters/KRPellamExecute", __LINE__, "Pellam's flask template is no object.");
        delete flask->AsElement();
        return;
    }
    --mswFlasks;
    flask->InitializeAnimation(false);
    QLGeoPoint3D start;
    ComputeHandPoint(start);
    const QLGeoVector3D displacement(aim.x - start.x, aim.y - start.y, aim.z - start.z);
    const float arc = IsometricLengthSquared(displacement) < kNearThrow ? kNearArc : kFarArc;
    flask->ComputeTrajectory(start, flask->ComputeInitialThrowVelocity(displacement, arc, kThrowGravity, nullptr));
    KRElement* element = flask->AsElement();
    element->mpSprite->mlDisplayOrderBias = mpSprite->mlDisplayOrderBias;
    element->Hourglass();
    flask->SetLaunchPosition(mpSprite->mPositionMap, mpSprite->mpSector, mpSprite->muwLevel);
    // The engine sorts its list again every tick.
    KREngine::mpEngine->marrayElements.InsertLast(element);
}

void KRPellam::LauchBalloon() {
    if (mswFlasks < 1 || mpFlaskTemplate == nullptr || KREngine::mpEngine == nullptr) return;
    KRProjectileInterface* balloon = KRProjectileInterface::Make();
    if (balloon == nullptr) return;
    if (!balloon->CreateFrom(true, *mpFlaskTemplate)) {
        QLError(false, "game/characters/KRPellamExecute", __LINE__, "Pellam's flask template is no object.");
        delete balloon->AsElement();
        return;
    }
    --mswFlasks;
    balloon->InitializeAnimation(true);
    KRElement* element = balloon->AsElement();
    KRSprite& its = *element->mpSprite;
    QLGeoPoint3D hand;
    ComputeHandPoint(hand);
    its.mPosition3D = QLGeoVector3D(hand.x, hand.y, hand.z);
    its.mulPositionValidity = KRPositionInterface::kValid3D;
    balloon->SetFloatingHeight(std::max(mpSprite->mPosition3D.z + kBalloonRise, kBalloonFloor));
    balloon->SetLaunchPosition(mpSprite->mPositionMap, mpSprite->mpSector, mpSprite->muwLevel);
    balloon->SetDrift(KREngine::mpEngine->mvBalloonDrift);
    its.mlDisplayOrderBias = mpSprite->mlDisplayOrderBias;
    element->Hourglass();
    KREngine::mpEngine->marrayElements.InsertLast(element);
}

// The Gatling gun from the gunner's side: taking it, its idles, bursts of
// fire with its ammunition, being hit at it and leaving it; and the big
// vehicle's gun, which never runs dry.
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KRFirearmInterface.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRWeaponCatalogInterface.h"
#include "game/actors/KRactionState.h"
#include "game/actors/KRexecuteResult.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KRElementObjectInterface.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRposition.h"
#include "game/sprite/KRSprite.h"

namespace {

// The catalogue's special firearms of the gun and of the big vehicle's gun.
constexpr int16_t kGatlingGunFirearm = -3;
constexpr int16_t kGatlingBigFirearm = -4;
// A burst fires on its first five ticks, however long the animation.
constexpr uint8_t kGatlingBurstTicks = 5;

KRFirearm* GatlingFirearm(int16_t id) {
    const KRWeaponCatalogInterface* catalog = KRWeaponCatalogInterface::mpWeaponCatalog;
    return catalog != nullptr ? catalog->QuickGetSpecialFirearm(id) : nullptr;
}

bool GatlingBigVehicle() { return KREngine::mpEngine != nullptr && KREngine::mpEngine->mpBigGattling != nullptr; }

// The sprite's point of the animation's row for a direction; none when the
// sprite has no such row.
bool GatlingRowPoint(const KRSprite& sprite, uint32_t animation, uint16_t direction, QLGeoPoint2D& point) {
    const QLArray<uint16_t>& rows = sprite.marrayRowOfAnimation;
    if (animation >= static_cast<uint32_t>(rows.Count()) || rows[animation] == KRSprite::kNoRow) return false;
    const uint32_t row = rows[animation] + (direction & 15u);
    if (row >= static_cast<uint32_t>(sprite.GetRows().Count())) return false;
    point = sprite.GetPoint(static_cast<uint16_t>(row));
    return true;
}

}  // namespace

KRElement* KRElementActorHuman::GatlingElement() const {
    return mpGattling != nullptr ? KRElementOf(mpGattling) : nullptr;
}

uint16_t KRElementActorHuman::GetGatlingAmmunition() const {
    const KRElementObjectInterface* gun = KRElementObjectInterfaceOf(mpGattling);
    return gun != nullptr ? gun->GetQuantity() : 0;
}

void KRElementActorHuman::StopGattlingUse() {
    KRElement* gun = GatlingElement();
    if (gun == nullptr) return;
    KRSprite& sprite = *mpSprite;
    KRSprite& gunSprite = *gun->mpSprite;
    gunSprite.muwDirection = gunSprite.muwDesiredDirection = static_cast<uint16_t>(sprite.muwDirection & 15);
    // He steps to the gun's seat for its new facing, measured from its foot
    // as when he reels at it and as every gun's rows are drawn; not from
    // its drawn corner, which would put him off the seat by its hot spot.
    // A gun sprite without the row leaves him at its foot.
    QLGeoPoint2D place = gunSprite.mPositionMap;
    QLGeoPoint2D seat;
    if (GatlingRowPoint(gunSprite, 0, gunSprite.muwDirection, seat)) place = place + QLGeoVector2D(seat);
    sprite.SetPositionMap(place);
    sprite.ComputePositionAll();
    gun->mbInPlay = 1;
    mpGattling = nullptr;
    SetStates(KRpostureStanding, KRactionStateEmptyHanded);
    meIdleAnimation = 0;
}

// KRcommandTakeGatling: the gunner stands where the gun stood, the gun out of play
// while he mans it.
void KRElementActorHuman::TranslateTakeGatling(KRSequenceElement* element) {
    KRElement* gun = element->mpTarget;
    KRElementObject* object = KRElementObjectOf(gun);
    if (object == nullptr) {
        element->SetState(KRsequenceStateFailed, 1);
        return;
    }
    mpGattling = object;
    gun->mbInPlay = 0;
    SetGatlingStance(true);
    KRSprite& sprite = *mpSprite;
    sprite.SetPositionMap(gun->mpSprite->mPositionMap);
    sprite.ComputePositionAll();
    sprite.ComputeDisplayOrder(nullptr, true);
    AppendOrder(element, 68);
}

// The noise of a burst: a character's is plain, a villain's tells of its
// fight or its alarm.
void KRElementActorHuman::GatlingNoise() {
    uint32_t type = 0;
    if (!KRElement::IsPCType(mulType)) {
        const KRElementActorNPCInterface* ai = KRElementActorNPCInterfaceOf(KRElementActorNPCOf(this));
        type = ai != nullptr && ai->GetAIState() == 11 ? 3 : 2;
    }
    KRposition position;
    mpSprite->GetPosition(position);
    KRElementActorNPCInterface::MakeNoise(type, position, mpSprite->mPosition3D.z, this);
}

void KRElementActorHuman::GatlingVolley(KROrder* order, int16_t firearmId) {
    GatlingNoise();
    const KRFirearm* firearm = GatlingFirearm(firearmId);
    if (firearm == nullptr || order == nullptr) return;
    if (order->mpTarget != nullptr) {
        Shoot(order->mpTarget, firearm, false);
        return;
    }
    GiveAwayShadowZone();
    const QLGeoPoint3D aim(order->mVector3D.x, order->mVector3D.y, order->mVector3D.z);
    const uint16_t bullets = KRFirearmInterfaceOf(firearm)->GetBulletsPerShot();
    for (uint16_t i = 0; i < bullets; ++i) ShootSingleBullet(aim, firearm, false, true);
}

// 68: taking the gun.
int32_t KRElementActorHuman::ExecuteTakeGatling(KROrder* order) {
    if (mbNewOrder != 0) {
        if (KRElement* gun = GatlingElement()) {
            gun->mbInPlay = 0;
            CopyPositionMapEtc(gun, false);
        }
    }
    const int32_t result = Play(order, 68, mpCurrentOrder == nullptr ? 11 : 0);
    if (result == KRexecuteResultStarted) {
        SetStates(KRpostureAtGatling, KRactionStateAiming);
        meIdleAnimation = 68;
    }
    return result;
}

// 69: a burst from the gun, while its ammunition lasts.
int32_t KRElementActorHuman::ExecuteGatlingBurst(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    if (mbNewOrder != 0) {
        if (GetGatlingAmmunition() == 0) {
            PlayJammedSound();
            return KRexecuteResultFinished;
        }
        mubGattlingBurstTicks = 0;
        Aim(order);
    }
    // Held at its top: a long row must not wrap round into a second burst.
    if (mubGattlingBurstTicks < 255) ++mubGattlingBurstTicks;
    sprite.Turn();
    const int32_t result = Play(order, 69, 0);
    if (mubGattlingBurstTicks <= kGatlingBurstTicks) {
        if (KRElementObjectInterface* gun = KRElementObjectInterfaceOf(mpGattling)) {
            const KRFirearm* firearm = GatlingFirearm(kGatlingGunFirearm);
            const uint16_t burst = firearm != nullptr ? KRFirearmInterfaceOf(firearm)->GetBulletsPerShot() : 1;
            const uint16_t left = gun->GetQuantity();
            gun->SetQuantity(left > burst ? static_cast<uint16_t>(left - burst) : 0);
        }
        GatlingVolley(order, kGatlingGunFirearm);
    }
    if (result == KRexecuteResultStarted) SetStates(KRpostureAtGatling, KRactionStateAiming);
    if (result == KRexecuteResultFinished) {
        sprite.DropFrameForCurrentRow();
        ShakeViewAfterBurst();
    }
    return result;
}

// 153: the big vehicle's gun fires on every tick and never runs dry.
int32_t KRElementActorHuman::ExecuteBigGatlingBurst(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    if (mbNewOrder != 0) Aim(order);
    sprite.Turn();
    mpGattling = nullptr;
    const int32_t result = Play(order, 153, 0);
    GatlingVolley(order, kGatlingBigFirearm);
    if (result == KRexecuteResultStarted) SetStates(KRpostureAtGatling, KRactionStateAiming);
    if (result == KRexecuteResultFinished) {
        sprite.DropFrameForCurrentRow();
        meIdleAnimation = 154;
        ShakeViewAfterBurst();
    }
    return result;
}

// 91: hit at the gun; the gunner reels and mans it again while it stands.
int32_t KRElementActorHuman::ExecuteHitAtGatling(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    KRElement* gun = GatlingElement();
    // Without a gun there is nothing to reel from.
    if (gun == nullptr) {
        SetStates(KRpostureStanding, KRactionStateEmptyHanded);
        return KRexecuteResultFinished;
    }
    KRSprite& gunSprite = *gun->mpSprite;
    if (mbNewOrder != 0) {
        gun->mbInPlay = 1;
        gunSprite.muwDirection = gunSprite.muwDesiredDirection = static_cast<uint16_t>(sprite.muwDirection & 15);
        sprite.muwLevel = gunSprite.muwLevel;
        QLGeoPoint2D seat;
        if (GatlingRowPoint(gunSprite, 0, gunSprite.muwDirection, seat))
            sprite.SetPositionMap(gunSprite.mPositionMap + QLGeoVector2D(seat));
        sprite.ComputePositionAll();
    }
    const int32_t result = Play(order, 25, 0);
    if (result == KRexecuteResultStarted) SetStates(KRpostureAtGatling, KRactionStateEmptyHanded);
    if (result != KRexecuteResultFinished) return result;
    if (gun->mbInPlay != 0) {
        SetStates(KRpostureAtGatling, KRactionStateAiming);
        gun->mbInPlay = 0;
        sprite.SetObstacle(gunSprite.mpSightObstacle);
        sprite.muwLevel = gunSprite.muwLevel;
        sprite.mpSector = gunSprite.mpSector;
        sprite.ComputePositionAll();
        mbRelocate = 1;
        mpointRelocate = gun->GetMapPoint();
        SetDefaultWaitAction(false);
    } else {
        mpGattling = nullptr;
        SetStates(KRpostureStanding, KRactionStateEmptyHanded);
    }
    sprite.DropFrameForCurrentRow();
    return KRexecuteResultFinished;
}

// 229: waiting at the gun for the wait counter's ticks.
int32_t KRElementActorHuman::ExecuteWaitAtGatling(KROrder* order) {
    const int32_t result = Play(order, 68, 11);
    if (result == KRexecuteResultStarted) SetStates(KRpostureAtGatling, KRactionStateEmptyHanded);
    if (mlWaitCounter > 0) --mlWaitCounter;
    return mlWaitCounter <= 0 ? KRexecuteResultFinished : result;
}

// 224 at the gun: the gunner turns with it.
int32_t KRElementActorHuman::ExecuteIdleManningGatling(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    const bool turning = sprite.Turn();
    if (GatlingBigVehicle()) {
        Play(order, 153, 11);
        meIdleAnimation = 154;
    } else {
        Play(order, 69, 11);
    }
    if (KRElement* gun = GatlingElement())
        gun->mpSprite->muwDirection = gun->mpSprite->muwDesiredDirection = static_cast<uint16_t>(sprite.muwDirection & 15);
    return turning ? KRexecuteResultRunning : KRexecuteResultFinished;
}

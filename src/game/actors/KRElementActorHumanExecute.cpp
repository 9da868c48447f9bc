// The human's orders, one tick at a time: walking on the ground and on
// lifts, being hit, falling, dying, firing, crouching, being carried, the
// slap and the hidden outline; riding is KRElementActorHumanRiding.cpp and
// the Gatling gun's orders KRElementActorHumanGatling.cpp. The kinds a
// person does not play go to the actor's.
#include "game/KRheroRemark.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KRFirearmInterface.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/actors/KRactionState.h"
#include "game/actors/KRexecuteResult.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KREngine.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRElementInterface.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorLift.h"
#include "game/spatial/KRposition.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoVector2D.h"

namespace {

// The reach of the slap, on both axes.
constexpr float kSlapReach = 40.0f;
// How far a fall out of a lift carries the body.
constexpr float kLiftFallLength = 40.0f;

// The handlers pass frame progressions as plain numbers, and this cast hands them to the sprite
// without a range check, so a number must already be a valid progression.
KRframeProgression Mode(uint32_t mode) { return static_cast<KRframeProgression>(mode); }

}  // namespace

// --- shared steps ----------------------------------------------------------------

int32_t KRElementActorHuman::Play(KROrder* order, uint32_t animation, uint32_t mode) {
    // The result goes back untouched. Handlers test it for Started, ActionPoint and Finished, and
    // hang their side effects on those ticks.
    return mpSprite->PerformAction(order, animation, Mode(mode), false);
}

// States are written on the Started tick only, so later ticks of the same animation do not
// overwrite what another handler may have set. The result is passed through, which lets a caller
// return this call directly or go on testing for Finished.
int32_t KRElementActorHuman::SetStatesIfBegun(int32_t result, uint32_t posture, uint32_t actionState) {
    if (result == KRexecuteResultStarted) SetStates(posture, actionState);
    return result;
}

// Sets the current and the desired direction together, so that no turn is left for the following
// Turn() to play out. The mask keeps the value within the sixteen directions, 0 to 15. Outside a
// lift sector the direction stays as it is.
void KRElementActorHuman::FaceLift() {
    if (const KRSectorLift* lift = KRSectorLift::Of(mpSprite->mpSector))
        mpSprite->muwDirection = mpSprite->muwDesiredDirection = static_cast<uint16_t>(lift->muwDirection & 15);
}

// Struck down at the big vehicle's gun: the vehicle shows on its own again
// and the gunner falls beside it.
void KRElementActorHuman::FallFromBigGatling() {
    // Must run before the handler sets its states: once the posture is no longer
    // KRpostureAtGatling, this test fails and the gunner stays where he was. The new-order test
    // limits the move to the first tick, so a body already falling is not pulled back.
    if (mbNewOrder == 0 || GetPosture() != KRpostureAtGatling || KREngine::mpEngine == nullptr) return;
    KRElement* vehicle = KREngine::mpEngine->GetBigGattlingElement();
    if (vehicle == nullptr) return;
    vehicle->mbInPlay = 1;
    KRSprite& sprite = *mpSprite;
    // The map position is set first and the rest computed from it. With the vehicle at x 200, the
    // gunner lands at x 210.
    sprite.SetPositionMap(vehicle->mpSprite->mPositionMap + QLGeoVector2D(10.0f, 0.0f));
    sprite.ComputePositionAll();
    sprite.muwDirection = sprite.muwDesiredDirection = 1;
}

// Called at the end of a walk leg, and acts only while the running element is a pass-door command.
// A sprite that has a door goes through it in the stored direction.
void KRElementActorHuman::PassDoorOfWalk() {
    if (mpRunningElement == nullptr || mpRunningElement->meCommand != KRcommandPassDoor) return;
    KRSprite& sprite = *mpSprite;
    if (sprite.mpDoor != nullptr)
        PassDoor(sprite.mpDoor, sprite.mbDoorDirection != 0);
    else if (mpRunningElement->mlstOrders.Count() < 2)
        sprite.mbAntiCollision = 1;  // arrived
}

// The common end of a walk leg. The states are settled before PassDoorOfWalk, so the door is
// passed with the posture given here and empty hands.
int32_t KRElementActorHuman::HandOffWalk(uint32_t posture) {
    SetStates(posture, KRactionStateEmptyHanded);
    PassDoorOfWalk();
    return KRexecuteResultFinished;
}

// A target's position is copied into the order, which then holds the point even for a caller that
// reads only mVector3D. The direction comes from x and y alone, height being ignored. Only the
// desired direction is set; the body turns through the caller's TurnFast.
void KRElementActorHuman::Aim(KROrder* order) {
    if (order == nullptr) return;
    if (order->mpTarget != nullptr) order->mVector3D = order->mpTarget->mpSprite->mPosition3D;
    const QLGeoVector3D& from = mpSprite->mPosition3D;
    const QLGeoVector2D toAim(order->mVector3D.x - from.x, order->mVector3D.y - from.y);
    mpSprite->muwDesiredDirection = KRPositionInterface::DirectionOf(toAim);
}

// Needs an order: ExecuteFireStanding returns early without one, and this method reads it
// unchecked. It runs on the action point of the firing animation, so the heat, the bullets, the
// trail and the noise all belong to that one tick.
void KRElementActorHuman::FireAtActionFrame(KROrder* order) {
    if (KRElement::IsPCType(mulType)) IncrementWeaponHeat();
    KRElement* target = order->mpTarget;
    const KRFirearmInterface* firearm = mpFirearm != nullptr ? KRFirearmInterfaceOf(mpFirearm) : nullptr;
    if (target != nullptr) {
        Shoot(target, mpFirearm, false);
    } else {
        // With no target the shot goes to the order's point, one ShootSingleBullet call for each
        // bullet of the shot. A firearm with 3 bullets per shot makes three calls, yet the
        // decrement below takes one from the counter. Without a firearm interface the loop does
        // not run.
        GiveAwayShadowZone();
        const QLGeoPoint3D aim(order->mVector3D.x, order->mVector3D.y, order->mVector3D.z);
        const uint16_t bullets = firearm != nullptr ? firearm->GetBulletsPerShot() : 0;
        for (uint16_t i = 0; i < bullets; ++i) ShootSingleBullet(aim, mpFirearm, false, true);
    }
    // An empty weapon that still fires (an NPC's) stays empty.
    if (muwNumberOfBullets > 0) --muwNumberOfBullets;

    // The trail runs from this human's eyes to the eyes of a human target, to the sprite position
    // of another target, or to the order's point when there is no target.
    if (firearm != nullptr && firearm->LeavesShotTrail() && KREngine::mpEngine != nullptr) {
        QLGeoPoint3D to(order->mVector3D.x, order->mVector3D.y, order->mVector3D.z);
        if (KRElementActorHuman* human = AsHuman(target))
            to = human->EyesPoint();
        else if (target != nullptr)
            to = QLGeoPoint3D(target->mpSprite->mPosition3D.x, target->mpSprite->mPosition3D.y,
                              target->mpSprite->mPosition3D.z);
        KREngine::mpEngine->AddShotTrace(EyesPoint(), to);
    }
    // Reached on both paths, target or not, so a shot at bare ground makes noise too.
    KRElementActorNPCInterface::MakeShotNoise(this, firearm != nullptr && firearm->LeavesShotTrail());
}

// An empty optional means that this person says nothing, and the caller has to test for it before
// use.
std::optional<KRheroRemark> KRElementActorHuman::JammedWeaponRemark() const {
    switch (mulType) {
        case KRelementTypeBrannock:
        case KRelementTypeQuintaro:
            return KRheroRemarkJammedBrannock;
        case KRelementTypePellam:
            return KRheroRemarkJammedPellam;
        case KRelementTypeYsolde:
            return KRheroRemarkJammedYsolde;
        case KRelementTypeTobin:
            return KRheroRemarkExclaim;
        default:
            return std::nullopt;  // Lirae and everyone else
    }
}

void KRElementActorHuman::PlayJammedSound() {
    if (const std::optional<KRheroRemark> remark = JammedWeaponRemark()) HeroSpeaking(*remark, 2, 255);
}

// Returns false, with nothing changed, when the human is not in a lift; ExecuteHurtInLift then
// ends the fall at once instead of flying.
bool KRElementActorHuman::TakeOffFromLift(uint32_t animation) {
    KRSprite& sprite = *mpSprite;
    KRSectorLift* lift = KRSectorLift::Of(sprite.mpSector);
    if (lift == nullptr) return false;
    // Thrown 40 units backwards, from where the human stands in the lift.
    QLGeoVector2D push;
    // Turning by 8 of the sixteen directions gives the opposite one: a human facing 3 is thrown
    // towards 11. Normalizing before the scaling makes the push 40 units long whatever the
    // direction.
    push.SetSector0to15(static_cast<uint8_t>(KRPositionInterface::Turned(sprite.muwDirection, 8)),
                        KRPositionInterface::kFlatFactor);
    push.Normalize();
    push *= kLiftFallLength;
    KRposition from;
    sprite.GetPosition(from);
    sprite.ReadyForTakeOff(animation, from, &push, *sprite.GetMoveBox(KRpostureLying), KRflightstyleFall);
    ReEnableActions();
    // The lift was looked up at the top, so this call does not depend on what the take-off does to
    // the sprite's sector.
    lift->SetOccupiedUpwards(this, false);
    return true;
}

// --- dispatch ----------------------------------------------------------------------

int32_t KRElementActorHuman::Execute(KROrder* order) {
    // With no order, the idle animation serves as the kind. That is how the handlers choose what
    // follows them: ExecuteKilled leaves 210 in meIdleAnimation, and a later call without an order
    // lands in case 210 and keeps the body dead. It also means that a handler reachable through an
    // idle kind has to cope with a null order.
    const uint32_t kind = order != nullptr ? order->meKind : meIdleAnimation;
    switch (kind) {
        case 4: return ExecuteWalk(order);
        case 11:
        case 14:
            return ExecuteLiftMove(order, kind);
        case 12: return ExecuteStepOntoLift(order);
        case 15:
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
        case 114:
            return ExecuteRiding(order, kind);
        case 22: return ExecuteHandsUp(order);
        case 23: return SetStatesIfBegun(Play(order, 23, 0), KRpostureStanding, KRactionStateEmptyHanded);
        // The idle that ExecuteHandsUp leaves behind. Kind and animation differ here: kind 24
        // plays animation 22 again, with mode 12 in place of 0.
        case 24: return SetStatesIfBegun(Play(order, 22, 12), KRpostureStanding, KRactionStateEmptyHanded);
        case 25: return ExecuteHitStanding(order);
        case 26: return ExecuteHitLying(order);
        case 27: return ExecuteDrawFirearm(order);
        case 28: return ExecuteFireStanding(order);
        case 29: return ExecuteStandStill(order);
        case 30: return ExecuteHurtFall(order);
        case 31: return SetStatesIfBegun(Play(order, 31, 0), KRpostureLying, KRactionStateEmptyHanded);
        case 32: return ExecuteKnockedDown(order);
        case 33: return ExecuteKilled(order);
        case 34: return ExecuteGetUp(order);
        case 68: return ExecuteTakeGatling(order);
        case 69: return ExecuteGatlingBurst(order);
        case 91: return ExecuteHitAtGatling(order);
        case 153: return ExecuteBigGatlingBurst(order);
        case 229: return ExecuteWaitAtGatling(order);
        case 67: return SetStatesIfBegun(Play(order, 67, 8), KRpostureStanding, KRactionStateEmptyHanded);
        case 82: return ExecuteWhirl(order);
        case 83: return ExecuteCrouchDown(order);
        case 84: return ExecuteCrouched(order);
        case 85: return ExecuteStandUp(order);
        case 108:
        case 109:
        case 110:
            return ExecuteCarried(order, kind);
        case 139: return SetStatesIfBegun(Play(order, 139, 11), KRpostureLying, KRactionStateAsBody);
        case 194: return ExecuteLiftStep(order);
        case 201: return ExecuteStruckDownAtGun(order);
        // The idle of a dead body: animation 33, the one the death handlers play, with mode 12.
        case 210: return SetStatesIfBegun(Play(order, 33, 12), KRpostureDead, KRactionStateEmptyHanded);
        case 211: return ExecuteLyingUnconscious(order);
        case 213: return ExecuteDrawAtGatling(order);
        case 216: return ExecuteShowOutline(order);
        case 222: return ExecuteBlownAway(order, false);
        case 223: return ExecuteBlownAway(order, true);
        case 224: return ExecuteIdleAtGun(order);
        case 226: return ExecuteHurtInLift(order, false);
        case 227: return ExecuteHurtInLift(order, true);
        case 233: return ExecuteSlap(order);
        case 243: return ExecuteStayBeside(order);
        case 266: return ExecuteHitWhileUnconscious(order);
        case 268: return ExecuteDieAtOnce(order);
        // The idle left by ExecuteHurtFall: the same animation 30, with mode 12.
        case 271: return SetStatesIfBegun(Play(order, 30, 12), KRpostureLying, KRactionStateEmptyHanded);
        case 272: return ExecuteLieDownAgain(order);
        default:
            // The rest are the actor's orders.
            return KRElementActor::Execute(order);
    }
}

// --- the rows of a few steps ---------------------------------------------------------

// 4: one step of a walk leg.
int32_t KRElementActorHuman::ExecuteWalk(KROrder* order) {
    // The order being walked is at index 0 of the running element's list, so index 1 is the leg
    // after it. PerformMotion gets that one as well, or null on the last leg or when no element is
    // running.
    KRSprite& sprite = *mpSprite;
    sprite.Turn();
    KROrder* next = mpRunningElement != nullptr && mpRunningElement->mlstOrders.Count() >= 2
                        ? mpRunningElement->mlstOrders[1]
                        : nullptr;
    const int32_t result = sprite.PerformMotion(order, next, 4, KRmotionMethodWalk, Mode(0), false);
    if (result == KRexecuteResultStarted) SetStates(KRpostureStanding, KRactionStateActing);
    // The end of the leg goes through HandOffWalk, so that a door on the way is passed on the tick
    // the leg finishes.
    return result == KRexecuteResultFinished ? HandOffWalk(KRpostureStanding) : result;
}

// 22: complying with a menace.
int32_t KRElementActorHuman::ExecuteHandsUp(KROrder* order) {
    const int32_t result = Play(order, 22, 0);
    if (result == KRexecuteResultStarted) {
        HeroSpeaking(KRheroRemarkHandsUp, 0, 255);
        SetStates(KRpostureStanding, KRactionStateComplying);
    }
    // From here on, calls without an order run case 24.
    if (result == KRexecuteResultFinished) meIdleAnimation = 24;
    return result;
}

// All side effects belong to the Started tick; other results leave at once, so the cries and the
// gun are dealt with once for each hit.
int32_t KRElementActorHuman::ExecuteHitStanding(KROrder* order) {
    const int32_t result = Play(order, 25, 0);
    if (result != KRexecuteResultStarted) return result;
    SetStates(KRpostureStanding, KRactionStateEmptyHanded);
    // A gun the hit threw him off stands where he stood.
    if (KRElement* gun = GatlingElement(); gun != nullptr && gun->mbInPlay == 0) {
        // Only a gun out of play is put down. It takes this human's map position and direction; a
        // gun already in play keeps its place.
        gun->mbInPlay = 1;
        gun->CopyPositionMapEtc(this, false);
        gun->mpSprite->muwDirection = gun->mpSprite->muwDesiredDirection =
            static_cast<uint16_t>(mpSprite->muwDirection & 15);
    }
    HeroSpeaking(KRheroRemarkHurt, 2, 255);
    SayRemark(KRremarkOuch1, 2);
    return KRexecuteResultStarted;
}

int32_t KRElementActorHuman::ExecuteHitLying(KROrder* order) {
    const int32_t result = Play(order, 26, 0);
    if (result == KRexecuteResultStarted) {
        SetStates(KRpostureLying, KRactionStateEmptyHanded);
        SayRemark(KRremarkOuch1, 2);
        HeroSpeaking(KRheroRemarkHurt, 2, 255);
    }
    return result;
}

int32_t KRElementActorHuman::ExecuteDrawFirearm(KROrder* order) {
    const int32_t result = SetStatesIfBegun(Play(order, 27, 0), KRpostureStanding, KRactionStateAiming);
    // Kind 28 without an order makes ExecuteFireStanding hold the aiming animation, so the weapon
    // stays raised until the next order.
    if (result == KRexecuteResultFinished) meIdleAnimation = 28;
    return result;
}

int32_t KRElementActorHuman::ExecuteHurtFall(KROrder* order) {
    // Before Play and SetStates, because the gunner is recognised by the posture that SetStates
    // replaces.
    FallFromBigGatling();
    const int32_t result = Play(order, 30, 0);
    if (result == KRexecuteResultStarted) {
        SetStates(KRpostureLying, KRactionStateEmptyHanded);
        SayRemark(KRremarkGroan, 2);
    }
    if (result == KRexecuteResultFinished) {
        // The finishing steps run once, on the last tick. Idle 271 then holds the body in
        // animation 30.
        mpSprite->DropFrameForCurrentRow();
        meIdleAnimation = 271;
        DisableAnticollisionIffBlockingDoor();
        NoticeMeAgain();
    }
    return result;
}

// Death counts from the first tick: Kill() is called on Started, while the body is still falling.
// ExecuteStruckDownAtGun plays the same animation but calls it on Finished.
int32_t KRElementActorHuman::ExecuteKilled(KROrder* order) {
    FallFromBigGatling();
    const int32_t result = Play(order, 33, 0);
    if (result == KRexecuteResultStarted) {
        SetStates(KRpostureDead, KRactionStateEmptyHanded);
        // A stabbing gets KRremarkOuch3 in place of KRremarkOuch2. The command is read from the
        // running element, so with none running the ordinary cry is used.
        const bool silent = mpRunningElement != nullptr && mpRunningElement->meCommand == KRcommandStabbed;
        SayRemark(silent ? KRremarkOuch3 : KRremarkOuch2, 2);
        HeroSpeaking(KRheroRemarkDying, 2, 255);
        Kill();
    }
    if (result == KRexecuteResultFinished) {
        meIdleAnimation = 210;
        DisableAnticollisionIffBlockingDoor();
        mpSprite->ComputeDisplayOrder(nullptr, true);
    }
    return result;
}

// The lying posture ends on the first tick of getting up, not on the last.
int32_t KRElementActorHuman::ExecuteGetUp(KROrder* order) {
    const int32_t result = SetStatesIfBegun(Play(order, 34, 0), KRpostureStanding, KRactionStateEmptyHanded);
    if (result == KRexecuteResultFinished) mpSprite->DropFrameForCurrentRow();
    return result;
}

int32_t KRElementActorHuman::ExecuteWhirl(KROrder* order) {
    const int32_t result = Play(order, 82, 7);
    if (result == KRexecuteResultStarted) {
        SetStates(KRpostureStanding, KRactionStateEmptyHanded);
        WhirlingQuintaroIsBack(this, 50, 20, 60);
    }
    if (result == KRexecuteResultFinished) mpSprite->DropFrameForCurrentRow();
    return result;
}

int32_t KRElementActorHuman::ExecuteCrouchDown(KROrder* order) {
    const int32_t result = SetStatesIfBegun(Play(order, 83, 0), KRpostureCrouching, KRactionStateEmptyHanded);
    // The idle changes on the action point, before the animation ends, so an order dropped after
    // that tick leaves the human crouched. ExecuteStandUp does the same in the other direction.
    if (result == KRexecuteResultActionPoint) meIdleAnimation = 84;
    return result;
}

int32_t KRElementActorHuman::ExecuteCrouched(KROrder* order) {
    // The states are handled before the result is changed, so the Finished tick that is reported
    // as Started does not set them again.
    const int32_t result = SetStatesIfBegun(Play(order, 84, 0), KRpostureCrouching, KRactionStateEmptyHanded);
    return result == KRexecuteResultFinished ? KRexecuteResultStarted : result;  // the idle loops
}

int32_t KRElementActorHuman::ExecuteStandUp(KROrder* order) {
    const int32_t result = SetStatesIfBegun(Play(order, 85, 0), KRpostureStanding, KRactionStateEmptyHanded);
    if (result == KRexecuteResultFinished) mpSprite->DropFrameForCurrentRow();
    // Execute has no case 0, so the idle after standing up is played by KRElementActor::Execute.
    if (result == KRexecuteResultActionPoint) meIdleAnimation = 0;
    return result;
}

// Only the posture is set on Started; the action state stays as it was. The drawing order of kind
// 110 is outside that test and is renewed on each tick. It is left alone when the carrier, or the
// first body, cannot be found or is this human.
int32_t KRElementActorHuman::ExecuteCarried(KROrder* order, uint32_t kind) {
    const int32_t result = Play(order, kind, 10);
    if (kind == 110) {
        // The second body on a carrier's shoulders is drawn after the first.
        KRElementInterface* carrierSide = KRElementInterfaceOf(mpCarrier);
        KRElementActorHuman* carrier = carrierSide != nullptr ? AsHuman(carrierSide->GetElement()) : nullptr;
        if (KRElementActorHuman* first = carrier != nullptr ? carrier->GetCarriedBody() : nullptr;
            first != nullptr && first != this)
            mpSprite->ComputeDisplayOrder(first->mpSprite, false);
    }
    if (result == KRexecuteResultStarted) SetPosture(KRpostureCarried);
    return result;
}

int32_t KRElementActorHuman::ExecuteStruckDownAtGun(KROrder* order) {
    FallFromBigGatling();
    const int32_t result = Play(order, 33, 0);
    if (result == KRexecuteResultStarted) {
        SetStates(KRpostureDead, KRactionStateEmptyHanded);
        SayRemark(KRremarkOuch3, 2);
        HeroSpeaking(KRheroRemarkDying, 2, 255);
    }
    if (result == KRexecuteResultFinished) {
        meIdleAnimation = 210;
        // Kill() waits for the end of the animation here, although the posture is KRpostureDead
        // from the first tick.
        Kill();
        DisableAnticollisionIffBlockingDoor();
    }
    return result;
}

// The direction is turned by 8 only for the call to Play and turned back afterwards, so the stored
// value does not flip from tick to tick. It pairs with ExecuteKnockedDown, which turns the stored
// direction by 8 as it finishes: a body that fell facing 5 is stored as 13, and this idle draws it
// as 5 again, with no visible jump.
int32_t KRElementActorHuman::ExecuteLyingUnconscious(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    // Lying face up: the row of the other way round.
    sprite.muwDirection = KRPositionInterface::Turned(sprite.muwDirection, 8);
    const int32_t result = Play(order, 32, 12);
    sprite.muwDirection = KRPositionInterface::Turned(sprite.muwDirection, 8);
    return SetStatesIfBegun(result, KRpostureLying, KRactionStateEmptyHanded);
}

// 213: the firearm drawn at the Gatling gun; the posture stays.
int32_t KRElementActorHuman::ExecuteDrawAtGatling(KROrder* order) {
    const int32_t result = Play(order, 69, 11);
    // The field is written directly because SetStates would need a posture as well.
    if (result == KRexecuteResultStarted) meActionState = KRactionStateAiming;
    return result;
}

// 216: the hidden outline shown for the order's time; no animation.
int32_t KRElementActorHuman::ExecuteShowOutline(KROrder* order) {
    if (order != nullptr) {
        mbHulkFading = order->mbFirstTick;
        mfHulkDuration = order->mfParameter;
        // The order's time is multiplied by 20 ticks and cut to a whole number: 2.5 gives 50
        // ticks, 0.33 gives 6. The ticks left and the total start equal.
        const auto ticks = static_cast<int32_t>(order->mfParameter * 20.0f);
        mslHulkTicksLeft = ticks;
        mulHulkTicksTotal = static_cast<uint32_t>(ticks);
    }
    return KRexecuteResultFinished;
}

// Sets no states, so the body keeps the ones it had, and goes back to the unconscious idle
// afterwards.
int32_t KRElementActorHuman::ExecuteHitWhileUnconscious(KROrder* order) {
    const int32_t result = Play(order, 26, 0);
    if (result == KRexecuteResultFinished) meIdleAnimation = 211;
    return result;
}

// Does the whole death in a single tick. The result of Play is ignored and the states are set
// without waiting for Started, so the order is finished even if the animation has hardly begun.
int32_t KRElementActorHuman::ExecuteDieAtOnce(KROrder* order) {
    Play(order, 33, 12);
    SetStates(KRpostureDead, KRactionStateEmptyHanded);
    Kill();
    meIdleAnimation = 210;
    DisableAnticollisionIffBlockingDoor();
    return KRexecuteResultFinished;
}

// Plays animation 34, the one for getting up, with mode 13. The lying posture is set only at the
// end, unlike in most handlers here.
int32_t KRElementActorHuman::ExecuteLieDownAgain(KROrder* order) {
    const int32_t result = Play(order, 34, 13);
    if (result == KRexecuteResultFinished) {
        SetStates(KRpostureLying, KRactionStateEmptyHanded);
        meIdleAnimation = 211;
    }
    return result;
}

// --- the kinds of more than a few steps ---------------------------------------------

// 11 and 14: a move on a lift or a ladder.
int32_t KRElementActorHuman::ExecuteLiftMove(KROrder* order, uint32_t animation) {
    KRSprite& sprite = *mpSprite;
    // The states are set on the new order and not on a Started result, because the loop below may
    // overwrite that result with the one of a later pass.
    if (mbNewOrder != 0 && order != nullptr) {
        order->mbFirstTick = 0;
        FaceLift();
        SetStates(KRpostureOnLift, KRactionStateActing);
    }
    int32_t result = KRexecuteResultRunning;
    KRSequenceElement* running = mpRunningElement;
    if (order != nullptr && running != nullptr && running->meCommand != KRcommandIdle) {
        KROrder* next = running->mlstOrders.Count() >= 2 ? running->mlstOrders[1] : nullptr;
        // A running gait climbs up to three steps a tick.
        for (int pass = 0; pass < 3; ++pass) {
            sprite.Turn();
            result = sprite.PerformMotion(order, next, animation, KRmotionMethodWalk, Mode(0), false);
            if (result == KRexecuteResultFinished || running->meAnimation != 5) break;
        }
    } else {
        // Without an order, or under an idle command, there is nowhere to go: the animation plays
        // on the spot with mode 10.
        result = Play(order, animation, 10);
    }
    if (result != KRexecuteResultFinished) return result;
    // Kind 14 ends the leg and may pass a door; kind 11 stays on the lift and leaves doors alone.
    if (animation == 14) return HandOffWalk(KRpostureOnLift);
    SetStates(KRpostureOnLift, KRactionStateEmptyHanded);
    return KRexecuteResultFinished;
}

// 12: a step onto a lift or a ladder, from the order's point.
int32_t KRElementActorHuman::ExecuteStepOntoLift(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    if (mbNewOrder != 0 && order != nullptr) {
        order->mbFirstTick = 0;
        // The old position is saved before the jump to the order's point, then the map position is
        // set, then the direction, and the remaining coordinates are computed last.
        sprite.mPreviousPosition3D = sprite.mPosition3D;
        sprite.mPreviousPositionMap = sprite.mPositionMap;
        sprite.SetPositionMap(order->mPoint);
        if (const KRSectorLift* lift = KRSectorLift::Of(sprite.mpSector)) {
            sprite.muwDirection = sprite.muwDesiredDirection = static_cast<uint16_t>(lift->muwDirection & 15);
        } else if (const KRDoor* door = sprite.mpDoor) {
            // With no lift in the sprite's sector, the facing comes from the door, along the line
            // from its second point to its first. Points (30, 10) and (10, 10) give the vector
            // (20, 0).
            const QLGeoVector2D across = door->mFirstPoint - door->mSecondPoint;
            sprite.muwDirection = sprite.muwDesiredDirection =
                KRPositionInterface::FacingOf(across);
        }
        sprite.ComputePositionAll();
    }
    sprite.Turn();
    const int32_t result = Play(order, 12, 0);
    if (result == KRexecuteResultStarted) SetStates(KRpostureOnLift, KRactionStateActing);
    return result == KRexecuteResultFinished ? HandOffWalk(KRpostureStanding) : result;
}

// 194: a step off a lift or a ladder.
int32_t KRElementActorHuman::ExecuteLiftStep(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    if (mbNewOrder != 0 && order != nullptr) {
        order->mbFirstTick = 0;
        FaceLift();
    }
    sprite.Turn();
    const int32_t result = Play(order, 12, 13);
    if (result == KRexecuteResultStarted) SetStates(KRpostureStanding, KRactionStateActing);
    if (result != KRexecuteResultFinished) return result;
    SetStates(KRpostureOnLift, KRactionStateEmptyHanded);
    PassDoorOfWalk();
    if (order != nullptr) {
        // The body is not moved here. The order's point is left in mpointRelocate, with mbRelocate
        // as the signal to use it.
        mbRelocate = 1;
        mpointRelocate = order->mPoint;
    }
    return KRexecuteResultFinished;
}

// 28: aim and fire standing.
int32_t KRElementActorHuman::ExecuteFireStanding(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    // Without an order this is the aiming idle set by ExecuteDrawFirearm and by the end of a shot:
    // no turning, no bullet.
    if (order == nullptr) return Play(nullptr, 28, 11);
    if (mbNewOrder != 0) {
        // Checked on the new order only. A player's character without bullets speaks the remark,
        // if there is one, and finishes before any state changes; others go on and fire.
        if (KRElement::IsPCType(mulType) && muwNumberOfBullets == 0) {
            PlayJammedSound();
            return KRexecuteResultFinished;
        }
        const KRSector* sector = sprite.mpSector;
        // Out of play or inside a building the order ends at once in the aiming state.
        // FireAtActionFrame is not reached, so no bullet is spent and no noise made.
        if (mbInPlay == 0 || (sector != nullptr && (sector->mulType & KRsectorTypeBuilding) != 0)) {
            SetStates(KRpostureStanding, KRactionStateAiming);
            meIdleAnimation = 28;
            return KRexecuteResultFinished;
        }
        SetStates(KRpostureStanding, KRactionStateAiming);
        Aim(order);
    }
    // Turning both before and after Play gives two fast turn steps a tick, towards the direction
    // set by Aim.
    sprite.TurnFast();
    const int32_t result = Play(order, 28, 0);
    sprite.TurnFast();
    if (result == KRexecuteResultFinished) {
        SetStates(KRpostureStanding, KRactionStateAiming);
        meIdleAnimation = 28;
    }
    // ActionPoint and Finished are separate results, so the shot and the switch to the idle fall
    // on different ticks.
    if (result == KRexecuteResultActionPoint) FireAtActionFrame(order);
    return result;
}

// 29: stand still in the posture the human is in.
int32_t KRElementActorHuman::ExecuteStandStill(KROrder* order) {
    // Lying and riding finish on the first tick and set their states without waiting for Started.
    // Only the standing case lasts as long as its animation. Other postures, kneeling and manning
    // the gun among them, go on to ExecuteIdleAtGun.
    switch (GetPosture()) {
        case KRpostureLying:
            Play(order, 9, 11);
            SetStates(KRpostureLying, KRactionStateEmptyHanded);
            return KRexecuteResultFinished;
        case KRpostureRiding:
            Play(order, 16, 11);
            SetStates(KRpostureRiding, KRactionStateEmptyHanded);
            return KRexecuteResultFinished;
        case KRpostureStanding: {
            const int32_t result = Play(order, 29, 0);
            if (result == KRexecuteResultStarted) SetStates(KRpostureStanding, KRactionStateEmptyHanded);
            return result;
        }
        default:
            return ExecuteIdleAtGun(order);
    }
}

// 224: the idle of a kneeling human and of the gunner; in other postures the actor's kind 224, which stands
// a standing body and is done at once in any other posture.
int32_t KRElementActorHuman::ExecuteIdleAtGun(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    if (GetPosture() == KRpostureAtGatling) return ExecuteIdleManningGatling(order);
    if (GetPosture() != KRpostureKneeling) {
        const uint32_t kind = order != nullptr ? order->meKind : meIdleAnimation;
        // ExecuteStandStill also comes here, with kind 29. Such an order is simply finished; only
        // a real 224 is passed to the actor.
        return kind == 224 ? KRElementActor::Execute(order) : KRexecuteResultFinished;
    }
    // A kneeling human keeps the order running while Turn() still has turning to do, and finishes
    // on the tick it reports none.
    const bool turning = sprite.Turn();
    Play(order, 7, 12);
    return turning ? KRexecuteResultRunning : KRexecuteResultFinished;
}

// 32: knocked down, pushed along the element's direction when it says so.
int32_t KRElementActorHuman::ExecuteKnockedDown(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    KRSequenceElement* element = order != nullptr ? order->mpOwner : nullptr;
    // A length of 0 stands for no push, and also covers an order without an owner. The code below
    // reads the element only where the length is not 0, which keeps a null element from being
    // used.
    const uint16_t length = element != nullptr ? element->muwParameter2 : 0;
    // Before GetPosition below, because it may move the gunner: the flight then starts from beside
    // the vehicle and not from his place at the gun.
    FallFromBigGatling();
    if (mbNewOrder != 0 && length != 0) {
        QLGeoVector2D push;
        push.SetSector0to15(static_cast<uint8_t>(element->muwParameter3 & 15), KRPositionInterface::kFlatFactor);
        push.Normalize();
        // The length is applied to a unit vector. Length 60 and direction 4 push the body 60 units
        // towards 4, while it faces 12.
        push *= static_cast<float>(length);
        // The body faces where the blow came from.
        sprite.muwDirection = sprite.muwDesiredDirection =
            KRPositionInterface::Turned(static_cast<uint16_t>(element->muwParameter3), 8);
        KRposition from;
        sprite.GetPosition(from);
        sprite.ReadyForTakeOff(32, from, &push, *sprite.GetMoveBox(KRpostureLying), KRflightstyleAnimation);
    }
    int32_t result = KRexecuteResultRunning;
    if (length != 0) {
        result = sprite.PerformFlight(order, 32, Mode(0), KRflightstyleAnimation, false);
        // Called on each tick of the pushed fall, not only at its start; a fall without a push
        // never calls it.
        ApplyDominoEffect(element->mpTarget);
    } else {
        result = Play(order, 32, 0);
    }
    if (result == KRexecuteResultStarted) {
        SetStates(KRpostureInTheAir, KRactionStateEmptyHanded);
        SayRemark(KRremarkGroan, 2);
        HeroSpeaking(KRheroRemarkKnockedDown, 2, 255);
    }
    if (result == KRexecuteResultFinished) {
        SetStates(KRpostureLying, KRactionStateEmptyHanded);
        meIdleAnimation = 211;
        // Turned to the opposite direction because idle 211 turns it back for drawing. Without
        // this the body would flip as the idle takes over.
        sprite.muwDirection = KRPositionInterface::Turned(sprite.muwDirection, 8);
        DisableAnticollisionIffBlockingDoor();
    }
    return result;
}

// 222 and 223: blown away along the order's push vector, alive or dead.
int32_t KRElementActorHuman::ExecuteBlownAway(KROrder* order, bool dead) {
    KRSprite& sprite = *mpSprite;
    const uint32_t animation = dead ? 33 : 32;
    if (!dead) FallFromBigGatling();
    // The living get their lying state here, at take-off, since only the dead branch below looks
    // at the Started result. The flight uses the lying move box in both cases.
    if (mbNewOrder != 0 && order != nullptr) {
        KRposition from;
        sprite.GetPosition(from);
        sprite.ReadyForTakeOff(animation, from, &order->mVector, *sprite.GetMoveBox(KRpostureLying),
                               KRflightstyleAnimation);
        if (!dead) SetStates(KRpostureLying, KRactionStateEmptyHanded);
    }
    const int32_t result = sprite.PerformFlight(order, animation, Mode(0), KRflightstyleAnimation, false);
    if (dead) {
        if (result == KRexecuteResultStarted) SetStates(KRpostureDead, KRactionStateEmptyHanded);
        if (result == KRexecuteResultFinished) {
            meIdleAnimation = 210;
            // Kill() comes when the flight is over, so the body is already down.
            Kill();
            DisableAnticollisionIffBlockingDoor();
        }
        return result;
    }
    if (result == KRexecuteResultFinished) {
        // The ending of ExecuteKnockedDown again, with the same half turn for idle 211, plus the
        // dropped frame.
        sprite.DropFrameForCurrentRow();
        SetStates(KRpostureLying, KRactionStateEmptyHanded);
        meIdleAnimation = 211;
        sprite.muwDirection = KRPositionInterface::Turned(sprite.muwDirection, 8);
        DisableAnticollisionIffBlockingDoor();
    }
    return result;
}

// 226 and 227: hurt or killed on a lift or a ladder, falling off it.
int32_t KRElementActorHuman::ExecuteHurtInLift(KROrder* order, bool dead) {
    KRSprite& sprite = *mpSprite;
    const uint32_t animation = dead ? 33 : 32;
    // TakeOffFromLift stands last in the test so that it runs once, on a new order. When it
    // succeeds, the condition is false and the flight below begins on the same tick.
    if (mbNewOrder != 0 && order != nullptr && !TakeOffFromLift(animation)) {
        // Not in a lift: the fall's end at once.
        if (dead) {
            SetStates(KRpostureDead, KRactionStateEmptyHanded);
            mbRelocate = 1;
            mpointRelocate = sprite.mPositionMap;
        } else {
            SetStates(KRpostureLying, KRactionStateEmptyHanded);
            FallEndNotices();
        }
        return KRexecuteResultFinished;
    }
    const int32_t result = sprite.PerformFlight(order, animation, Mode(9), KRflightstyleFall, false);
    if (result == KRexecuteResultStarted) {
        SetStates(KRpostureInTheAir, KRactionStateEmptyHanded);
        // Someone killed on a lift is dead as soon as the fall starts; the dead posture follows on
        // landing.
        if (dead) Kill();
    }
    if (result == KRexecuteResultFinished) {
        SetStates(dead ? KRpostureDead : KRpostureLying, KRactionStateEmptyHanded);
        DisableAnticollisionIffBlockingDoor();
        if (dead) {
            // The landing place is the relocation point, taken from the sprite after the flight
            // has finished. A survivor gets the fall's notices instead.
            mbRelocate = 1;
            mpointRelocate = sprite.mPositionMap;
        } else {
            FallEndNotices();
        }
    }
    return result;
}

// 233: a slap at the first human in reach straight ahead.
int32_t KRElementActorHuman::ExecuteSlap(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    const int32_t result = Play(order, 36, 0);
    if (result == KRexecuteResultStarted) SetStates(KRpostureStanding, KRactionStateEmptyHanded);
    // The blow falls on the action point only; the remaining ticks just play the animation.
    if (result != KRexecuteResultActionPoint) return result;
    const KREngine* engine = KREngine::mpEngine;
    KRSequenceManager* manager = KRSequenceManager::Of(*this);
    if (engine == nullptr || manager == nullptr) return KRexecuteResultActionPoint;
    const QLGeoPoint2D here = sprite.mPositionMap;
    // The first actor in list order that passes all the tests is hit, which need not be the
    // nearest.
    for (KRElementActor* actor : engine->marrayActors) {
        if (actor == this || actor == nullptr || (actor->mulType & 7) != 7 || actor->mbInPlay == 0) continue;
        const QLGeoVector2D toOther = actor->mpSprite->mPositionMap - here;
        // The reach is a square, not a circle, and its edge is excluded: an offset of (39, 39) is
        // in reach, (40, 0) is not.
        if (!(toOther.x > -kSlapReach && toOther.x < kSlapReach && toOther.y > -kSlapReach && toOther.y < kSlapReach))
            continue;
        // The other must lie in exactly the slapper's own direction of the sixteen; a neighbouring
        // one does not count.
        if (KRPositionInterface::FacingOf(toOther) != sprite.muwDirection) continue;
        // The strength comes from the running element, cut to its low 16 bits, and is 0 when none
        // is running.
        const uint32_t value = mpRunningElement != nullptr ? mpRunningElement->mulValue : 0;
        auto* blow = new KRSequenceElement;
        blow->AsPhysicsOperation(1, KRcommandHit, actor, here, this, static_cast<uint16_t>(value & 0xFFFF), 20,
                                 sprite.muwDirection, 0);
        manager->LaunchSequenceElement(blow);
        // Ends the search, so one slap launches at most one blow.
        break;
    }
    return KRexecuteResultActionPoint;
}

// 243: kneeling beside a target that lies in action 112; lies down again
// (272) once it no longer does.
int32_t KRElementActorHuman::ExecuteStayBeside(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    // With no order the running element supplies the target, so the facing and mbOptionA can still
    // be read.
    KRSequenceElement* element = order != nullptr ? order->mpOwner : mpRunningElement;
    KRElement* target = element != nullptr ? element->mpTarget : nullptr;
    if (mbNewOrder != 0 && target != nullptr)
        sprite.muwDesiredDirection =
            KRPositionInterface::FacingOf(target->mpSprite->mPositionMap - sprite.mPositionMap);
    const int32_t result = Play(order, 34, 8);
    // The turn towards the target waits until the animation has left frame 0.
    if (sprite.muwFrame != 0) sprite.TurnFast();
    const KRElementActorHuman* human = AsHuman(target);
    if (order != nullptr && (human == nullptr || human->GetCurrentAction() != 112)) {
        // The order is rewritten in place: with a new ID and kind 272, the next Execute for it
        // goes to ExecuteLieDownAgain. This also happens when the target is missing or not human.
        order->NewID();
        order->meKind = 272;
    }
    if (result == KRexecuteResultStarted) {
        // A human who was not lying skips the getting down.
        if (element != nullptr && element->mbOptionA == 0) {
            // Steps the animation forward within this one tick until it leaves frame 0 or
            // IncrementFrame returns true. The bound keeps a row that never advances from hanging
            // the game: with 9 frames it stops after 640 steps.
            const uint16_t frames = sprite.GetNumberOfFrameForSprite(sprite.muwRow);
            for (uint32_t step = 0; sprite.muwFrame == 0 && step < 64u * (frames + 1u); ++step)
                if (sprite.IncrementFrame(Mode(0))) break;
        }
        SetStates(KRpostureStanding, KRactionStateEmptyHanded);
    }
    return result;
}

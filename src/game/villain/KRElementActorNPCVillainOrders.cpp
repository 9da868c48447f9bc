// The villain's orders, one tick at a time: the drunken stagger, walking
// and running, the shot with its trail or its noise, the punch, taking the
// Gatling gun, reloading, the turn, the lift wait; and the death that its
// menace group hears of. Other orders are the NPC's.
#include <algorithm>
#include <cmath>

#include "game/actors/KRFirearmInterface.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/actors/KRactionState.h"
#include "game/actors/KRexecuteResult.h"
#include "game/level/KREngine.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRFirearm.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSectorLift.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRElementActorNPCVillain.h"
#include "platform/zarsdlfw.h"

namespace {

// The handlers work out modes and methods as plain integers, while PerformMotion takes the enum
// types.
KRframeProgression VillainProgression(uint32_t mode) { return static_cast<KRframeProgression>(mode); }
KRmotionMethod VillainMethod(uint32_t method) { return static_cast<KRmotionMethod>(method); }

// The stagger's turns off the facing: mostly sideways, never straight on.
constexpr uint16_t kStaggerTurns[8] = {3, 4, 4, 5, 11, 12, 12, 13};
constexpr float kStaggerLength = 10.0f;
// A punch lands within this maximum-norm reach.
constexpr float kPunchReach = 30.0f;
// The lift wait: the remark near the first call, the calls' spacing.
constexpr int32_t kLiftFirstCall = 50;
constexpr int32_t kLiftNextCall = 500;
constexpr int32_t kLiftRemarkAt = 11;
// The posture of the eyes a shot's trail starts from.
constexpr uint32_t kEyesPosture = 15;
constexpr uint32_t kVillainNoise = 2;

}  // namespace

// Runs one tick of an order and returns its result code. With a null order the kind comes from
// meIdleAnimation, so a handler can be reached without an order and has to check before reading
// it.
int32_t KRElementActorNPCVillain::Execute(KROrder* order) {
    const uint32_t kind = order != nullptr ? order->meKind : meIdleAnimation;
    switch (kind) {
        case 0: {
            // Idling calls the actor class directly and passes over the NPC's Execute.
            const int32_t result = KRElementActor::Execute(order);
            // The roll runs from 0 to 4095, so the drink is the chance in 4096 for each idle tick:
            // alcohol 50 gives about one lurch in 82 ticks. A villain carrying out an actual order
            // of kind 0 does not stagger.
            if (order == nullptr && mubBloodAlcohol != 0 &&
                static_cast<uint32_t>(vardrand() & 0xFFF) < mubBloodAlcohol)
                Stagger();
            return result;
        }
        case 3:
        case 240: return ExecuteWalk(order, kind);
        case 5: return ExecuteRun(order);
        case 8: return ExecuteShot(order);
        case 36: return ExecutePunch(order);
        case 90: return ExecuteTakeGattling(order);
        case 104: return ExecuteTail(PlayNPC(order, 104, 0));
        case 106:
        case 107: {
            const int32_t result = PlayNPC(order, kind, 0);
            if (result != KRexecuteResultFinished) return ExecuteTail(result);
            mpSprite->DropFrameForCurrentRow();
            return KRexecuteResultFinished;
        }
        case 133: {
            // Append clears this option on the orders it makes; an order of kind 133 has it
            // cleared here, on its first tick.
            if (mbNewOrder != 0 && order != nullptr) order->mbOption2 = 0;
            const int32_t result = mpSprite->PerformMotion(order, NextLegOrder(), 133, KRmotionMethodFixedStep,
                                                           VillainProgression(0), false);
            if (result != KRexecuteResultFinished) return ExecuteTail(result);
            mpSprite->DropFrameForCurrentRow();
            return KRexecuteResultFinished;
        }
        case 136:
        case 137:
        case 138: return ExecuteReload(order, kind);
        case 154: {
            const int32_t result = PlayNPC(order, 154, 0);
            if (result == KRexecuteResultStarted) SetStates(KRpostureAtGatling, KRactionStateEmptyHanded);
            return result;
        }
        case 214: return ExecuteTurnTo(order);
        case 237: return ExecuteLiftWait(order);
        default: return KRElementActorNPC::Execute(order);
    }
}

// States are set only on the tick that reports the start, so later ticks do not overwrite what
// other code has set since.
int32_t KRElementActorNPCVillain::ExecuteTail(int32_t result) {
    if (result != KRexecuteResultStarted) return result;
    SetStates(KRpostureStanding, 1);
    return KRexecuteResultStarted;
}

// The order being carried out is at index 0, so the next one exists only from a count of two.
// PerformMotion is given it as a look-ahead, and EndOfLeg takes null to mean that the last leg is
// done.
KROrder* KRElementActorNPCVillain::NextLegOrder() const {
    const KRSequenceElement* running = mpRunningElement;
    return running != nullptr && running->mlstOrders.Count() >= 2 ? running->mlstOrders[1] : nullptr;
}

void KRElementActorNPCVillain::TurnDrunken() {
    // The mask makes the difference wrap around the 16 directions. Facing 15 with goal 1 gives 2,
    // which is near and turns with 5; facing 0 with goal 8 gives 8 and turns with 2. Values from
    // 14 up are the near ones on the other side.
    const int off = (mpSprite->muwDesiredDirection - mpSprite->muwDirection) & 15;
    mpSprite->TurnSlow(off <= 2 || off >= 14 ? 5 : 2);
}

void KRElementActorNPCVillain::MakeVillainNoise() {
    KRposition position;
    mpSprite->GetPosition(position);
    KRElementActorNPC::Noise(kVillainNoise, position, mpSprite->mPosition3D.z, this);
}

void KRElementActorNPCVillain::Stagger() {
    const KRFastFindGrid* grid = GetGrid();
    KRSequenceManager* manager = KRSequenceManager::Of(*this);
    if (grid == nullptr || manager == nullptr) return;
    // The table holds offsets in sixteenths of a circle, where 4 and 12 are right angles and make
    // up half the entries. Facing 14 with an offset of 4 gives 18, which the mask wraps to 2.
    const auto direction = static_cast<uint8_t>((mpSprite->muwDirection + kStaggerTurns[vardrand() & 7]) & 15);
    QLGeoVector2D step;
    step.SetSector0to15(direction, 1.0f);
    step.y *= KRPositionInterface::kFlatFactor;
    const QLGeoPoint2D here = GetMapPoint();
    const QLGeoPoint2D there(here.x + step.x * kStaggerLength, here.y + step.y * kStaggerLength);
    // A blocked step is dropped without trying another direction; a later idle tick may roll
    // again.
    if (!grid->IsStraightMovementAutorized(here, there, GetLevel(), *mpSprite->GetMoveBox(GetPosture()))) return;
    auto* lurch = new KRSequenceElement;
    // The lurch is launched as an ordinary move whose kind is 133, the one Execute plays in fixed
    // steps.
    lurch->AsGenericMove(1, KRcommandMove, this, there, 133, nullptr, 0.0f, false, false);
    manager->LaunchSequenceElement(lurch);
}

// Finishes a walk or run leg for both handlers and returns the finished code, so they can return
// its result directly. Outside a door command it only resets posture and action state.
int32_t KRElementActorNPCVillain::EndOfLeg() {
    SetStates(KRpostureStanding, KRactionStateEmptyHanded);
    KRSprite& sprite = *mpSprite;
    if (mpRunningElement != nullptr && mpRunningElement->meCommand == KRcommandPassDoor) {
        if (sprite.mpDoor != nullptr)
            PassDoor(sprite.mpDoor, sprite.mbDoorDirection != 0);
        else if (NextLegOrder() == nullptr)
            sprite.mbAntiCollision = 1;  // arrived
    }
    return KRexecuteResultFinished;
}

// 3 and 240: the walk, drunk or sober.
int32_t KRElementActorNPCVillain::ExecuteWalk(KROrder* order, uint32_t kind) {
    const uint32_t progression = order != nullptr && order->mbOption1 != 0 ? 13 : 0;
    if (mubBloodAlcohol != 0)
        TurnDrunken();
    else
        mpSprite->Turn();
    DontFixDirectionOnViewTarget();
    // Heavy drink is tested first and overrides the kind. Alcohol 60 turns fast for both 3 and
    // 240, while at 50 or less kind 240 goes straight and kind 3 walks.
    const uint32_t method = mubBloodAlcohol > 50 ? KRmotionMethodTurnFast
                            : kind == 240       ? KRmotionMethodStraight
                                                : KRmotionMethodWalk;
    // Both kinds play animation 3; 240 differs only in its motion method.
    const int32_t result = mpSprite->PerformMotion(order, NextLegOrder(), 3, VillainMethod(method),
                                                   VillainProgression(progression), false);
    return result == KRexecuteResultFinished ? EndOfLeg() : ExecuteTail(result);
}

// 5: the run.
int32_t KRElementActorNPCVillain::ExecuteRun(KROrder* order) {
    // Drink does not slow the turn of a run as it does for a walk. The start is handled here and
    // not by ExecuteTail, because the action state has to be hurrying.
    mpSprite->Turn();
    DontFixDirectionOnViewTarget();
    const int32_t result =
        mpSprite->PerformMotion(order, NextLegOrder(), 5, KRmotionMethodRun, VillainProgression(0), false);
    if (result == KRexecuteResultFinished) return EndOfLeg();
    if (result == KRexecuteResultStarted) SetStates(KRpostureStanding, KRactionStateHurrying);
    return result;
}

// 8: aims on the first tick, fires at the action frame.
int32_t KRElementActorNPCVillain::ExecuteShot(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    if (mbNewOrder != 0 && order != nullptr) {
        SetStates(KRpostureStanding, KRactionStateAiming);
        // The target's position is read once, on the first tick. The facing is worked out from
        // this point and does not follow a target that moves while the villain aims. An order
        // without a target keeps the point stored by Translate.
        if (order->mpTarget != nullptr) order->mVector3D = order->mpTarget->mpSprite->mPosition3D;
        const QLGeoVector3D& from = sprite.mPosition3D;
        sprite.muwDesiredDirection =
            KRPositionInterface::DirectionOf(QLGeoVector2D(order->mVector3D.x - from.x, order->mVector3D.y - from.y));
    }
    sprite.TurnFast();
    const int32_t result = PlayNPC(order, 8, 0);
    switch (result) {
        // A shot starts standing and leaves the villain kneeling when it ends.
        case KRexecuteResultFinished:
            SetStates(KRpostureKneeling, KRactionStateEmptyHanded);
            return KRexecuteResultFinished;
        case KRexecuteResultStarted:
            SetStates(KRpostureStanding, KRactionStateAiming);
            return KRexecuteResultStarted;
        // The shot leaves at this frame, and the order goes on until a later tick reports the
        // finish.
        case KRexecuteResultActionPoint:
            if (order != nullptr) FireAt(*order);
            return KRexecuteResultActionPoint;
        default: return result;
    }
}

// Fires at the target itself if there is one, else at the stored point, then shows the shot either
// as noise or as a trail, not both.
void KRElementActorNPCVillain::FireAt(KROrder& order) {
    KRElement* target = order.mpTarget;
    const QLGeoPoint3D point(order.mVector3D.x, order.mVector3D.y, order.mVector3D.z);
    if (target != nullptr)
        Shoot(target, mpFirearm, false);
    else
        Shoot(point, mpFirearm, false);
    // The test keeps the count from going below zero and wrapping round.
    if (muwNumberOfBullets > 0) --muwNumberOfBullets;
    KREngine* engine = KREngine::mpEngine;
    // A trail needs a firearm that leaves one and an engine to draw it in; if either is lacking,
    // the shot makes noise.
    if (mpFirearm == nullptr || !mpFirearm->LeavesShotTrail() || engine == nullptr) {
        MakeVillainNoise();
        return;
    }
    // The marked firearm fires unheard and leaves a trail along the shot.
    QLGeoPoint3D from;
    ComputeEyesPoint(from, kEyesPosture);
    // The trail's end starts as the aimed point and is replaced when there is a target: by the eye
    // point for an NPC, by the present position for anything else. The cast of a null target gives
    // null, so a shot at a bare point passes through both tests.
    QLGeoPoint3D to = point;
    if (const auto* npc = dynamic_cast<const KRElementActorNPC*>(target))
        to = npc->ViewEyePoint();
    else if (target != nullptr)
        to = QLGeoPoint3D(target->mpSprite->mPosition3D.x, target->mpSprite->mPosition3D.y,
                          target->mpSprite->mPosition3D.z);
    engine->AddShotTrace(from, to);
}

// 36: the punch lands at the action frame on a target within reach.
int32_t KRElementActorNPCVillain::ExecutePunch(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    KRElement* target = order != nullptr ? order->mpTarget : nullptr;
    // An order without a target of its own falls back on the one of the running element. If
    // neither has one, the punch is still played but hits nothing.
    if (target == nullptr && mpRunningElement != nullptr) target = mpRunningElement->mpTarget;
    if (mbNewOrder != 0 && target != nullptr)
        sprite.muwDesiredDirection = KRPositionInterface::FacingOf(target->GetMapPoint() - GetMapPoint());
    sprite.TurnFast();
    const int32_t result = PlayNPC(order, 36, 0);
    if (result != KRexecuteResultActionPoint) return ExecuteTail(result);
    KRSequenceManager* manager = KRSequenceManager::Of(*this);
    if (target == nullptr || manager == nullptr) return KRexecuteResultActionPoint;
    const QLGeoVector3D reach = target->mpSprite->mPosition3D - sprite.mPosition3D;
    // Distance is measured at the moment of the blow, so a target that stepped away is missed. The
    // largest of the three offsets counts: (20, 25, 0) gives 25 and lands, while exactly 30 does
    // not.
    if (reach.MaxNorm() < kPunchReach) {
        auto* blow = new KRSequenceElement;
        // The hit is a command launched for the target, not for the villain, whose place and
        // facing go along with it.
        blow->AsPhysicsOperation(1, KRcommandHit, target, GetMapPoint(), this, 10, 50, sprite.muwDirection, 0);
        manager->LaunchSequenceElement(blow);
    }
    return KRexecuteResultActionPoint;
}

// 90: takes its place at the Gatling gun it mans.
int32_t KRElementActorNPCVillain::ExecuteTakeGattling(KROrder* order) {
    // The result is ignored, since taking the gun is done within a single tick.
    PlayNPC(order, 67, 11);
    SetStates(KRpostureAtGatling, KRactionStateEmptyHanded);
    // From now on a tick without an order runs kind 67, so the villain stays in the gun's
    // animation between orders.
    meIdleAnimation = 67;
    if (KRElementObject* gun = mpGattling; gun != nullptr) {
        // The gun's own direction is kept and the villain is fitted to it; UseGattling may have
        // turned the gun beforehand.
        const uint16_t facing = gun->mpSprite->muwDirection;
        PlaceAtGattling(*gun, facing);
    }
    return KRexecuteResultFinished;
}

// 136 to 138: reloading standing, held or lying; the magazine is full after.
int32_t KRElementActorNPCVillain::ExecuteReload(KROrder* order, uint32_t kind) {
    const int32_t result = PlayNPC(order, kind, 0);
    if (result == KRexecuteResultFinished) {
        // Start and end postures differ. Kind 136 starts kneeling and ends standing, and 137
        // starts lying and ends kneeling. Kind 138 starts riding and keeps its states at the end,
        // dropping the row's frame instead.
        if (kind == 136) SetStates(KRpostureStanding, KRactionStateEmptyHanded);
        if (kind == 137) SetStates(KRpostureKneeling, KRactionStateEmptyHanded);
        if (kind == 138) mpSprite->DropFrameForCurrentRow();
        // The count is a signed byte, so a larger magazine is capped: 200 is stored as 127, where
        // a bare cast would give -56.
        mubCartridgesLeft = static_cast<int8_t>(std::min<uint16_t>(MagazineSize(), 127));
        return KRexecuteResultFinished;
    }
    if (result == KRexecuteResultStarted) {
        const uint32_t posture = kind == 136 ? KRpostureKneeling : kind == 137 ? KRpostureLying : KRpostureRiding;
        SetStates(posture, KRactionStateEmptyHanded);
    }
    return result;
}

// 214: turns to the direction its element carries, stepping on the spot.
int32_t KRElementActorNPCVillain::ExecuteTurnTo(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    // The order's owner is preferred to the running element. With neither, the villain keeps the
    // direction it already wants.
    const KRSequenceElement* element = order != nullptr && order->mpOwner != nullptr ? order->mpOwner : mpRunningElement;
    const auto direction = static_cast<uint16_t>((element != nullptr ? element->mulValue : sprite.muwDesiredDirection) & 15);
    sprite.muwDesiredDirection = direction;
    const bool turning = sprite.TurnFast();
    // While the sprite is still turning it plays the walking animation 3 on the spot, afterwards
    // 133.
    const int32_t result = sprite.PerformMotion(order, NextLegOrder(), turning ? 3 : 133, KRmotionMethodFixedStep,
                                                VillainProgression(0), false);
    if (result != KRexecuteResultFinished) return ExecuteTail(result);
    SetStates(KRpostureStanding, KRactionStateEmptyHanded);
    // Facing and goal are both set at the end, so the villain faces the requested direction
    // exactly even if the animation finished before the turn.
    sprite.muwDirection = sprite.muwDesiredDirection = direction;
    return KRexecuteResultFinished;
}

// 237: waits at a lift for its turn; going down, a long wait makes the
// villain call out.
int32_t KRElementActorNPCVillain::ExecuteLiftWait(KROrder* order) {
    if (mbNewOrder != 0) {
        SetDefaultWaitAction(false);
        // The countdown is reset for each new order, so one wait does not inherit the ticks of
        // another.
        mlWaitCounter = kLiftFirstCall;
    }
    KRSequenceElement* element = order != nullptr ? order->mpOwner : mpRunningElement;
    KRSectorLift* lift = element != nullptr ? KRSectorLift::Of(element->mpSector) : nullptr;
    const KRDoor* door = element != nullptr ? element->mpDoor : nullptr;
    if (lift == nullptr || door == nullptr) return KRexecuteResultFailed;
    // The villain has to stand in the door's first sector to wait here; the separate result tells
    // the caller that it is at the wrong place.
    if (mpSprite->mpSector != door->mpFirstSector) return KRexecuteResultLiftElsewhere;
    if (door->mulKind == KRDoor::kLiftSecond) {
        // The lift is marked as taken in the same tick as the test, before the order finishes, so
        // another character asking later finds it occupied.
        if (lift->IsAutorizedDownwards()) {
            lift->SetOccupiedDownwards(this, true);
            return KRexecuteResultFinished;
        }
        // `waited` is the value before the decrement. Starting from 50, the remark falls on the
        // 40th waiting tick (11) and the noise on the 50th (1). The counter then starts at 500, so
        // the next remark comes 490 ticks later and the next noise 10 ticks after that.
        const int32_t waited = mlWaitCounter--;
        if (waited == 1) {
            MakeVillainNoise();
            mlWaitCounter = kLiftNextCall;
        } else if (waited == kLiftRemarkAt) {
            SayRemark(KRremarkBattlePositions, 2);
        }
    } else if (lift->IsAutorizedUpwards()) {
        lift->SetOccupiedUpwards(this, true);
        return KRexecuteResultFinished;
    }
    // Plays the idle animation while waiting; its result is dropped, since the wait itself is
    // still running. meIdleAnimation must not be 237 here, or the call would lead back into this
    // method. With idle kind 0 a drunk villain can also stagger while it waits.
    Execute(nullptr);
    return KRexecuteResultRunning;
}

// --- its death ------------------------------------------------------------------------

void KRElementActorNPCVillain::Kill() {
    // The NPC's death leaves the AI state 0: whether it menaced is read first.
    const bool menacing = mulAIState == 5;
    KRElementActorNPC::Kill();
    if (!menacing) return;
    // A follower reports only to its leader and leaves the other members alone. The leader is told
    // only if PresentVillain returns it and it is not the dying villain itself.
    if (mbMenacerLeader == 0) {
        if (KRElementActorNPC* leader = PresentVillain(mpMenacerLeader); leader != nullptr && leader != this)
            leader->ThinkOn(kMenaceCancelled);
        return;
    }
    // A dying leader tells its members one by one, leaving out itself and those for which
    // PresentVillain returns null.
    for (KRElementActorNPC* member : mlistUs)
        if (member != this && PresentVillain(member) != nullptr) member->ThinkOn(kMenaceCancelled);
}

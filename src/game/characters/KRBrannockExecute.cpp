// How Brannock's own orders play, one tick at a time: the stab, the punch,
// the watch laid down and taken back, pick-ups, a body carried, dropped or
// taken into a building, climbing, the tether held, handed over or put
// down, a horse tied up, the knife taken in hand, put away and thrown; and
// his seek moves while he holds or carries something. Every other order is
// the player character's.
#include <cmath>

#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRProjectileInterface.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/actors/KRactionState.h"
#include "game/actors/KRexecuteResult.h"
#include "game/characters/KRBrannock.h"
#include "game/level/KRElementObjectInterface.h"
#include "game/level/KRElementTargetInterface.h"
#include "game/level/KREngine.h"
#include "game/level/KRWatchMusic.h"
#include "game/sound/KRSound.h"
#include "game/sound/KRSoundSourceClock.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorLift.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoVector2D.h"
#include "geometry/QLGeoVector3D.h"

namespace {

// Lets the calls below write progression modes as plain numbers. The number goes through
// unchecked, so it must be one PerformAction and PerformMotion accept.
KRframeProgression BrannockMode(uint32_t mode) { return static_cast<KRframeProgression>(mode); }

// The object rows: held in his hand, resting, a knotted tether.
constexpr uint32_t kBrannockHeldRow = 108;
constexpr uint32_t kBrannockRestingRow = 7;
constexpr uint32_t kBrannockKnottedRow = 21;
// An animation of the watch object, set when it is laid down. It has nothing to do with order kind
// 123, the handing over in Execute.
constexpr uint32_t kBrannockWatchResting = 123;
// The screen's squash of a facing, and the hidden outline's ticks.
constexpr float kBrannockFacing = 0.57357645f;
constexpr int32_t kBrannockOutlineTicks = 20;
// The knife flies 20 units a tick; its damage falls off past these.
constexpr float kKnifeStep = 20.0f;
// Up to this length the knife does its full 150. The value meets the fall-off formula in
// KnifeDamage exactly: 230.6 / 1.153 is 200, and 450 - 1.5 * 200 is 150. Change one and the other
// must follow, or the damage jumps at this distance.
constexpr float kKnifeFullDamage = 230.6f;
// Half the day value, as kThrowRangeNight is half of kThrowRange. The doubled slope in KnifeDamage
// makes up for it: 115.3 / 1.153 is 100, and 450 - 3 * 100 is 150.
constexpr float kKnifeFullDamageNight = 115.3f;
// Stretches the y part of a flight before its length is taken: 100 units along y count as 133,
// while 100 along x count as 100.
constexpr float kKnifeSquash = 1.33f;
// The blows: the stab's, and the punch's strength and knock-out.
constexpr uint16_t kStabDamage = 1000;
constexpr uint16_t kPunchStrength = 10;
// Handed over with the strength in the hit. ExecutePunch puts 0 in its place for the standing
// punch (36) when the engine's mbAlternateBodyPoints is set.
constexpr uint16_t kPunchKnockOut = 50;

// The sector type is a set of bits, so it is masked and not compared. A sprite without a sector
// counts as outside.
bool BrannockInBuilding(const KRSprite& sprite) {
    return sprite.mpSector != nullptr && (sprite.mpSector->mulType & KRsectorTypeBuilding) != 0;
}

// The ticks left and the total are set together, so the outline starts from its beginning even if
// an earlier one was still running.
void BrannockRestartOutline(KRElementActorHuman& human) {
    human.mbHulkFading = 1;
    human.mfHulkDuration = 1.0f;
    human.mslHulkTicksLeft = kBrannockOutlineTicks;
    human.mulHulkTicksTotal = kBrannockOutlineTicks;
}

// The 16-bit direction of a climbing spot (a lift), else his own.
uint16_t BrannockSectorDirection(const KRSprite& sprite) {
    // The mask keeps the lift's direction within 0 to 15, the range of the sprite's 16 directions.
    // Without a lift sector the caller gets his present direction back and he does not turn.
    if (const auto* lift = dynamic_cast<const KRSectorLift*>(sprite.mpSector))
        return static_cast<uint16_t>(lift->muwDirection & 15);
    return sprite.muwDirection;
}

}  // namespace

uint16_t KRBrannock::KnifeDamage(float length, bool shortRange) {
    const float full = shortRange ? kKnifeFullDamageNight : kKnifeFullDamage;
    const float range = shortRange ? kThrowRangeNight : kThrowRange;
    if (length <= full) return 150;
    // Past the range the fall-off would turn negative: a target that
    // stepped out of range during the throw takes nothing.
    if (length >= range) return 0;
    // The slope doubles at night because the distances are halved. The cast drops the fraction,
    // and the test on the next line keeps a result of 0 or less from being cast to an unsigned
    // value.
    const float damage = 450.0f - (shortRange ? 3.0f : 1.5f) * length / 1.153f;
    return damage <= 0.0f ? 0 : static_cast<uint16_t>(damage);
}

// True also means that mpRunningElement is not null, which the callers rely on when they read its
// target or priority straight afterwards. They ask on an order's first tick and mostly again at
// the deed, since the target can change while the animation plays.
bool KRBrannock::IsRunningElementValid() {
    return mpRunningElement != nullptr && CheckSequenceElementValidity(mpRunningElement, true);
}

// Sets only the desired direction; the turning itself is done by Turn or TurnFast in the ticks
// that follow. With no target on the element or the order he keeps the direction he had.
void KRBrannock::FaceTarget() {
    KRElement* target = mpRunningElement != nullptr ? mpRunningElement->mpTarget : nullptr;
    // The element's target comes first; the order's own target is a fallback for elements that
    // name none.
    if (target == nullptr && mpCurrentOrder != nullptr) target = mpCurrentOrder->mpTarget;
    if (target == nullptr) return;
    KRSprite& sprite = *mpSprite;
    sprite.muwDesiredDirection =
        static_cast<uint16_t>((target->GetMapPoint() - sprite.mPositionMap).GetSector0to15(kBrannockFacing) & 15);
}

// Must run after his own motion of the tick: it copies the position he has now, so an earlier call
// would leave the body a tick behind. Does nothing without a body, so callers need not test.
void KRBrannock::BodyFollows(bool takeShadow) {
    if (mpCarriedBody == nullptr) return;
    mpCarriedBody->CopyPositionMapEtc(this, false);
    mpCarriedBody->mpSprite->ComputeDisplayOrder(mpSprite, false);
    // The shadow zone is passed on for ordinary walking and carrying. The pick-up, the railroad
    // and the seek moves pass false and leave the body's zone as it was.
    if (takeShadow) mpCarriedBody->SetShadowZone(GetShadowZone());
}

// Only the place and display order are copied here. Row, direction and frame are the work of
// HeldObjectInStep, which the moving orders call next.
void KRBrannock::HeldObjectFollows() {
    KRElement* held = KRElementOf(mpHeldObject);
    if (held == nullptr) return;
    held->CopyPositionMapEtc(this, false);
    held->mpSprite->ComputeDisplayOrder(mpSprite, false);
}

// Keeps the object's picture matched to his: same direction, same frame number, in the row for
// being held. It reads his sprite, so it has to come after his animation has advanced.
void KRBrannock::HeldObjectInStep() {
    KRElement* held = KRElementOf(mpHeldObject);
    KRElementObjectInterface* object = KRElementObjectInterfaceOf(mpHeldObject);
    if (held == nullptr || object == nullptr) return;
    // Set only on a change, so that the object's animation is not set anew on each tick of a walk.
    if (object->GetObjectAnimation() != kBrannockHeldRow) object->SetObjectAnimation(kBrannockHeldRow);
    KRSprite& its = *held->mpSprite;
    its.muwDirection = mpSprite->muwDirection;
    // The table gives the first row of the animation and the direction is added to it: if the
    // table held 40, direction 5 would select row 45. An object whose table does not reach this
    // animation keeps its row.
    const uint16_t row = static_cast<uint32_t>(its.marrayRowOfAnimation.Count()) > kBrannockHeldRow
                             ? static_cast<uint16_t>(its.marrayRowOfAnimation[kBrannockHeldRow] + its.muwDirection)
                             : its.muwRow;
    // A second guard: the table entry plus the direction may still lie past the sprite's rows, and
    // then the old row stays.
    if (row < its.GetRows().Count()) its.muwRow = row;
    its.muwFrame = mpSprite->muwFrame;
}

// Called by the carry and climb orders when their motion finishes. A door command passes the door;
// otherwise anti-collision goes on, but not before the last leg.
int32_t KRBrannock::EndOfLeg() {
    KRSprite& sprite = *mpSprite;
    if (mpRunningElement != nullptr && mpRunningElement->meCommand == KRcommandPassDoor) {
        // The door and the side he comes from are taken from the sprite, not from the element.
        // Without a door on the sprite nothing is passed and the leg still ends as finished.
        if (sprite.mpDoor != nullptr) PassDoor(sprite.mpDoor, sprite.mbDoorDirection != 0);
    } else if (mpRunningElement == nullptr || mpRunningElement->mlstOrders.Count() < 2) {
        // The list still includes the order being played, so fewer than two means that no further
        // leg waits. With another leg to come the flag is left alone.
        sprite.mbAntiCollision = 1;
    }
    return KRexecuteResultFinished;
}

void KRBrannock::RestartOutlinesInBuilding() {
    if (!BrannockInBuilding(*mpSprite)) return;
    mbSelectionShown = 0;
    mbHulkFading = 1;
    mfHulkDuration = 1.0f;
    KRElementActorHuman* body = mpCarriedBody;
    // On a pick-up the body is not yet on his shoulder at the first tick, so it is found as the
    // element's target. On a drop mpCarriedBody is already there and is used.
    if (body == nullptr && mpRunningElement != nullptr) body = KRElementActorHuman::AsHuman(mpRunningElement->mpTarget);
    if (body != nullptr) BrannockRestartOutline(*body);
}

// Puts the watch back into its carried state: out of play, its music silent, and the flag set. The
// flag and mbInPlay must change together, as ExecutePlaceWatch does the reverse of both.
void KRBrannock::TakeWatchBack() {
    if (KRElement* watch = KRElementOf(mpWatch)) watch->mbInPlay = 0;
    KRnoise& noise = KRWatchMusic::mnoise;
    // The type has to be set before SetVolumeFromType, which works the volume out from it.
    noise.mulType = KRWatchMusic::kSilent;
    KRWatchMusic::SetVolumeFromType(noise);
    if (const KRSound* sound = KRSound::mpSound) {
        if (KRSoundSourceClock* clock = sound->GetClockSource()) clock->Stop();
    }
    mubHasWatch = 1;
}

// Shared body of his simple deeds. On the first tick a refused element ends the order before any
// turn or animation. Later ticks turn and advance the animation, and the caller watches the result
// for the action point. A null order skips the test and the facing.
int32_t KRBrannock::PlayOwnOrder(KROrder* order, uint32_t animation, bool face, bool fast, uint32_t posture,
                                 uint32_t actionState) {
    KRSprite& sprite = *mpSprite;
    if (order != nullptr && mbNewOrder != 0) {
        if (!IsRunningElementValid()) return KRexecuteResultFinished;
        if (face) FaceTarget();
    }
    if (fast)
        sprite.TurnFast();
    else
        sprite.Turn();
    const int32_t result = sprite.PerformAction(order, animation, BrannockMode(0), false);
    // The states change when the animation starts, not when the order arrives, so an order refused
    // on its first tick leaves posture and action state as they were.
    if (result == KRexecuteResultStarted) SetStates(posture, actionState);
    return result;
}

// Sends his own order kinds to their methods and leaves the rest to the player character. The
// cases share one number space with the idle animations, so a new case here can also catch an idle
// of that number.
int32_t KRBrannock::Execute(KROrder* order) {
    // Without an order his idle animation stands in for the kind: 42 leads to ExecuteCarry, 181 to
    // ExecuteKnifeInHand and 0 to ExecuteIdle. These methods must therefore cope with a null
    // order.
    const uint32_t kind = order != nullptr ? order->meKind : meIdleAnimation;
    switch (kind) {
        case 0:
        case 217:
        case 220:
        case 221:
            return ExecuteIdle(order, kind);
        case 3:
        case 4:
            return ExecuteWalk(order);
        case 35:
        case 111:
            return ExecuteStab(order, kind);
        case 36:
        case 112:
            return ExecutePunch(order, kind);
        case 38:
            return ExecutePlaceWatch(order, 38, KRpostureStanding);
        case 251:
            // The lying order has its own number but plays animation 183, which is shared with
            // taking the watch or the knife back while lying.
            return ExecutePlaceWatch(order, 183, KRpostureLying);
        case 39:
            return ExecutePickUp(order);
        case 250:
            return ExecuteTakeWatchBackLying(order);
        case 253:
            return ExecuteTakeKnifeBackLying(order);
        case 41:
            return ExecutePickUpBody(order);
        case 42:
        case 230:
            return ExecuteCarry(order, kind);
        case 43:
            return ExecuteDropBody(order);
        case 269:
            return ExecuteDropIntoBuilding(order);
        case 45:
        case 46:
        case 47:
        case 48:
            return ExecuteClimb(order, kind);
        case 224:
            return ExecuteTurnOnTheSpot(order);
        case 267:
            return ExecuteRailroad(order);
        case 123:
            return ExecuteHandOver(order);
        case 147:
            return ExecuteTieHorse(order);
        case 181:
            return ExecuteKnifeInHand(order);
        case 182:
            return ExecutePutKnifeAway(order);
        case 203:
            return ExecuteKnifeThrow(order);
        default:
            return KRElementActorPC::Execute(order);
    }
}

// 250: the watch taken back lying, without a second check.
int32_t KRBrannock::ExecuteTakeWatchBackLying(KROrder* order) {
    const int32_t result = PlayOwnOrder(order, 183, false, false, KRpostureLying, KRactionStateEmptyHanded);
    if (result == KRexecuteResultActionPoint) TakeWatchBack();
    return result;
}

// 253: the knife pulled out of its target, lying.
int32_t KRBrannock::ExecuteTakeKnifeBackLying(KROrder* order) {
    const int32_t result = PlayOwnOrder(order, 183, false, false, KRpostureLying, KRactionStateEmptyHanded);
    // The element is tested again before the knife changes hands, as the target may have become
    // invalid since the first tick.
    if (result != KRexecuteResultActionPoint || !IsRunningElementValid()) return result;
    // The target's hold on the knife is cleared first, whether it is an actor or a script target.
    // Otherwise it would still count the knife as stuck in it while he has it in his pocket.
    KRElement* target = mpRunningElement->mpTarget;
    if (KRElementActor* actor = target != nullptr ? target->AsActor() : nullptr)
        actor->SetKnife(nullptr);
    else if (KRElementTargetInterface* script = KRElementTargetInterfaceOf(target))
        script->SetKnife(nullptr);
    if (KRElement* knife = KRElementOf(mpKnife)) knife->mbInPlay = 0;
    mubHasKnife = 1;
    return result;
}

// 224: the held object or the body turns with him.
int32_t KRBrannock::ExecuteTurnOnTheSpot(KROrder* order) {
    // Applies to the holding and carrying postures; any other posture goes to the player
    // character's turn. TurnFast returns true while there is turning left, so the order runs until
    // his own turn is done and does not wait for the other sprite.
    const uint32_t posture = GetPosture();
    KRElement* other = posture == KRpostureHolding   ? KRElementOf(mpHeldObject)
                       : posture == KRpostureCarrying ? static_cast<KRElement*>(mpCarriedBody)
                                                      : nullptr;
    if (posture != KRpostureHolding && posture != KRpostureCarrying) return KRElementActorPC::Execute(order);
    const bool turned = mpSprite->TurnFast();
    if (other != nullptr) other->mpSprite->TurnFast();
    return turned ? KRexecuteResultRunning : KRexecuteResultFinished;
}

// 267: what he carries or holds goes over the rails with him.
int32_t KRBrannock::ExecuteRailroad(KROrder* order) {
    // The player character moves him first; the body and the object are then set to the new place.
    // Both follow calls are harmless when he has nothing, so no posture test is needed.
    const int32_t result = KRElementActorPC::Execute(order);
    BodyFollows(false);
    HeldObjectFollows();
    HeldObjectInStep();
    return result;
}

// 181: without an order, the idle of the knife-ready state.
int32_t KRBrannock::ExecuteKnifeInHand(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    // Reached when his idle animation is 181. It plays on until ExecutePutKnifeAway or another
    // order changes the idle.
    if (order == nullptr) return sprite.PerformAction(nullptr, 181, BrannockMode(12), false);
    if (mbNewOrder != 0) {
        SetStates(KRpostureStanding, KRactionStateSecondWeapon);
        // Keeps the knife in view after the order ends: the next tick without an order takes this
        // number as its kind and comes back to this method.
        meIdleAnimation = kKnifeIdle;
    }
    return sprite.PerformAction(order, 181, BrannockMode(0), false);
}

int32_t KRBrannock::ExecutePutKnifeAway(KROrder* order) {
    if (order != nullptr && mbNewOrder != 0) {
        SetStates(KRpostureStanding, KRactionStateEmptyHanded);
        // Idle 0 is restored on the first tick, before the animation has played, so from here on
        // he no longer falls back to the knife idle.
        meIdleAnimation = 0;
    }
    return mpSprite->PerformAction(order, 182, BrannockMode(0), false);
}

// 203: the knife leaves at the action frame.
int32_t KRBrannock::ExecuteKnifeThrow(KROrder* order) {
    // The order is number 203 but the animation is 44. The target is tested on the first tick and
    // again when the knife should leave; if the second test fails, the knife stays with him and
    // the action state is not changed.
    KRSprite& sprite = *mpSprite;
    if (order != nullptr && mbNewOrder != 0) {
        if (!IsRunningElementValid()) return KRexecuteResultFinished;
        FaceTarget();
    }
    sprite.TurnFast();
    const int32_t result = sprite.PerformAction(order, 44, BrannockMode(0), false);
    if (result == KRexecuteResultActionPoint && IsRunningElementValid()) {
        ThrowKnife(mpRunningElement->mpTarget);
        SetStates(KRpostureStanding, KRactionStateEmptyHanded);
    }
    return result;
}

// Handles the plain idle and three counted waits. Holding and carrying need their own rows; in any
// other posture kinds 0 and 217 go to the player character.
int32_t KRBrannock::ExecuteIdle(KROrder* order, uint32_t kind) {
    KRSprite& sprite = *mpSprite;
    int32_t result = 0;
    switch (kind) {
        case 220:
            result = sprite.PerformAction(order, 45, BrannockMode(10), false);
            if (result == KRexecuteResultStarted) SetPosture(KRpostureOnLadder);
            break;
        case 221:
            result = sprite.PerformAction(order, 42, BrannockMode(10), false);
            if (result == KRexecuteResultStarted) SetPosture(KRpostureCarrying);
            // This wait counts before it tests: with a counter of 3 the third tick brings it to 0
            // and finishes. A counter of 0 finishes on the first tick.
            if (mlWaitCounter > 0) --mlWaitCounter;
            return mlWaitCounter <= 0 ? KRexecuteResultFinished : result;
        default: {
            const uint32_t posture = GetPosture();
            if (posture == KRpostureHolding) {
                result = sprite.PerformAction(order, 3, BrannockMode(10), false);
                if (result == KRexecuteResultStarted) {
                    SetPosture(KRpostureHolding);
                    HeldObjectInStep();
                }
            } else if (posture == KRpostureCarrying) {
                result = sprite.PerformAction(order, 42, BrannockMode(10), false);
                // He may stand still while his shadow zone changes, so the body's zone is
                // refreshed here on each tick.
                if (mpCarriedBody != nullptr) mpCarriedBody->SetShadowZone(GetShadowZone());
                if (result == KRexecuteResultStarted) SetPosture(KRpostureCarrying);
            } else {
                return KRElementActorPC::Execute(order);
            }
            // Plain idle has no end of its own and must not use up the wait counter, so it returns
            // before the countdown.
            if (kind == 0) return result;
            break;
        }
    }
    // A counted wait.
    if (mlWaitCounter == 0) return KRexecuteResultFinished;
    --mlWaitCounter;
    return result;
}

// The walk itself is the player character's; what he has with him is brought along afterwards. A
// held object takes precedence over a body.
int32_t KRBrannock::ExecuteWalk(KROrder* order) {
    if (mpHeldObject == nullptr && mpCarriedBody == nullptr) return KRElementActorPC::Execute(order);
    const int32_t result = KRElementActorPC::Execute(order);
    const KRSprite& sprite = *mpSprite;
    if (mpHeldObject != nullptr) {
        const QLGeoVector3D& now = sprite.mPosition3D;
        const QLGeoVector3D& before = sprite.mPreviousPosition3D;
        // The place is copied only when he has moved this tick, but the object's frame is matched
        // every time, since his animation can advance on the spot.
        if (now.x != before.x || now.y != before.y || now.z != before.z) HeldObjectFollows();
        HeldObjectInStep();
        // Set after the player character's walk, so that whatever posture that left, he ends the
        // tick as holding. The last tick drops the action state back to empty-handed.
        SetStates(KRpostureHolding, result == KRexecuteResultFinished ? KRactionStateEmptyHanded : KRactionStateActing);
    } else {
        BodyFollows(true);
    }
    return result;
}

// The order's number is also its animation, 35 or 111. The damage is not applied here: at the
// action point a sequence element carries it to the target, with him as the source.
int32_t KRBrannock::ExecuteStab(KROrder* order, uint32_t kind) {
    const int32_t result = PlayOwnOrder(order, kind, true, true, KRpostureStanding, KRactionStateEmptyHanded);
    if (result != KRexecuteResultActionPoint || !IsRunningElementValid()) return result;
    // The element is created only when there is a manager to hand it to. Without one the stab
    // plays but has no effect.
    if (KRSequenceManager* manager = KRSequenceManager::mpInstance) {
        auto* stab = new KRSequenceElement;
        stab->AsPhysicsOperation(1, KRcommandStabbed, mpRunningElement->mpTarget, GetMapPoint(), this,
                                 kStabDamage, 0, 0, 0);
        manager->LaunchSequenceElement(stab);
    }
    return KRexecuteResultActionPoint;
}

// Two blows in one method: 36 plays at once, while 112 first launches an element to hold the
// target in place. Both strike at the action point through a sequence element, like the stab.
int32_t KRBrannock::ExecutePunch(KROrder* order, uint32_t kind) {
    KRSequenceManager* manager = KRSequenceManager::mpInstance;
    // At a lying target he stoops: it is held still at once.
    if (kind == 112 && order != nullptr && mbNewOrder != 0) {
        if (!IsRunningElementValid()) return KRexecuteResultFinished;
        if (manager != nullptr) {
            auto* hold = new KRSequenceElement;
            hold->AsInteraction(1, KRcommandStayBeside, mpRunningElement->mpTarget, this, 0, 0, 0);
            manager->LaunchSequenceElement(hold);
        }
    }
    const int32_t result = PlayOwnOrder(order, kind, true, true, KRpostureStanding, KRactionStateEmptyHanded);
    if (result != KRexecuteResultActionPoint) return result;
    if (!IsRunningElementValid()) {
        // The target was lost during the swing: no blow is launched, but the order still reports
        // its action point.
        mpSprite->PerformVirginIncrement(BrannockMode(0));
        return KRexecuteResultActionPoint;
    }
    const KREngine* engine = KREngine::mpEngine;
    const bool doubleScale = engine != nullptr && engine->mbAlternateBodyPoints != 0;
    // The knock-out is dropped only when both conditions hold. The blow at a lying target (112)
    // keeps its 50 on every level, and the strength stays 10 in each case.
    const uint16_t knockOut = kind == 36 && doubleScale ? 0 : kPunchKnockOut;
    if (manager != nullptr) {
        auto* blow = new KRSequenceElement;
        blow->AsPhysicsOperation(1, KRcommandHit, mpRunningElement->mpTarget, GetMapPoint(), this,
                                 kPunchStrength, knockOut, mpSprite->muwDirection, 0);
        manager->LaunchSequenceElement(blow);
    }
    return KRexecuteResultActionPoint;
}

int32_t KRBrannock::ExecutePlaceWatch(KROrder* order, uint32_t animation, uint32_t posture) {
    const int32_t result = PlayOwnOrder(order, animation, false, false, posture, KRactionStateEmptyHanded);
    if (result != KRexecuteResultActionPoint && result != KRexecuteResultFinished) return result;
    KRElement* watch = KRElementOf(mpWatch);
    if (watch == nullptr || order == nullptr) return result;
    // His position data is copied first and the order's point then written over the map position.
    // The other way round, the copy would put the watch where he stands. ComputePositionAll
    // follows once the point is final.
    watch->CopyPositionMapEtc(this, true);
    KRSprite& its = *watch->mpSprite;
    its.SetPositionMap(order->mPoint);
    its.ComputePositionAll();
    if (KRElementObjectInterface* object = KRElementObjectInterfaceOf(mpWatch))
        object->SetObjectAnimation(kBrannockWatchResting);
    watch->mbInPlay = 1;
    its.muwDirection = its.muwDesiredDirection = 0;
    mubHasWatch = 0;
    return result;
}

// Serves three finds: a tether, his knife and his watch. It first settles what the target is, then
// what is to be taken from it, and the object's type decides where it goes.
int32_t KRBrannock::ExecutePickUp(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    KRElement* target = mpRunningElement != nullptr ? mpRunningElement->mpTarget : nullptr;
    // Taking the watch back names no target: it is the watch.
    if (target == nullptr && mpRunningElement != nullptr && mpRunningElement->meCommand == KRcommandTakeWatch)
        target = KRElementOf(mpWatch);
    KRElementTargetInterface* script = KRElementTargetInterfaceOf(target);
    int32_t result = 0;
    if (script != nullptr) {
        // A script target gives the knife back without a gesture.
        if (order == nullptr || mbNewOrder == 0) return KRexecuteResultFinished;
        if (!IsRunningElementValid()) return KRexecuteResultFinished;
        sprite.Turn();
        result = KRexecuteResultActionPoint;
    } else {
        result = PlayOwnOrder(order, 39, false, false, KRpostureStanding, KRactionStateEmptyHanded);
        if (result != KRexecuteResultActionPoint || !IsRunningElementValid()) return result;
    }
    // The target may be the object itself, or someone or something the knife is stuck in. In the
    // second case the knife is the thing taken; if none is stuck there, thing becomes null and
    // nothing is picked up.
    KRElement* thing = target;
    if (KRElementActor* actor = target != nullptr ? target->AsActor() : nullptr) {
        thing = actor->HasKnifeStuck() ? KRElementOf(mpKnife) : nullptr;
        if (thing != nullptr) actor->SetKnife(nullptr);
    } else if (script != nullptr) {
        thing = script->IsKnifeStuck() ? KRElementOf(mpKnife) : nullptr;
        if (thing != nullptr) script->SetKnife(nullptr);
    }
    KRElementObjectInterface* object = KRElementObjectInterfaceOf(thing);
    if (object == nullptr) return result;
    switch (object->GetObjectType()) {
        case 11:
            // The field must be set before HeldObjectFollows, which finds the object through it.
            // Picking a tether up also undoes its knot.
            mpHeldObject = KRElementObjectOf(thing);
            HeldObjectFollows();
            object->SetObjectAnimation(kBrannockHeldRow);
            thing->mpSprite->muwFrame = 0;
            object->SetKnotted(false);
            SetStates(KRpostureHolding, KRactionStateEmptyHanded);
            break;
        case 8:
            // Out of play and in his pocket belong together; ThrowKnife sets the opposite pair.
            if (KRElement* knife = KRElementOf(mpKnife)) knife->mbInPlay = 0;
            mubHasKnife = 1;
            SetPosture(KRpostureStanding);
            break;
        case 2:
            SetPosture(KRpostureStanding);
            TakeWatchBack();
            break;
        default:
            break;
    }
    return result;
}

// The body goes on his shoulder when the animation has finished, not at its action point. If the
// order is broken off earlier, the body has no carrier and his posture is still standing.
int32_t KRBrannock::ExecutePickUpBody(KROrder* order) {
    if (order != nullptr && mbNewOrder != 0) {
        if (!IsRunningElementValid()) return KRexecuteResultFinished;
        RestartOutlinesInBuilding();
    }
    mpSprite->Turn();
    const int32_t result = mpSprite->PerformAction(order, 41, BrannockMode(0), false);
    if (result == KRexecuteResultStarted) SetStates(KRpostureStanding, KRactionStateEmptyHanded);
    if (result != KRexecuteResultFinished) return result;
    if (!IsRunningElementValid()) return KRexecuteResultFinished;
    KRElementActorHuman* body = KRElementActorHuman::AsHuman(mpRunningElement->mpTarget);
    if (body == nullptr) return KRexecuteResultFinished;
    // Both sides of the link are set here, his pointer and the body's carrier. BodyFollows needs
    // the pointer, so it comes after.
    mpCarriedBody = body;
    body->SetCarrier(this);
    // The number equals the objects' held row but is here the body's own idle animation while it
    // is carried.
    body->meIdleAnimation = 108;
    BodyFollows(false);
    body->mbRelocate = 0;
    SetStates(KRpostureCarrying, KRactionStateEmptyHanded);
    // With this idle a tick without an order returns to ExecuteCarry, which keeps the carrying
    // row. The drop orders set it back to 0.
    meIdleAnimation = kCarryIdle;
    return KRexecuteResultFinished;
}

// Both kinds play row 42, standing or moving. They differ in two places: 230 without an order uses
// another progression mode, and 230 in motion does not pass his shadow zone to the body.
int32_t KRBrannock::ExecuteCarry(KROrder* order, uint32_t kind) {
    KRSprite& sprite = *mpSprite;
    if (order == nullptr) {
        if (kind == 230) {
            // A sprite holds no row past 184: standing still with the body
            // holds the carrying row.
            SetStates(KRpostureCarrying, KRactionStateEmptyHanded);
            return sprite.PerformAction(nullptr, 42, BrannockMode(11), false);
        }
        const int32_t result = sprite.PerformAction(nullptr, 42, BrannockMode(10), false);
        if (mpCarriedBody != nullptr) mpCarriedBody->SetShadowZone(GetShadowZone());
        return result;
    }
    sprite.Turn();
    // The order now playing is still the first in the list, so the second is the leg to come and
    // is handed to the motion; null means that this is the last one.
    KROrder* next = mpRunningElement != nullptr && mpRunningElement->mlstOrders.Count() >= 2
                        ? mpRunningElement->mlstOrders[1]
                        : nullptr;
    const int32_t result = sprite.PerformMotion(order, next, 42, KRmotionMethodWalk, BrannockMode(0), false);
    BodyFollows(kind == 42);
    if (result == KRexecuteResultStarted) SetStates(KRpostureCarrying, KRactionStateActing);
    if (result != KRexecuteResultFinished) return result;
    SetStates(KRpostureCarrying, KRactionStateEmptyHanded);
    return EndOfLeg();
}

// Two ways to drop. Priorities 1 to 5 let go on the first tick without a gesture; others play
// animation 43 and put the body at the order's point at the action point.
int32_t KRBrannock::ExecuteDropBody(KROrder* order) {
    if (order != nullptr && mbNewOrder != 0) {
        if (!IsRunningElementValid()) return KRexecuteResultFinished;
        const KRpriority priority = mpRunningElement->mePriority;
        if (priority >= 1 && priority <= 5) {
            DropCorpseInstantly();
            // DropCorpseInstantly lets go of the body but leaves his posture and idle as they are,
            // so both are reset here. Without that he would go on idling in the carrying row.
            SetPosture(KRpostureStanding);
            meIdleAnimation = 0;
            return KRexecuteResultFinished;
        }
        RestartOutlinesInBuilding();
    }
    const int32_t result = mpSprite->PerformAction(order, 43, BrannockMode(0), false);
    if (result != KRexecuteResultActionPoint) return result;
    if (mpCarriedBody != nullptr && order != nullptr) DropCorpse(mpCarriedBody, order->mPoint, 4);
    mpCarriedBody = nullptr;
    SetPosture(KRpostureStanding);
    meIdleAnimation = 0;
    return result;
}

// The body is taken through the door while he stays outside. He turns toward the door, and at the
// action point the body is placed, moved to the building's sector and taken out of play.
int32_t KRBrannock::ExecuteDropIntoBuilding(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    KRDoor* door = mpRunningElement != nullptr ? mpRunningElement->mpDoor : nullptr;
    if (order != nullptr && mbNewOrder != 0) {
        if (door != nullptr)
            sprite.muwDesiredDirection =
                static_cast<uint16_t>((door->mMiddlePoint - door->mFirstPoint).GetSector0to15(1.0f) & 15);
        if (!IsRunningElementValid()) return KRexecuteResultFinished;
    }
    const bool turning = sprite.TurnFast();
    // During the turn the body's direction is set straight to his, so it does not lag behind on
    // his shoulder.
    if (turning && mpCarriedBody != nullptr) {
        KRSprite& its = *mpCarriedBody->mpSprite;
        its.muwDirection = its.muwDesiredDirection = sprite.muwDirection;
    }
    // While he is still turning the animation runs in mode 11, the one used for standing still
    // with a body; with the turn done it goes on in mode 0.
    const int32_t result = sprite.PerformAction(order, 43, BrannockMode(turning ? 11 : 0), false);
    if (result != KRexecuteResultActionPoint) return result;
    KRElementActorHuman* body = mpCarriedBody;
    if (door != nullptr && body != nullptr && order != nullptr) {
        DropCorpse(body, order->mPoint, 4);
        // The building's side of the door.
        const bool secondInside = door->mpSecondSector != nullptr &&
                                  (door->mpSecondSector->mulType & KRsectorTypeBuilding) != 0;
        // If the second sector is not a building, the first is taken as the inside. The layer
        // below is chosen by the same flag, so sector and level come from the same side of the
        // door.
        KRSector* inside = secondInside ? door->mpSecondSector : door->mpFirstSector;
        KRSprite& its = *body->mpSprite;
        // Replaces the point DropCorpse has just given the body. Position, sector and level are
        // all set before ComputePositionAll runs at the end.
        its.SetPositionMap(door->mMiddlePoint);
        its.mpSector = inside;
        its.muwLevel = secondInside ? door->muwSecondLayer : door->muwFirstLayer;
        body->mbRelocate = 0;
        if (auto* building = dynamic_cast<KRSectorBuilding*>(inside)) building->Enter(body);
        BrannockRestartOutline(*body);
        body->mbInPlay = 0;
        its.ComputePositionAll();
    }
    SetPosture(KRpostureStanding);
    meIdleAnimation = 0;
    mpCarriedBody = nullptr;
    return KRexecuteResultActionPoint;
}

// Kinds 46 and 47 share animation 46 in opposite senses: 46 starts on the ladder and ends
// standing, 47 starts standing and ends on the ladder. Kinds 45 and 48 keep him on the ladder and
// play their own rows.
int32_t KRBrannock::ExecuteClimb(KROrder* order, uint32_t kind) {
    KRSprite& sprite = *mpSprite;
    if (order != nullptr && mbNewOrder != 0) {
        order->mbFirstTick = 0;
        const uint16_t direction = BrannockSectorDirection(sprite);
        // For 46 he is moved to the order's point before the animation plays, with the old place
        // saved as the previous one first. Kind 47 is the mirror case: it plays first and asks for
        // the move at the end.
        if (kind == 46) {
            sprite.mPreviousPosition3D = sprite.mPosition3D;
            sprite.mPreviousPositionMap = sprite.mPositionMap;
            sprite.SetPositionMap(order->mPoint);
            sprite.muwDirection = sprite.muwDesiredDirection = direction;
            sprite.ComputePositionAll();
        } else if (kind == 47) {
            // Only the desired direction is set, so he turns toward the ladder step by step; the
            // other kinds take the direction at once.
            sprite.muwDesiredDirection = direction;
        } else {
            sprite.muwDirection = sprite.muwDesiredDirection = direction;
        }
    }
    int32_t result = 0;
    if (kind == 46 || kind == 47) {
        sprite.Turn();
        result = sprite.PerformAction(order, 46, BrannockMode(kind == 47 ? 13 : 0), false);
        if (result == KRexecuteResultStarted)
            SetStates(kind == 47 ? KRpostureStanding : KRpostureOnLadder, KRactionStateActing);
        if (result != KRexecuteResultFinished) return result;
        SetStates(kind == 47 ? KRpostureOnLadder : KRpostureStanding, KRactionStateEmptyHanded);
        EndOfLeg();
        if (kind == 47 && order != nullptr) {
            // The move to the order's point is left as a request, point and flag together, made
            // only after the animation has finished.
            mpointRelocate = order->mPoint;
            mbRelocate = 1;
        }
        return KRexecuteResultFinished;
    }
    // With an order that belongs to a real movement he travels; with none, or under an idle
    // command, the same row plays on the spot.
    const bool moving =
        order != nullptr && mpRunningElement != nullptr && mpRunningElement->meCommand != KRcommandIdle;
    if (moving) {
        if (kind == 45) sprite.Turn();
        KROrder* next = mpRunningElement->mlstOrders.Count() >= 2 ? mpRunningElement->mlstOrders[1] : nullptr;
        result = sprite.PerformMotion(order, next, kind, KRmotionMethodWalk, BrannockMode(0), false);
    } else {
        result = sprite.PerformAction(order, kind, BrannockMode(10), false);
    }
    if (result == KRexecuteResultStarted) SetStates(KRpostureOnLadder, KRactionStateActing);
    if (result != KRexecuteResultFinished) return result;
    SetStates(KRpostureOnLadder, KRactionStateEmptyHanded);
    // Kind 48 closes the leg, with its door or its arrival. Kind 45 just finishes and leaves that
    // to a later order.
    return kind == 48 ? EndOfLeg() : KRexecuteResultFinished;
}

// Looks for a free place around his feet that fits the object's own move box. Returns true when
// nothing is held, so a caller may take true as "his hand is empty".
bool KRBrannock::PutHeldObjectDown(bool instant) {
    KRElement* held = KRElementOf(mpHeldObject);
    if (held == nullptr) return true;
    KRSprite& its = *held->mpSprite;
    const KRFastFindGrid* grid = GetGrid();
    // The move box is relative to the object, so his map position is added. The search may shift
    // the box, which is why the new place is read from it afterwards as its centre: edges at 90
    // and 110 give 100.
    QLGeoBoundingBox2D box = *its.GetMoveBox(its.mulPosture) + QLGeoVector2D(mpSprite->mPositionMap);
    const bool found = grid != nullptr && grid->FindAutorizedPosition(box, mpSprite->muwLevel);
    // An order keeps it in his hand where nothing is free; letting go at
    // once leaves it at his feet.
    if (!found && !instant) return false;
    held->CopyPositionMapEtc(this, true);
    if (found)
        its.SetPositionMap(
            QLGeoPoint2D((box.GetMin().x + box.GetMax().x) * 0.5f, (box.GetMin().y + box.GetMax().y) * 0.5f));
    its.ComputePositionAll();
    // The knotted look is for a tether put down in the normal way; an instant drop shows the
    // resting row even if it is knotted.
    if (KRElementObjectInterface* object = KRElementObjectInterfaceOf(mpHeldObject))
        object->SetObjectAnimation(!instant && object->IsKnotted() ? kBrannockKnottedRow : kBrannockRestingRow);
    its.muwFrame = 0;
    its.ComputeDisplayOrder(nullptr, false);
    held->mbInPlay = 1;
    // Cleared last, because the lines above still reach the object through this field. On the
    // early false return nothing has been changed.
    mpHeldObject = nullptr;
    return true;
}

// One order for two ends: with a horse as the order's target the tether goes to it, without a
// target it is put down beside him.
int32_t KRBrannock::ExecuteHandOver(KROrder* order) {
    if (order != nullptr && mbNewOrder != 0) {
        if (!IsRunningElementValid()) return KRexecuteResultFinished;
        const KRpriority priority = mpRunningElement->mePriority;
        // Priorities 1 to 5 skip the gesture, as in ExecuteDropBody, but only when no horse is
        // named and something is in his hand.
        if (priority >= 1 && priority <= 5 && order->mpTarget == nullptr && mpHeldObject != nullptr) {
            PutHeldObjectDown(true);
            return KRexecuteResultFinished;
        }
    }
    mpSprite->Turn();
    const int32_t result = mpSprite->PerformAction(order, 123, BrannockMode(0), false);
    if (result == KRexecuteResultStarted) SetStates(KRpostureStanding, KRactionStateEmptyHanded);
    if (result != KRexecuteResultActionPoint || !IsRunningElementValid() || order == nullptr) return result;
    KRElement* horse = order->mpTarget;
    if (horse != nullptr) {
        KRElement* held = KRElementOf(mpHeldObject);
        // The horse is tested again at the action point: it may have left play or walked out of
        // reach during the gesture.
        if (held != nullptr && horse->IsInPlay() && WithinReach(horse)) {
            horse->mpCarriedObject = held;
            horse->mbCarryingObject = 1;
            // The horse carries it on its back from now on.
            if (KRElementActorHorse* mount = KRElementActorHorseOf(horse)) mount->AttachObject(mpHeldObject);
        }
        mpHeldObject = nullptr;
        return result;
    }
    if (!PutHeldObjectDown(false)) {
        // No free place was found: the element is stopped and the order reported as failed, with
        // the tether still in mpHeldObject.
        mpRunningElement->SetState(KRsequenceStateStopped, 1);
        return KRexecuteResultFailed;
    }
    return result;
}

// Ties whatever object the target carries, then lets the horse decide whether its place allows it
// to be tied. The knot set here is what PutHeldObjectDown later reads to choose the row.
int32_t KRBrannock::ExecuteTieHorse(KROrder* order) {
    const int32_t result = PlayOwnOrder(order, 147, true, true, KRpostureStanding, KRactionStateEmptyHanded);
    if (result != KRexecuteResultActionPoint || !IsRunningElementValid()) return result;
    KRElement* target = mpRunningElement->mpTarget;
    if (KRElementObjectInterface* hitched = KRElementObjectInterfaceOf(target->mpCarriedObject))
        hitched->SetKnotted(true);
    if (auto* horse = dynamic_cast<KRElementActorHorse*>(target)) horse->TieUpIffInParkingArea();
    return result;
}

// --- the knife, the instant drop and the seeks ---------------------------------------

void KRBrannock::ThrowKnife(KRElement* target) {
    KRElement* knife = KRElementOf(mpKnife);
    KRProjectileInterface* projectile = KRProjectileInterfaceOf(mpKnife);
    if (knife == nullptr || projectile == nullptr || target == nullptr) return;
    mubHasKnife = 0;
    knife->mbInPlay = 1;
    knife->mbShown = 1;
    projectile->InitializeAnimation(false);
    const bool shortRange = IsShortThrow(target);
    QLGeoPoint3D start;
    ComputeEyesPoint(start, 15);
    const QLGeoPoint3D aim = KnifeAimPoint(target);
    KRSprite& its = *knife->mpSprite;
    its.mPosition3D = QLGeoVector3D(start.x, start.y, start.z);
    // Only the 3D position has been written, so only that form is marked valid; the map position
    // still belongs to where the knife was before.
    its.mulPositionValidity = KRPositionInterface::kValid3D;
    const QLGeoVector3D d(aim.x - start.x, aim.y - start.y, aim.z - start.z);
    // The y part is stretched for the length but not for the step. For an offset of 100 along y
    // the length is 133, the scale about 0.15 and the step about 15 on y.
    const float length = std::sqrt(d.x * d.x + (kKnifeSquash * d.y) * (kKnifeSquash * d.y) + d.z * d.z);
    // With eyes and aim at the same point the length is 0; the step is then 0 as well, instead of
    // a division by zero.
    const float scale = length > 0.0f ? kKnifeStep / length : 0.0f;
    its.mIncrement3D = QLGeoVector3D(d.x * scale, d.y * scale, d.z * scale);
    its.muwDirection = its.muwDesiredDirection =
        static_cast<uint16_t>(QLGeoVector2D(its.mIncrement3D.x, its.mIncrement3D.y).GetSector0to15(1.0f) & 15);
    // The ticks are rounded down and one is added, so the flight reaches the aim: a length of 133
    // gives 6 + 1 = 7 ticks, one of 100 gives 6. The damage is fixed now, by the distance at the
    // moment of the throw.
    projectile->AimKnife(target, static_cast<uint16_t>(static_cast<int32_t>(length / kKnifeStep) + 1),
                         KnifeDamage(length, shortRange));
    its.mlDisplayOrderBias = mpSprite->mlDisplayOrderBias;
    knife->Hourglass();
}

// Leaves posture and idle animation alone, so callers reset them. Without a body it does nothing.
void KRBrannock::DropCorpseInstantly() {
    if (mpCarriedBody == nullptr) return;
    QLGeoPoint2D point = CarrierDropPoint();
    // A refused place gives his own point back.
    IsCorpseDroppable(mpCarriedBody, point);
    DropCorpse(mpCarriedBody, point, 4);
    mpCarriedBody = nullptr;
}

// Of the seek moves, 195 and 196 are his when he is burdened, and both become the same walk: row
// 42 with a body, row 3 with a held object. Kind 197 and unburdened moves go to the player
// character; other kinds are turned away.
int32_t KRBrannock::PerformSeekAction(KROrder* order, KROrder* next, uint32_t kind) {
    if (kind == 197) return KRElementActorPC::PerformSeekAction(order, next, kind);
    if (kind != 195 && kind != 196) return KRexecuteResultLiftElsewhere;
    const uint32_t posture = GetPosture();
    if (posture != KRpostureHolding && posture != KRpostureCarrying)
        return KRElementActorPC::PerformSeekAction(order, next, kind);
    KRSprite& sprite = *mpSprite;
    sprite.Turn();
    // The next leg is read from the running element's list, not from the next parameter, which is
    // used only when the call is passed on.
    KROrder* leg = mpRunningElement != nullptr && mpRunningElement->mlstOrders.Count() >= 2
                       ? mpRunningElement->mlstOrders[1]
                       : nullptr;
    if (posture == KRpostureCarrying) {
        const int32_t result = sprite.PerformMotion(order, leg, 42, KRmotionMethodWalk, BrannockMode(0), false);
        BodyFollows(false);
        return result;
    }
    const int32_t result = sprite.PerformMotion(order, leg, 3, KRmotionMethodWalk, BrannockMode(0), false);
    HeldObjectFollows();
    HeldObjectInStep();
    SetStates(KRpostureHolding, KRactionStateActing);
    return result;
}

// Standing still during a seek with his load. The animation is played against next, not order, and
// the held object is matched to his frame when that animation starts.
int32_t KRBrannock::PerformSeekWaitAction(KROrder* order, KROrder* next, uint32_t kind) {
    const uint32_t posture = GetPosture();
    if (posture == KRpostureCarrying) return mpSprite->PerformAction(next, 42, BrannockMode(11), false);
    if (posture != KRpostureHolding) return KRElementActorPC::PerformSeekWaitAction(order, next, kind);
    const int32_t result = mpSprite->PerformAction(next, 3, BrannockMode(11), false);
    if (result == KRexecuteResultStarted) {
        SetStates(KRpostureHolding, KRactionStateEmptyHanded);
        HeldObjectInStep();
    }
    return result;
}

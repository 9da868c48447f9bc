// How Quintaro's own orders play, one tick at a time: one or two bodies
// picked up, carried, dropped or taken into a building; the Gatling gun
// taken up and carried; bottles set down and picked up; stones picked up
// and thrown; a cart pushed; a villain thrown out of a building; and his
// seek moves while he carries the gun or bodies. Every other order is the
// player character's.
#include <cmath>

#include "engine/QLError.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRProjectileInterface.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/actors/KRactionState.h"
#include "game/actors/KRexecuteResult.h"
#include "game/characters/KRQuintaro.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KRElementObjectInterface.h"
#include "game/level/KREngine.h"
#include "game/sound/KRSound.h"
#include "game/spatial/KRMobileInterface.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoVector2D.h"
#include "geometry/QLGeoVector3D.h"

namespace {

// A plain cast with no range check, so each number passed in must be a value KRframeProgression
// has.
KRframeProgression QuintaroMode(uint32_t mode) { return static_cast<KRframeProgression>(mode); }

// The rows a bottle lies on, and his lying reach.
constexpr uint32_t kQuintaroBottleResting = 123;
// One row serves three actions done lying: setting a bottle down, picking one up and picking up a
// stone. A change here touches them all.
constexpr uint32_t kQuintaroLyingReach = 183;
// Compared with GetObjectType in ExecutePickUpBottle: an object of this type counts as one bottle,
// another type adds its own quantity.
constexpr uint16_t kQuintaroBottleType = 1;
// The hidden outline's ticks.
constexpr int32_t kQuintaroOutlineTicks = 20;
// A stone's arc: high when near, flat when far (isometric squared length).
constexpr float kQuintaroNearThrow = 40000.0f;
// StoneArc picks between the two. The limit above is a squared length, so 40000 stands for a
// distance of 200.
constexpr float kQuintaroNearArc = 30.0f;
constexpr float kQuintaroFarArc = 20.0f;
constexpr float kQuintaroThrowGravity = 0.6f;
// Depth stretch of the isometric view, for the throw's facing.
constexpr float kQuintaroFacingStretch = 1.7434468f;

// A sprite without a sector counts as outdoors. The type is a set of bits, so a sector that is a
// building and something else besides still counts as a building.
bool QuintaroInBuilding(const KRSprite& sprite) {
    return sprite.mpSector != nullptr && (sprite.mpSector->mulType & KRsectorTypeBuilding) != 0;
}

// Ticks left and total are set to the same 20, so an outline already fading starts over at full
// length instead of going on from where it was.
void QuintaroRestartOutline(KRElementActorHuman& human) {
    human.mbHulkFading = 1;
    human.mfHulkDuration = 1.0f;
    human.mslHulkTicksLeft = kQuintaroOutlineTicks;
    human.mulHulkTicksTotal = kQuintaroOutlineTicks;
}

// Gives one of 16 directions, 0 to 15; the mask turns a 16 into 0.
uint16_t QuintaroFacing(const QLGeoPoint2D& from, const QLGeoPoint2D& to, uint16_t current) {
    const QLGeoVector2D way = to - from;
    // Two equal points have no direction between them, so the facing he already has is kept.
    if (way.x == 0.0f && way.y == 0.0f) return current;
    return static_cast<uint16_t>(way.GetSector0to15(1.0f) & 15);
}

}  // namespace

// The comparison is strict: a displacement of squared length 10000 gets the high arc of 30, one of
// exactly 40000 already gets the flat arc of 20.
float KRQuintaro::StoneArc(const QLGeoVector3D& displacement) {
    return IsometricLengthSquared(displacement) < kQuintaroNearThrow ? kQuintaroNearArc : kQuintaroFarArc;
}

// Asks for the strict form of the check. A true result also proves that mpRunningElement is not
// null, which callers rely on when they read it straight afterwards.
bool KRQuintaro::IsRunningElementValid() {
    return mpRunningElement != nullptr && CheckSequenceElementValidity(mpRunningElement, true);
}

// Index 1 is the order after the one at the head of the list. PerformMotion receives it beside the
// current order, and gets null on the last leg.
KROrder* KRQuintaro::NextLeg() const {
    return mpRunningElement != nullptr && mpRunningElement->mlstOrders.Count() >= 2 ? mpRunningElement->mlstOrders[1]
                                                                                     : nullptr;
}

// Must run after his own sprite has moved, or the bodies would trail him by a tick. Empty places
// are skipped, so it works with two bodies, one or none. The shadow zone is copied just for an
// ordinary carry; the seek moves and order 267 leave it alone.
void KRQuintaro::BodiesFollow(bool takeShadow) {
    for (KRElementActorHuman* body : {mpCarriedBody, mpSecondBody}) {
        if (body == nullptr) continue;
        body->CopyPositionMapEtc(this, false);
        body->mpSprite->ComputeDisplayOrder(mpSprite, false);
        if (takeShadow) body->SetShadowZone(GetShadowZone());
    }
}

// Called by ExecuteCarry and ExecuteGunWalk once a leg's motion has finished. It deals with the
// door or with collision avoidance and then reports the leg as finished in either case.
int32_t KRQuintaro::EndOfLeg() {
    KRSprite& sprite = *mpSprite;
    // A run with the bodies crosses a door as a walk does.
    const uint32_t command = mpRunningElement != nullptr ? static_cast<uint32_t>(mpRunningElement->meCommand) : 0;
    // With these two commands a leg that has no door on the sprite changes nothing: the branch
    // below is not tried, so collision avoidance stays as it was.
    if (command == KRcommandPassDoor || command == KRcommandMove) {
        if (sprite.mpDoor != nullptr) PassDoor(sprite.mpDoor, sprite.mbDoorDirection != 0);
    } else if (mpRunningElement == nullptr || mpRunningElement->mlstOrders.Count() < 2) {
        // Fewer than two orders means no leg follows. With three orders left nothing changes here;
        // with one left, avoidance is switched on again.
        sprite.mbAntiCollision = 1;
    }
    return KRexecuteResultFinished;
}

// The extra body is one he does not count as his yet, such as the target of a lift, and may be
// null. Outside a building the call does nothing. A body passed twice merely has its outline reset
// twice.
void KRQuintaro::RestartOutlinesInBuilding(KRElementActorHuman* extra) {
    if (!QuintaroInBuilding(*mpSprite)) return;
    mbSelectionShown = 0;
    mbHulkFading = 1;
    mfHulkDuration = 1.0f;
    for (KRElementActorHuman* body : {mpCarriedBody, mpSecondBody, extra})
        if (body != nullptr) QuintaroRestartOutline(*body);
}

// Forgets the bodies without touching them, so they must have been put down first: afterwards he
// holds no pointer to them. The idle animation goes back to 0 because Execute uses it to choose a
// case on ticks without an order.
void KRQuintaro::EndCarry() {
    mpCarriedBody = nullptr;
    mpSecondBody = nullptr;
    SetPosture(KRpostureStanding);
    meIdleAnimation = 0;
}

int32_t KRQuintaro::Execute(KROrder* order) {
    // On a tick without an order the idle animation stands in for the order's kind. Methods that
    // change what he holds therefore set meIdleAnimation too, or the next idle tick would play the
    // wrong case.
    const uint32_t kind = order != nullptr ? order->meKind : meIdleAnimation;
    KRSprite& sprite = *mpSprite;
    switch (kind) {
        case 0:
        case 67:
        case 68:
            return ExecuteIdle(order, kind);
        case 41:
            return ExecutePickUpBody(order);
        case 42:
        case 230:
            return ExecuteCarry(order, kind);
        case 89:
        case 231:
            return ExecuteGunWalk(order, kind);
        case 221:
            return ExecuteCarryWait(order);
        case 224: {
            if (GetPosture() != KRpostureCarrying) return KRElementActorPC::Execute(order);
            // The bodies turn along with him, but his own turn alone decides when the order is
            // finished.
            const bool turned = sprite.TurnFast();
            for (KRElementActorHuman* body : {mpCarriedBody, mpSecondBody})
                if (body != nullptr) body->mpSprite->TurnFast();
            return turned ? KRexecuteResultRunning : KRexecuteResultFinished;
        }
        case 267: {
            // The base class moves him first; the bodies then take his new place, on the finishing
            // tick as well.
            const int32_t result = KRElementActorPC::Execute(order);
            BodiesFollow(false);
            return result;
        }
        case 43:
            return ExecuteDropBodies(order);
        case 269:
            return ExecuteDropIntoBuilding(order);
        // In the pairs 86 and 249, 87 and 248, and 202 and 256 the second kind is the same action
        // done lying down. The kind is handed on so that the method can tell them apart.
        case 86:
        case 249:
            return ExecuteSetBottleDown(order, kind);
        case 87:
        case 248:
            return ExecutePickUpBottle(order, kind);
        case 88:
        case 265:
            return ExecuteTakeGun(order, kind);
        case 202:
        case 256:
            return ExecutePickUpStone(order, kind);
        case 44:
            return ExecuteThrow(order);
        case 92:
            return ExecutePush(order);
        case 270:
            return ExecuteThrowOut(order);
        default:
            return KRElementActorPC::Execute(order);
    }
}

// Kind 0 is resolved by posture: at the gun or with bodies he has his own resting rows, and in
// another posture the base class decides.
int32_t KRQuintaro::ExecuteIdle(KROrder* order, uint32_t kind) {
    KRSprite& sprite = *mpSprite;
    if (kind == 0) {
        const uint32_t posture = GetPosture();
        if (posture == KRpostureAtGatling) {
            const int32_t result = sprite.PerformAction(order, kGunIdle, QuintaroMode(11), false);
            if (result == KRexecuteResultStarted) SetPosture(KRpostureAtGatling);
            return result;
        }
        if (posture == KRpostureCarrying) {
            const int32_t result = sprite.PerformAction(order, kCarryIdle, QuintaroMode(10), false);
            if (result == KRexecuteResultStarted) SetPosture(KRpostureCarrying);
            return result;
        }
        return KRElementActorPC::Execute(order);
    }
    // Kinds 67 and 68 play the gun row whatever his posture was, and put him into the gun posture
    // as the row starts.
    const int32_t result = sprite.PerformAction(order, 89, QuintaroMode(11), false);
    if (result == KRexecuteResultStarted) SetPosture(KRpostureAtGatling);
    return result;
}

// The lift spans several ticks. The first tick checks the order, the start of the row lays down a
// body he already carries, and the end of the row gives him the new one. With A on his shoulders
// and B as target, he ends with A as mpCarriedBody and B as mpSecondBody; with empty shoulders the
// target becomes mpCarriedBody.
int32_t KRQuintaro::ExecutePickUpBody(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    KRElementActorHuman* target =
        mpRunningElement != nullptr ? KRElementActorHuman::AsHuman(mpRunningElement->mpTarget) : nullptr;
    // Checked as the order begins and again when the row ends, since the target's state can change
    // in the ticks between.
    if (order != nullptr && mbNewOrder != 0) {
        if (!IsRunningElementValid()) return KRexecuteResultFinished;
        RestartOutlinesInBuilding(target);
    }
    sprite.Turn();
    const int32_t result = sprite.PerformAction(order, 41, QuintaroMode(0), false);
    if (result == KRexecuteResultStarted && mpCarriedBody != nullptr) {
        // The body on his shoulders goes down while he lifts the other.
        KRElementActorHuman* first = mpCarriedBody;
        KRSprite& its = *first->mpSprite;
        // The carrier is cleared while mpCarriedBody still points at the body. That pair, counted
        // as his but with no carrier, marks a body laid down for the length of a lift; the end of
        // this method and SendCondolationCard look for it to put the body back.
        first->SetCarrier(nullptr);
        first->CopyPositionMapEtc(this, true);
        // Six of the sixteen directions further round, wrapped by the mask: a body facing 12 gets
        // 18 & 15, which is 2.
        its.muwDirection = its.muwDesiredDirection = static_cast<uint16_t>((its.muwDirection + 6) & 15);
        // A body with no life points left is laid down as dead, one with at least 1 as lying.
        first->SetStates(first->mswLifePoints < 1 ? KRpostureDead : KRpostureLying, KRactionStateEmptyHanded);
        its.muwFrame = 0;
        its.DropFrameForCurrentRow();
    }
    if (result != KRexecuteResultFinished) return result;
    if (IsRunningElementValid() && target != nullptr) {
        // A target that is already his first body must not become the second as well, so it takes
        // the other branch and is simply carried again.
        if (mpCarriedBody != nullptr && mpCarriedBody != target) {
            mpSecondBody = target;
            target->SetCarrier(this);
            target->meIdleAnimation = kSecondBodyIdle;
            target->CopyPositionMapEtc(this, false);
            target->mpSprite->ComputeDisplayOrder(mpSprite, false);
            target->mbRelocate = 0;
        } else {
            mpCarriedBody = target;
            target->SetCarrier(this);
            SetStates(KRpostureCarrying, KRactionStateEmptyHanded);
        }
    }
    // Runs even when the check above failed: a first body laid down for the lift returns to his
    // shoulders though the second was not taken. If he holds nobody, his posture and idle
    // animation stay as they were.
    if (KRElementActorHuman* first = mpCarriedBody) {
        // Lifted again with the second.
        if (first->mpCarrier == nullptr) first->SetCarrier(this);
        first->meIdleAnimation = kFirstBodyIdle;
        first->CopyPositionMapEtc(this, false);
        first->mpSprite->ComputeDisplayOrder(mpSprite, false);
        first->mbRelocate = 0;
        SetStates(KRpostureCarrying, KRactionStateEmptyHanded);
        meIdleAnimation = kCarryIdle;
    }
    return KRexecuteResultFinished;
}

// Without an order he stands with the bodies. With one he walks a leg, counts as acting from the
// start of the motion to its end, and leaves the door or the last leg to EndOfLeg.
int32_t KRQuintaro::ExecuteCarry(KROrder* order, uint32_t kind) {
    KRSprite& sprite = *mpSprite;
    if (order == nullptr) {
        if (kind == 230) {
            // A sprite holds no row past 184: standing still with the
            // bodies holds the carrying row.
            SetStates(KRpostureCarrying, KRactionStateEmptyHanded);
            return sprite.PerformAction(nullptr, kCarryIdle, QuintaroMode(11), false);
        }
        return sprite.PerformAction(nullptr, kCarryIdle, QuintaroMode(10), false);
    }
    sprite.Turn();
    const int32_t result =
        sprite.PerformMotion(order, NextLeg(), kCarryIdle, KRmotionMethodWalk, QuintaroMode(0), false);
    // Placed before the early return, so the bodies move on each tick of the walk and not just on
    // its last.
    BodiesFollow(true);
    if (result == KRexecuteResultStarted) SetStates(KRpostureCarrying, KRactionStateActing);
    if (result != KRexecuteResultFinished) return result;
    SetStates(KRpostureCarrying, KRactionStateEmptyHanded);
    return EndOfLeg();
}

// The same course as ExecuteCarry, with the gun row and no bodies to bring along.
int32_t KRQuintaro::ExecuteGunWalk(KROrder* order, uint32_t kind) {
    KRSprite& sprite = *mpSprite;
    if (order == nullptr) {
        if (kind == 231) SetStates(KRpostureAtGatling, KRactionStateEmptyHanded);
        return sprite.PerformAction(nullptr, 89, QuintaroMode(11), false);
    }
    sprite.Turn();
    const int32_t result = sprite.PerformMotion(order, NextLeg(), 89, KRmotionMethodWalk, QuintaroMode(0), false);
    if (result == KRexecuteResultStarted) {
        SetStates(KRpostureAtGatling, KRactionStateActing);
        // Kind 89 makes the gun idle his resting state from here on; kind 231 leaves the idle
        // animation as it is.
        if (kind == 89) meIdleAnimation = kGunIdle;
    }
    if (result != KRexecuteResultFinished) return result;
    SetStates(KRpostureAtGatling, KRactionStateEmptyHanded);
    return EndOfLeg();
}

// The counter goes down on each call, whatever the row reports, so it has to be filled before the
// order starts. From 3, two calls pass on the row's own result and the third gives finished.
int32_t KRQuintaro::ExecuteCarryWait(KROrder* order) {
    const int32_t result = mpSprite->PerformAction(order, kCarryIdle, QuintaroMode(11), false);
    if (result == KRexecuteResultStarted) SetPosture(KRpostureCarrying);
    // A count already out ends at once.
    return --mlWaitCounter <= 0 ? KRexecuteResultFinished : result;
}

// Bodies come down in one of two ways: at once, without animation, or at the end of row 43. Both
// finish with EndCarry, after DropCorpse has used the pointers that EndCarry clears.
int32_t KRQuintaro::ExecuteDropBodies(KROrder* order) {
    if (order != nullptr && mbNewOrder != 0) {
        if (!IsRunningElementValid()) return KRexecuteResultFinished;
        const KRpriority priority = mpRunningElement->mePriority;
        // Priorities 1 to 5 skip the animation and end the order on its first tick. Priority 0 and
        // those from 6 up play it.
        if (priority >= 1 && priority <= 5) {
            DropCorpseInstantly();
            EndCarry();
            return KRexecuteResultFinished;
        }
        RestartOutlinesInBuilding(nullptr);
    }
    const int32_t result = mpSprite->PerformAction(order, 43, QuintaroMode(0), false);
    if (result != KRexecuteResultFinished) return result;
    // Without an order the drop point is where he stands.
    const QLGeoPoint2D point = order != nullptr ? order->mPoint : mpSprite->mPositionMap;
    // Both bodies are given the same point; the last argument, 0 for one and 6 for the other,
    // differs between them.
    if (mpSecondBody != nullptr) DropCorpse(mpSecondBody, point, 0);
    if (mpCarriedBody != nullptr) DropCorpse(mpCarriedBody, point, 6);
    EndCarry();
    return KRexecuteResultFinished;
}

// He turns towards the door, plays the drop row and then moves each body to the building's side of
// the door, where it is entered in the building and taken out of play.
int32_t KRQuintaro::ExecuteDropIntoBuilding(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    KRDoor* door = mpRunningElement != nullptr ? mpRunningElement->mpDoor : nullptr;
    if (order != nullptr && mbNewOrder != 0) {
        if (door != nullptr)
            sprite.muwDesiredDirection =
                QuintaroFacing(door->mFirstPoint, door->mMiddlePoint, sprite.muwDesiredDirection);
        if (!IsRunningElementValid()) return KRexecuteResultFinished;
    }
    // Until he faces the door the bodies copy his direction outright instead of turning by
    // themselves, so they cannot lag behind his turn.
    const bool turning = sprite.TurnFast();
    if (turning) {
        for (KRElementActorHuman* body : {mpCarriedBody, mpSecondBody}) {
            if (body == nullptr) continue;
            KRSprite& its = *body->mpSprite;
            its.muwDirection = its.muwDesiredDirection = sprite.muwDirection;
        }
    }
    // The row is called during the turn too, but in mode 11; mode 0 applies once he has stopped
    // turning.
    const int32_t result = sprite.PerformAction(order, 43, QuintaroMode(turning ? 11 : 0), false);
    if (result != KRexecuteResultFinished) return result;
    if (door != nullptr && order != nullptr) {
        // The building's side of the door.
        const bool secondInside =
            door->mpSecondSector != nullptr && (door->mpSecondSector->mulType & KRsectorTypeBuilding) != 0;
        // Sector and layer must come from the same side of the door. When the second side is no
        // building the first is used without a test of its own, and the cast before Enter passes
        // over a sector that is not a building object.
        KRSector* inside = secondInside ? door->mpSecondSector : door->mpFirstSector;
        const uint16_t layer = secondInside ? door->muwSecondLayer : door->muwFirstLayer;
        const uint16_t turns[] = {0, 6};
        KRElementActorHuman* bodies[] = {mpCarriedBody, mpSecondBody};
        for (int i = 0; i < 2; ++i) {
            KRElementActorHuman* body = bodies[i];
            if (body == nullptr) continue;
            DropCorpse(body, order->mPoint, turns[i]);
            KRSprite& its = *body->mpSprite;
            // Has to follow DropCorpse, which was given the order's point: position, sector and
            // level are now overwritten with those behind the door.
            its.SetPositionMap(door->mMiddlePoint);
            its.mpSector = inside;
            its.muwLevel = layer;
            body->mbRelocate = 0;
            if (auto* building = dynamic_cast<KRSectorBuilding*>(inside)) building->Enter(body);
            QuintaroRestartOutline(*body);
            body->mbInPlay = 0;
            // Comes last, so the remaining positions are worked out from the map point, sector and
            // level just set.
            its.ComputePositionAll();
        }
    }
    EndCarry();
    return KRexecuteResultFinished;
}

// Copies the bottle template and puts the copy into the level at the given point. It returns
// false, with the stock unchanged, if there is no template, no copy or no engine.
bool KRQuintaro::PlaceBottle(const QLGeoPoint2D& point) {
    KRElement* model = KRElementOf(mpBottle);
    KRElement* bottle = model != nullptr ? KRElementObjectInterface::CopyOf(*model, true) : nullptr;
    if (bottle == nullptr || KREngine::mpEngine == nullptr) {
        QLError(false, "game/characters/KRQuintaroExecute", __LINE__, "Quintaro has no bottle template to copy.");
        // The copy exists here if just the engine was lacking, and nothing else owns it yet. If no
        // copy was made the pointer is null and delete does nothing.
        delete bottle;
        return false;
    }
    // Taken off the stock once the copy is sure to exist, so a failed attempt costs no bottle.
    --mswBottleCount;
    KRSprite& its = *bottle->mpSprite;
    // Takes over his surroundings first; the map point is replaced afterwards. In the other order
    // the copy would put the bottle back at his own place.
    bottle->CopyPositionMapEtc(this, true);
    its.SetPositionMap(point);
    its.ComputePositionAll();
    bottle->mbInPlay = 1;
    if (KRElementObjectInterface* object = KRElementObjectInterfaceOf(bottle))
        object->SetObjectAnimation(kQuintaroBottleResting);
    its.muwDirection = its.muwDesiredDirection = 0;
    // The NPCs are told separately from the engine's list below. Both entries are needed, and
    // ExecutePickUpBottle undoes both.
    KRElementActorNPCInterface::AddObjectForAllNPC(bottle);
    // The engine sorts its list again every tick.
    KREngine::mpEngine->marrayElements.InsertLast(bottle);
    return true;
}

// Shared by setting down and picking up: it checks, turns and plays the row, and the caller does
// the actual work when the action point is reported. Standing, the posture is set at the start and
// the end of the row; lying, at the start and at the action point.
int32_t KRQuintaro::ReachForBottle(KROrder* order, bool lying, uint32_t standingAnimation) {
    KRSprite& sprite = *mpSprite;
    // Finished is not the action point, so an order refused here also keeps the caller from
    // placing or taking a bottle.
    if (order != nullptr && mbNewOrder != 0 && !IsRunningElementValid()) return KRexecuteResultFinished;
    sprite.Turn();
    const int32_t result =
        sprite.PerformAction(order, lying ? kQuintaroLyingReach : standingAnimation, QuintaroMode(0), false);
    if (result == KRexecuteResultStarted) SetPosture(lying ? KRpostureLying : KRpostureStanding);
    if (result == KRexecuteResultFinished && !lying) SetPosture(KRpostureStanding);
    if (result == KRexecuteResultActionPoint && lying) SetPosture(KRpostureLying);
    return result;
}

int32_t KRQuintaro::ExecuteSetBottleDown(KROrder* order, uint32_t kind) {
    const int32_t result = ReachForBottle(order, kind == 249, 86);
    if (result != KRexecuteResultActionPoint) return result;
    // The order is checked once more at the moment the bottle leaves his hand. If it no longer
    // holds, no bottle is placed, yet the row plays on to its end.
    if (IsRunningElementValid()) PlaceBottle(order != nullptr ? order->mPoint : mpSprite->mPositionMap);
    return result;
}

int32_t KRQuintaro::ExecutePickUpBottle(KROrder* order, uint32_t kind) {
    const bool lying = kind == 248;
    const int32_t result = ReachForBottle(order, lying, 87);
    if (result != KRexecuteResultActionPoint) return result;
    // The target is used below without a null test, so this check has to stand before it.
    if (!IsRunningElementValid()) return result;
    KRElement* target = mpRunningElement->mpTarget;
    KRElementObjectInterface* object = KRElementObjectInterfaceOf(target);
    // Lying down, or with a target of the bottle type, he gains exactly one bottle and the element
    // leaves the level.
    if (lying || (object != nullptr && object->GetObjectType() == kQuintaroBottleType)) {
        ++mswBottleCount;
        // Done before the engine removes the element, so that the NPCs do not keep something the
        // engine has already let go.
        KRElementActorNPCInterface::DeleteObjectForAllNPC(target);
        if (KREngine* engine = KREngine::mpEngine)
            engine->RemoveElement(target);
        else
            target->mbInPlay = 0;
    } else {
        // Other objects add their quantity: with 2 bottles in hand and a quantity of 5 he has 7. A
        // target that is no object adds 0. The element itself stays with the engine and is only
        // put out of play.
        mswBottleCount = static_cast<int16_t>(mswBottleCount + (object != nullptr ? object->GetQuantity() : 0));
        target->mbInPlay = 0;
    }
    return result;
}

// Faces the gun, plays the row and takes the gun over at the action point. Kind 265 uses the
// lifting row 41, kind 88 its own row.
int32_t KRQuintaro::ExecuteTakeGun(KROrder* order, uint32_t kind) {
    KRSprite& sprite = *mpSprite;
    if (order != nullptr && mbNewOrder != 0 && !IsRunningElementValid()) return KRexecuteResultFinished;
    KRElement* gun = mpRunningElement != nullptr ? mpRunningElement->mpTarget : nullptr;
    if (gun != nullptr) {
        // Direction and desired direction are written together, so he faces the gun at once
        // without a gradual turn. This is repeated on each tick; standing exactly on the gun's
        // point he keeps his facing.
        sprite.muwDirection = sprite.muwDesiredDirection =
            QuintaroFacing(sprite.mPositionMap, gun->GetMapPoint(), sprite.muwDirection);
    }
    const int32_t result = sprite.PerformAction(order, kind == 265 ? 41 : 88, QuintaroMode(0), false);
    if (result != KRexecuteResultActionPoint || !IsRunningElementValid() || gun == nullptr) return result;
    mpGattling = KRElementObjectOf(gun);
    // The gun is put out of play but not removed from the engine, because mpGattling goes on
    // pointing at it.
    gun->mbInPlay = 0;
    // Taken up ready to fire, as any gunner mans it: a first burst needs no
    // draw at the gun, which would hold its row and never end.
    SetStates(KRpostureAtGatling, KRactionStateAiming);
    SetGatlingStance(true);
    KRElementActorNPCInterface::DeleteObjectForAllNPC(gun);
    // From now on, ticks without an order go to the gun's idle row.
    meIdleAnimation = kGunIdle;
    return result;
}

// Standing and lying differ in row and posture alone; the count and the removal of the stone are
// the same.
int32_t KRQuintaro::ExecutePickUpStone(KROrder* order, uint32_t kind) {
    KRSprite& sprite = *mpSprite;
    const bool lying = kind == 256;
    const uint32_t posture = lying ? KRpostureLying : KRpostureStanding;
    if (order != nullptr && mbNewOrder != 0 && !IsRunningElementValid()) return KRexecuteResultFinished;
    sprite.Turn();
    const int32_t result = sprite.PerformAction(order, lying ? kQuintaroLyingReach : 41, QuintaroMode(0), false);
    if (result == KRexecuteResultStarted) SetPosture(static_cast<KRposture>(posture));
    // The stone is taken at the end of the row, not at an action point as a bottle is. A lift cut
    // short leaves it on the ground and the count unchanged.
    if (result != KRexecuteResultFinished) return result;
    if (IsRunningElementValid()) {
        ++mswStoneCount;
        SetPosture(static_cast<KRposture>(posture));
        KRElement* stone = mpRunningElement->mpTarget;
        if (KREngine* engine = KREngine::mpEngine)
            engine->RemoveElement(stone);
        else
            stone->mbInPlay = 0;
    }
    return KRexecuteResultFinished;
}

// The direction is settled on the first tick and the stone leaves his hand at the action point.
// For the facing, a target's own position goes before the point stored in the element.
int32_t KRQuintaro::ExecuteThrow(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    if (order != nullptr && mbNewOrder != 0) {
        if (!IsRunningElementValid()) return KRexecuteResultFinished;
        const KRElement* target = mpRunningElement->mpTarget;
        const QLGeoVector3D aim = target != nullptr ? target->mpSprite->mPosition3D : mpRunningElement->mPoint3D;
        const QLGeoVector3D& at = sprite.mPosition3D;
        // The view shortens depth, so the y difference is stretched before the direction is taken:
        // a difference of (10, 10) becomes about (10, 17.4), which points more into the depth than
        // the raw numbers would.
        const QLGeoVector2D way(aim.x - at.x, (aim.y - at.y) * kQuintaroFacingStretch);
        if (way.x != 0.0f || way.y != 0.0f)
            sprite.muwDesiredDirection = static_cast<uint16_t>(way.GetSector0to15(1.0f) & 15);
    }
    sprite.Turn();
    const int32_t result = sprite.PerformAction(order, 124, QuintaroMode(0), false);
    if (result == KRexecuteResultStarted) SetStates(KRpostureStanding, KRactionStateEmptyHanded);
    // The full check ran on the first tick; here it is enough that the element still exists to
    // supply the aim.
    if (result == KRexecuteResultActionPoint && mpRunningElement != nullptr) {
        const QLGeoVector3D& aim = mpRunningElement->mPoint3D;
        KRElement* target = mpRunningElement->mpTarget;
        // A target that is no actor is passed as null, and the stone then flies to the stored
        // point.
        ThrowStone(QLGeoPoint3D(aim.x, aim.y, aim.z), target != nullptr ? target->AsActor() : nullptr);
    }
    return result;
}

// Once under way the push reports running on each tick and does not end by itself. It lasts until
// its element is ended, and SendCondolationCard then halts the cart and unhooks him.
int32_t KRQuintaro::ExecutePush(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    if (order == nullptr) {
        // A push that lost its order has no cart: he stands.
        meIdleAnimation = 0;
        return KRElementActorPC::Execute(nullptr);
    }
    KRMobileInterface* cart = order->mpTarget != nullptr ? order->mpTarget->AsMobile() : nullptr;
    if (mbNewOrder != 0) {
        if (!IsRunningElementValid()) return KRexecuteResultFinished;
        if (cart != nullptr) cart->Hook(this);
        // Makes a tick without an order come back to this method, where the branch above resets
        // the idle animation.
        meIdleAnimation = 92;
    }
    // The cart is released only when he faces the right way. While he turns, row 3 plays and the
    // cart's halt is left as it is.
    if (sprite.muwDirection != sprite.muwDesiredDirection) {
        sprite.Turn();
        sprite.PerformAction(order, 3, QuintaroMode(0), false);
        return KRexecuteResultRunning;
    }
    if (cart != nullptr) cart->SetHalted(false);
    // His steps follow the cart: at a standstill he leans on the handle.
    const bool rolling = cart != nullptr && cart->GetMobileSpeed() != 0.0f;
    // Mode 0 while the cart moves, mode 10 while it stands. An order without a cart counts as
    // standing.
    sprite.PerformAction(order, 99, QuintaroMode(rolling ? 0 : 10), false);
    return KRexecuteResultRunning;
}

// Finishes within a single tick: it plays the sound, starts a separate element that sends the
// villain through the door, and ends.
int32_t KRQuintaro::ExecuteThrowOut(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    KRSequenceElement* element = mpRunningElement;
    // No door, no way out for the villain.
    if (element == nullptr || element->mpDoor == nullptr) return KRexecuteResultFinished;
    // The sound is looked up from row 160 on first use and kept for later throws. If the row gives
    // 0, no sound is played and the next throw looks again.
    if (muwThrowOutSound == 0) {
        sprite.PerformAction(order, 160, QuintaroMode(0), false);
        sprite.PerformAction(order, 160, QuintaroMode(0), false);
        muwThrowOutSound = sprite.GetCurrentSoundID();
    }
    if (muwThrowOutSound != 0) {
        if (KRSound* sound = KRSound::mpSound) sound->PlayFx(muwThrowOutSound, sprite.mPositionMap, KRmaterialDefault);
    }
    if (KRSequenceManager* manager = KRSequenceManager::mpInstance) {
        // The villain and the door are copied from his running element into a new one, which is
        // handed to the manager. Without a manager none is created.
        auto* out = new KRSequenceElement;
        out->AsTransientOperation(1, KRcommandThrownOut, element->mpTarget, nullptr, KRSequenceElement::kNoAnimation,
                                  KRSequenceElement::kNoAnimation, element->mpDoor, nullptr, false);
        manager->LaunchSequenceElement(out);
    }
    sprite.muwFrame = 0;
    return KRexecuteResultFinished;
}

// --- the stone, the instant drop, the end of a push and the seeks --------------------

void KRQuintaro::ThrowStone(const QLGeoPoint3D& aim, KRElementActor* target) {
    // A level without a stone template has nothing to throw.
    KRElement* model = KRElementOf(mpStone);
    // Tested before anything is created, so on this way out there is nothing to free and the stone
    // count is unchanged.
    if (model == nullptr || KREngine::mpEngine == nullptr) {
        QLError(false, "game/characters/KRQuintaroExecute", __LINE__, "Quintaro has no stone to throw.");
        return;
    }
    KRProjectileInterface* stone = KRProjectileInterface::Make();
    if (stone == nullptr) return;
    if (!stone->CreateFrom(true, *model)) {
        QLError(false, "game/characters/KRQuintaroExecute", __LINE__, "Quintaro's stone template is no object.");
        // The stone has not reached the engine's list yet, so it is freed here, through its
        // element.
        delete stone->AsElement();
        return;
    }
    // Counted once the stone has been built from the template, so the failures above cost him
    // none.
    --mswStoneCount;
    stone->InitializeAnimation(false);
    QLGeoPoint3D start;
    ComputeHandPoint(start);
    QLGeoPoint3D at = aim;
    // For a human target the aim moves to the eyes; otherwise the given point stands.
    if (auto* human = KRElementActorHuman::AsHuman(target)) human->ComputeEyesPoint(at, 15);
    const QLGeoVector3D d(at.x - start.x, at.y - start.y, at.z - start.z);
    // The arc depends on the distance from his hand to the final aim. A squared length of 22500, a
    // distance of 150, is below the limit and gives arc 30; the gravity is the same for both arcs.
    stone->ComputeTrajectory(start, stone->ComputeInitialThrowVelocity(d, StoneArc(d), kQuintaroThrowGravity, target));
    KRElement* element = stone->AsElement();
    // The flight starts at the hand, but the launch place on the map, the sector and the level are
    // those he stands on.
    stone->SetLaunchPosition(mpSprite->mPositionMap, mpSprite->mpSector, mpSprite->muwLevel);
    element->mpSprite->mlDisplayOrderBias = mpSprite->mlDisplayOrderBias;
    element->Hourglass();
    // The engine sorts its list again every tick.
    KREngine::mpEngine->marrayElements.InsertLast(element);
}

// Puts both bodies down without animation and forgets them. His posture and idle animation are not
// changed here; ExecuteDropBodies calls EndCarry for that.
void KRQuintaro::DropCorpseInstantly() {
    if (mpCarriedBody == nullptr) {
        mpSecondBody = nullptr;
        return;
    }
    // The check below may change this point, and both bodies are then dropped at whatever it
    // holds, which is why the check's result is not used.
    QLGeoPoint2D point = CarrierDropPoint();
    // A refused place gives his own point back.
    IsCorpseDroppable(mpCarriedBody, point);
    DropCorpse(mpCarriedBody, point, 1);
    if (mpSecondBody != nullptr) DropCorpse(mpSecondBody, point, 6);
    mpCarriedBody = nullptr;
    mpSecondBody = nullptr;
}

// Tidies up what an ended element left half done and then passes the element to the base class.
// Two cases need it: a push, and a lift that stopped while the first body lay on the ground.
void KRQuintaro::SendCondolationCard(KRSequenceElement* element) {
    // A push ends with the cart halted and him let go of it.
    if (element->meCommand == KRcommandPushMobile) {
        if (KRMobileInterface* cart = element->mpTarget != nullptr ? element->mpTarget->AsMobile() : nullptr) {
            cart->SetHalted(true);
            cart->Hook(nullptr);
        }
        // Reset only if it still belongs to the push, so an idle animation set by something else
        // in the meantime survives.
        if (meIdleAnimation == 92) meIdleAnimation = 0;
    }
    // A lift of a second body cut short leaves the first on the ground
    // though he still counts it his: it goes back on his shoulders.
    KRElementActorHuman* first = mpCarriedBody;
    // The missing carrier is the mark ExecutePickUpBody leaves while it lifts a second body. After
    // a lift that ran to its end the carrier is set again, and this is skipped.
    if (element->meCommand == KRcommandPickUpBody && first != nullptr && first->mpCarrier == nullptr) {
        first->SetCarrier(this);
        first->meIdleAnimation = kFirstBodyIdle;
        first->CopyPositionMapEtc(this, false);
        first->mpSprite->ComputeDisplayOrder(mpSprite, false);
        first->mbRelocate = 0;
        SetStates(KRpostureCarrying, KRactionStateEmptyHanded);
        meIdleAnimation = kCarryIdle;
    }
    // Comes after both clean-ups, which still read the element's command and target.
    KRElementActorPC::SendCondolationCard(element);
}

// At the gun or with bodies he seeks at a walk in the matching row, with the following order taken
// from NextLeg instead of the parameter. Unlike the ordinary walks it sets no states and does not
// call EndOfLeg; the result goes straight back to the caller.
int32_t KRQuintaro::PerformSeekAction(KROrder* order, KROrder* next, uint32_t kind) {
    const uint32_t posture = GetPosture();
    if (posture != KRpostureAtGatling && posture != KRpostureCarrying)
        return KRElementActorPC::PerformSeekAction(order, next, kind);
    KRSprite& sprite = *mpSprite;
    sprite.Turn();
    if (posture == KRpostureAtGatling)
        return sprite.PerformMotion(order, NextLeg(), 89, KRmotionMethodWalk, QuintaroMode(0), false);
    const int32_t result =
        sprite.PerformMotion(order, NextLeg(), kCarryIdle, KRmotionMethodWalk, QuintaroMode(0), false);
    // The bodies take his new place on each tick of the seek, without the shadow zone.
    BodiesFollow(false);
    return result;
}

// Holds the gun row or the carrying row while he waits. The row is played for the next order, not
// the current one, and as he stands still the bodies need no moving.
int32_t KRQuintaro::PerformSeekWaitAction(KROrder* order, KROrder* next, uint32_t kind) {
    switch (GetPosture()) {
        case KRpostureAtGatling: return mpSprite->PerformAction(next, 89, QuintaroMode(11), false);
        case KRpostureCarrying: return mpSprite->PerformAction(next, kCarryIdle, QuintaroMode(11), false);
        default: return KRElementActorPC::PerformSeekWaitAction(order, next, kind);
    }
}

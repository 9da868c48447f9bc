// How Tobin's own orders play, one tick at a time: the snake set down and
// taken back, the dynamite thrown, the keg set down and taken back, the
// powder walk that lays the trail, the trail lit, a knocked-out enemy
// tied up, a bundle of dynamite picked up, and stepping off the Gatling
// gun. Every other order is the player character's.
#include <cmath>

#include "engine/QLError.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRProjectileInterface.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRactionState.h"
#include "game/actors/KRexecuteResult.h"
#include "game/characters/KRTobin.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KRElementObjectInterface.h"
#include "game/level/KREngine.h"
#include "game/level/KRPowderMarkInterface.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoVector2D.h"
#include "geometry/QLGeoVector3D.h"

namespace {

// The set-down snake and keg show these rows.
constexpr uint32_t kTobinSnakeShown = 7;
constexpr uint32_t kTobinKegResting = 123;
// His lying put-downs and pick-ups.
constexpr uint32_t kTobinLyingReach = 183;
// A tied-up human lies idling in this row.
constexpr uint32_t kTobinTiedIdle = 139;
// A stick's arc: high when near, flat when far (isometric squared length).
constexpr float kTobinNearThrow = 20000.0f;
// The switch value of 20000 is a squared length, so the arc changes at about 141 units. A squared
// length of 10000 gets 60, one of 40000 gets 40, and exactly 20000 already counts as far.
constexpr float kTobinNearArc = 60.0f;
constexpr float kTobinFarArc = 40.0f;
constexpr float kTobinThrowGravity = 0.25f;
// Depth stretch of the isometric view, for the throw's facing.
constexpr float kTobinFacingStretch = 1.7434468f;
// Ground where a mark lies too wet to light from.
constexpr uint32_t kTobinWetGround = 5;

// Plain casts without a range check, so the raw numbers passed below must be values the sprite
// knows.
KRframeProgression TobinMode(uint32_t mode) { return static_cast<KRframeProgression>(mode); }
KRmotionMethod TobinMethod(uint32_t method) { return static_cast<KRmotionMethod>(method); }

// Half a turn in sixteen directions is eight steps, and the mask wraps the sum: 3 becomes 11, and
// 12 becomes 20, which wraps to 4.
uint16_t TobinTurnedAbout(uint16_t direction) { return static_cast<uint16_t>((direction + 8) & 15); }

}  // namespace

// Asked when an order is new and, for most of his actions, again at the action point. Ticks pass
// between the two, and the target may have changed or the running element may be gone.
bool KRTobin::IsRunningElementValid(bool strict) {
    return mpRunningElement != nullptr && CheckSequenceElementValidity(mpRunningElement, strict);
}

// Runs once a tick. Without an order the idle animation chooses the case, so the code below must
// cope with a null order. Cases that break share the standing, empty-handed reset at the bottom;
// cases that return set their own posture, which the lying variants depend on.
int32_t KRTobin::Execute(KROrder* order) {
    const uint32_t kind = order != nullptr ? order->meKind : meIdleAnimation;
    KRSprite& sprite = *mpSprite;
    const bool isNew = order != nullptr && mbNewOrder != 0;
    int32_t result = 0;
    switch (kind) {
        case 0:
            // Once the keg is down, kind 0 shows the powder walk's row instead of the ordinary
            // idle, until the powder flag falls.
            if (mubLayingPowder == 0) return KRElementActorPC::Execute(order);
            result = sprite.PerformAction(order, kPowderWalk, TobinMode(11), false);
            break;
        case 6:
            // Diving to the ground spills the rest of the powder.
            result = KRElementActorPC::Execute(order);
            // The flag falls once the dive has really started. The leftover count stays, but
            // WalkLayingPowder does not touch it while the flag is 0, and PlaceKeg sets it afresh.
            if (result == KRexecuteResultStarted) mubLayingPowder = 0;
            return result;
        case 60:
        case 247:
            return ExecuteSnakeDown(order, kind);
        case 61:
        case 246:
            return ExecuteSnakeUp(order, kind);
        case 62:
            // The aim belongs to the running element, not to the order, so a missing or invalid
            // element has to end the throw before its point is read.
            if (isNew) {
                if (!IsRunningElementValid()) return KRexecuteResultFinished;
                const QLGeoVector3D& from = sprite.mPosition3D;
                const QLGeoVector3D& aim = mpRunningElement->mPoint3D;
                // The view flattens depth, so the y difference is stretched before the sector is
                // taken: an aim 100 across and 100 deep is faced as (100, 174). This is set once,
                // and the Turn below works toward it on each tick.
                sprite.muwDesiredDirection = static_cast<uint16_t>(
                    QLGeoVector2D(aim.x - from.x, (aim.y - from.y) * kTobinFacingStretch).GetSector0to15(1.0f) & 15);
            }
            sprite.Turn();
            result = sprite.PerformAction(order, 62, TobinMode(0), false);
            // The stick leaves at the action point, ticks after the order began, so the element is
            // tested for null again and the aim is read afresh.
            if (result == KRexecuteResultActionPoint && mpRunningElement != nullptr) {
                const QLGeoVector3D& aim = mpRunningElement->mPoint3D;
                ThrowDynamite(QLGeoPoint3D(aim.x, aim.y, aim.z));
            }
            break;
        case 63:
        case 255:
            return ExecuteKegDown(order, kind);
        case 64:
            return WalkLayingPowder(order, NextOrder());
        case 65:
            // Lighting passes false both here and at the action point, which leaves out the near
            // check that his other actions ask for.
            if (isNew && !IsRunningElementValid(false)) return KRexecuteResultFinished;
            sprite.Turn();
            result = sprite.PerformAction(order, 65, TobinMode(0), false);
            // The element's value tells the trail where to start burning. It is cut to 16 bits, so
            // it has to stay at or below 65535.
            if (result == KRexecuteResultActionPoint && mpPowderTrail != nullptr && IsRunningElementValid(false))
                mpPowderTrail->Start(static_cast<uint16_t>(mpRunningElement->mulValue));
            break;
        case 66:
            return ExecuteTie(order);
        case 90:
            return ExecuteLeaveGatling(order);
        case 257:
        case 258:
            return ExecuteBundle(order, kind);
        case 254:
        case 264:
            return ExecuteKegUp(order, kind);
        default:
            return KRElementActorPC::Execute(order);
    }
    // Unless its row says otherwise, an order starts standing, hands free.
    if (result == KRexecuteResultStarted) SetStates(KRpostureStanding, KRactionStateEmptyHanded);
    return result;
}

// --- the powder walk ---------------------------------------------------------------

void KRTobin::LayMarkUnderHim() {
    if (mpPowderTrail == nullptr) return;
    const KRSprite& sprite = *mpSprite;
    const float height = sprite.mPosition3D.z;
    // The map position has the height already taken off its y, so it is added back for the 3D
    // point: map y 300 at height 40 gives y 340, z 40.
    const QLGeoPoint3D at(sprite.mPositionMap.x, sprite.mPositionMap.y + height, height);
    mpPowderTrail->AddPowderMark(at, sprite.mpSector, sprite.muwLevel, sprite.mulMaterial != kTobinWetGround);
}

// Serves both the powder walk order and every seek made while the flag is set. With the flag at 0
// it is a plain walk in the same row and lays nothing.
int32_t KRTobin::WalkLayingPowder(KROrder* order, KROrder* next) {
    KRSprite& sprite = *mpSprite;
    const QLGeoPoint2D before = sprite.mPositionMap;
    sprite.Turn();
    const int32_t result = sprite.PerformMotion(order, next, kPowderWalk, TobinMethod(1), TobinMode(0), false);
    // Powder is spent by ticks in which he moved, not by time: a tick spent turning or blocked
    // costs nothing. The position must therefore be saved before PerformMotion.
    if (mubLayingPowder != 0 && sprite.mPositionMap != before) {
        --mswPowderLeft;
        LayMarkUnderHim();
        // The mark is laid before this test, so the step that takes the count from 1 to 0 still
        // leaves one. A full load gives 150 marks, besides the one PlaceKeg puts at the keg. The
        // order then ends here even if the walk had further to go.
        if (mswPowderLeft < 1) {
            // The powder is out: he turns his back to his trail.
            mubLayingPowder = 0;
            sprite.muwDirection = TobinTurnedAbout(sprite.muwDirection);
            SetStates(KRpostureStanding, KRactionStateEmptyHanded);
            return KRexecuteResultFinished;
        }
    }
    if (result == KRexecuteResultFinished) {
        SetStates(KRpostureStanding, KRactionStateEmptyHanded);
        return KRexecuteResultFinished;
    }
    if (result == KRexecuteResultStarted) {
        // He counts as acting for as long as he walks with the powder; both ways of finishing
        // above put him back to empty-handed.
        SetStates(KRpostureStanding, KRactionStateActing);
        return KRexecuteResultStarted;
    }
    return result;
}

int32_t KRTobin::PerformSeekAction(KROrder* order, KROrder* next, uint32_t kind) {
    // The kind the caller asked for is dropped while he lays powder, so a run also becomes the
    // powder walk.
    if (mubLayingPowder == 0) return KRElementActorPC::PerformSeekAction(order, next, kind);
    return WalkLayingPowder(order, next);
}

// Shared by the snake, the keg and the bundles. The sprite's result is handed back unchanged, and
// the callers do their real work when it is the action point. All lying reaches use one row, so
// `animation` matters only when he stands.
int32_t KRTobin::Reach(KROrder* order, bool lying, uint32_t animation) {
    mpSprite->Turn();
    const int32_t result = mpSprite->PerformAction(order, lying ? kTobinLyingReach : animation, TobinMode(0), false);
    if (result == KRexecuteResultStarted)
        SetStates(lying ? KRpostureLying : KRpostureStanding, KRactionStateEmptyHanded);
    return result;
}

// --- the snake ---------------------------------------------------------------------

int32_t KRTobin::ExecuteSnakeDown(KROrder* order, uint32_t kind) {
    const bool lying = kind == 247;
    // A set-down the script switched off since the order, or without the
    // snake in his bag, ends before he bends.
    if (order != nullptr && mbNewOrder != 0 && !IsRunningElementValid()) return KRexecuteResultFinished;
    const int32_t result = Reach(order, lying, 60);
    if (result == KRexecuteResultStarted) return result;
    // The lying variant is left out, because setting the standing posture here would put him on
    // his feet after a reach made on the ground.
    if (result == KRexecuteResultFinished && !lying) SetStates(KRpostureStanding, KRactionStateEmptyHanded);
    if (result != KRexecuteResultActionPoint) return result;
    SetStates(lying ? KRpostureLying : KRpostureStanding, KRactionStateEmptyHanded);
    // A level without the snake has none to set down.
    if (mpSnake == nullptr || order == nullptr) return result;
    KRElement& snake = *mpSnake;
    // His own placement is copied first and the order's point put over it. The other way round,
    // the copy would undo the point.
    snake.CopyPositionMapEtc(this, true);
    snake.mpSprite->SetPositionMap(order->mPoint);
    snake.mpSprite->ComputePositionAll();
    if (KRElementObjectInterface* object = KRElementObjectInterfaceOf(&snake))
        object->SetObjectAnimation(kTobinSnakeShown);
    snake.mbInPlay = 1;
    snake.mpSprite->ComputeDisplayOrder(nullptr, false);
    KRElementActorNPCInterface::AddObjectForAllNPC(&snake);
    // The bag flag falls here at the action point, together with the snake entering play. An order
    // broken off earlier leaves the snake in his bag.
    mubHasSnake = 0;
    return result;
}

int32_t KRTobin::ExecuteSnakeUp(KROrder* order, uint32_t kind) {
    const bool lying = kind == 246;
    // A snake out of reach, or already back in his bag, ends the pick-up
    // before he bends.
    if (order != nullptr && mbNewOrder != 0 && !IsRunningElementValid()) return KRexecuteResultFinished;
    const int32_t result = Reach(order, lying, 61);
    if (result == KRexecuteResultStarted) return result;
    if (result == KRexecuteResultFinished && !lying) SetStates(KRpostureStanding, KRactionStateEmptyHanded);
    if (result != KRexecuteResultActionPoint) return result;
    if (lying) SetStates(KRpostureLying, KRactionStateEmptyHanded);
    // Checked again because the snake may have changed since he began to bend. If it fails, the
    // animation plays on but the snake and the bag flag stay as they were.
    if (mpSnake != nullptr && IsRunningElementValid()) {
        mpSnake->mbInPlay = 0;
        KRElementActorNPCInterface::DeleteObjectForAllNPC(mpSnake);
        mubHasSnake = 1;
    }
    return result;
}

// --- the keg -----------------------------------------------------------------------

void KRTobin::PlaceKeg(const KROrder& order, bool startTrail) {
    KRElement& keg = *mpTNT;
    keg.CopyPositionMapEtc(this, true);
    KRSprite& its = *keg.mpSprite;
    its.SetPositionMap(order.mPoint);
    its.ComputePositionAll();
    if (KRElementObjectInterface* object = KRElementObjectInterfaceOf(&keg))
        object->SetObjectAnimation(kTobinKegResting);
    // The resting keg starts at frame 0 facing direction 0, whichever way he faced when he set it
    // down.
    its.muwFrame = 0;
    its.muwDirection = its.muwDesiredDirection = 0;
    keg.mbInPlay = 1;
    its.ComputeDisplayOrder(nullptr, false);
    mubHasTNT = 0;
    mubLayingPowder = 1;
    // A full load replaces whatever an earlier trail left: with 12 remaining, he starts again at
    // 150.
    mswPowderLeft = kPowderMarks;
    KRElementActorNPCInterface::AddObjectForAllNPC(&keg);
    // Without a trail the keg is still set down and the powder count still runs down as he walks,
    // but no marks appear.
    if (mpPowderTrail == nullptr) return;
    // A keg set down by a script's order leads the trail too.
    if (mpPowderTrail->GetSourceObject() == nullptr) mpPowderTrail->SetSourceObject(&keg);
    // The start trail is dropped for a standing set-down only; ExecuteKegDown passes false when he
    // lies.
    if (startTrail) mpPowderTrail->DropStartTrail(this);
    // The first mark lies at the keg's own point, so the trail reaches it, but takes its sector,
    // level and ground from Tobin's sprite.
    const QLGeoVector3D& at = its.mPosition3D;
    mpPowderTrail->AddPowderMark(QLGeoPoint3D(at.x, at.y, at.z), mpSprite->mpSector, mpSprite->muwLevel,
                                 mpSprite->mulMaterial != kTobinWetGround);
}

int32_t KRTobin::ExecuteKegDown(KROrder* order, uint32_t kind) {
    KRSprite& sprite = *mpSprite;
    const bool lying = kind == 255;
    if (order != nullptr && mbNewOrder != 0 && !IsRunningElementValid()) return KRexecuteResultFinished;
    const int32_t result = Reach(order, lying, 63);
    if (result == KRexecuteResultStarted) return result;
    if (result == KRexecuteResultFinished && !lying) {
        // He ends with his back to the keg, ready to walk off. Both directions are flipped, since
        // Turn would otherwise bring him round to the old one.
        sprite.muwDirection = TobinTurnedAbout(sprite.muwDirection);
        sprite.muwDesiredDirection = TobinTurnedAbout(sprite.muwDesiredDirection);
        return result;
    }
    if (result != KRexecuteResultActionPoint) return result;
    if (lying) SetStates(KRpostureLying, KRactionStateEmptyHanded);
    // Without the keg there is nothing to set down.
    if (mpTNT != nullptr && order != nullptr) PlaceKeg(*order, !lying);
    return result;
}

void KRTobin::TakeKegBack() {
    mpTNT->mbInPlay = 0;
    // The source is cleared only if it is this keg; a trail led by another object keeps it.
    // PlaceKeg fills an empty source, so clearing it lets the next set-down lead the trail again.
    if (mpPowderTrail != nullptr && mpPowderTrail->GetSourceObject() == mpTNT) mpPowderTrail->SetSourceObject(nullptr);
    if (KRElementObjectInterface* keg = KRElementObjectInterfaceOf(mpTNT)) keg->GiveAnimalsAllClear();
    mubHasTNT = 1;
    KRElementActorNPCInterface::DeleteObjectForAllNPC(mpTNT);
}

int32_t KRTobin::ExecuteKegUp(KROrder* order, uint32_t kind) {
    KRSprite& sprite = *mpSprite;
    const bool lying = kind == 254;
    if (order != nullptr && mbNewOrder != 0) {
        if (!IsRunningElementValid()) return KRexecuteResultFinished;
        // A standing man first turns to the keg, by the difference of the two map positions.
        // Lying, he keeps his direction.
        if (!lying && mpTNT != nullptr)
            sprite.muwDesiredDirection = static_cast<uint16_t>(
                (mpTNT->mpSprite->mPositionMap - sprite.mPositionMap).GetSector0to15(1.0f) & 15);
    }
    // Standing, the pick-up plays the same row 63 as the set-down.
    const int32_t result = Reach(order, lying, 63);
    if (result == KRexecuteResultStarted) return result;
    if (result != KRexecuteResultActionPoint || mpTNT == nullptr) return result;
    // Lying, the keg has to be out of his bag and in play; standing, the running element is asked
    // again. Either test keeps a keg that is already back from being taken twice.
    if (lying ? (mubHasTNT == 0 && mpTNT->IsInPlay()) : IsRunningElementValid()) TakeKegBack();
    return result;
}

// --- tying, bundles and the gun ----------------------------------------------------

int32_t KRTobin::ExecuteTie(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    if (order != nullptr && mbNewOrder != 0 && !IsRunningElementValid()) return KRexecuteResultFinished;
    // The target's posture is looked at on every tick, not just the first, so a victim who rises
    // halfway ends the order.
    KRElementActorHuman* target = order != nullptr ? AsHuman(order->mpTarget) : nullptr;
    // One who got up again is not tied.
    if (order != nullptr && (target == nullptr || target->GetPosture() != KRpostureLying))
        return KRexecuteResultFinished;
    sprite.Turn();
    const int32_t result = sprite.PerformAction(order, 66, TobinMode(0), false);
    if (result == KRexecuteResultStarted) {
        SetStates(KRpostureStanding, KRactionStateEmptyHanded);
        return result;
    }
    if (result == KRexecuteResultActionPoint && target != nullptr && IsRunningElementValid()) {
        // The idle row keeps him shown as tied on later ticks, and the states below mark him as a
        // lying body.
        target->meIdleAnimation = kTobinTiedIdle;
        target->SetStates(KRpostureLying, KRactionStateAsBody);
    }
    return result;
}

int32_t KRTobin::ExecuteBundle(KROrder* order, uint32_t kind) {
    const bool lying = kind == 258;
    if (order != nullptr && mbNewOrder != 0 && !IsRunningElementValid()) return KRexecuteResultFinished;
    const int32_t result = Reach(order, lying, 63);
    if (result == KRexecuteResultStarted) return result;
    if (result != KRexecuteResultActionPoint) return result;
    SetStates(lying ? KRpostureLying : KRpostureStanding, KRactionStateEmptyHanded);
    if (!IsRunningElementValid()) return result;
    KRElement* bundle = mpRunningElement->mpTarget;
    const KRElementObjectInterface* object = KRElementObjectInterfaceOf(bundle);
    // A target that is no object adds nothing and stays in play, though the reach itself plays to
    // its end.
    if (object == nullptr) return result;
    // The bundle's whole quantity is added, so 3 sticks and a bundle of 5 make 8. It then leaves
    // play, so it is not there to be picked up again. The sum is kept in 16 signed bits.
    mswDynamiteCount = static_cast<int16_t>(mswDynamiteCount + object->GetQuantity());
    bundle->mbInPlay = 0;
    return result;
}

// Stepping off the gun: it stands again where his rows put it, and he
// steps to its seat for the way it faces. Always done in the tick.
int32_t KRTobin::ExecuteLeaveGatling(KROrder* order) {
    KRElement* gun = GatlingElement();
    // The gun is out of play while he mans it. If it already stands in play, nothing is moved and
    // only his link to it is dropped.
    if (gun != nullptr && gun->mbInPlay == 0) {
        KRSprite& sprite = *mpSprite;
        KRSprite& gunSprite = *gun->mpSprite;
        gun->CopyPositionMapEtc(this, true);
        gun->mbInPlay = 1;
        sprite.muwDirection = sprite.muwDesiredDirection = static_cast<uint16_t>(gunSprite.muwDirection & 15);
        sprite.mPosition3D.z = gunSprite.mPosition3D.z;
        // The gun's seat points are taken from its foot, as the gunners'
        // and the clicks' are.
        QLGeoPoint2D place = gunSprite.mPositionMap;
        const QLArray<uint16_t>& rows = gunSprite.marrayRowOfAnimation;
        // The seat point is in the gun's first animation row plus the direction: first row 20 and
        // direction 5 read row 25. If there is no such row, he is placed at the gun's foot.
        if (rows.Count() > 0 && rows[0] != KRSprite::kNoRow &&
            static_cast<int>(rows[0] + sprite.muwDirection) < gunSprite.GetRows().Count())
            place = place + QLGeoVector2D(gunSprite.GetPoint(static_cast<uint16_t>(rows[0] + sprite.muwDirection)));
        sprite.SetPositionMap(place);
        sprite.ComputePositionAll();
        // Off the gun he stands empty-handed: its aiming idle would stay.
        SetStates(KRpostureStanding, KRactionStateEmptyHanded);
        meIdleAnimation = 0;
        mulWeaponStance = kStanceFirearm;
        // Read before the link is cleared below. The gun is announced to the NPCs only while it
        // has some quantity left.
        const KRElementObjectInterface* object = KRElementObjectInterfaceOf(mpGattling);
        if (object != nullptr && object->GetQuantity() > 0) KRElementActorNPCInterface::AddObjectForAllNPC(gun);
        mpGattling = nullptr;
        // Plays the idle row at once, so his sprite does not wait for the next order to leave the
        // gun's pose. The result is dropped because the order ends in this tick anyway.
        sprite.PerformAction(order, 0, TobinMode(0), false);
    }
    mpGattling = nullptr;
    return KRexecuteResultFinished;
}

// --- the throw ---------------------------------------------------------------------

void KRTobin::ThrowDynamite(const QLGeoPoint3D& aim) {
    // A level without a dynamite template has nothing to throw.
    if (mpDynamite == nullptr || KREngine::mpEngine == nullptr) {
        QLError(false, "game/characters/KRTobinExecute", __LINE__, "Tobin has no dynamite to throw.");
        return;
    }
    KRProjectileInterface* stick = KRProjectileInterface::Make();
    if (stick == nullptr) return;
    if (!stick->CreateFrom(true, *mpDynamite)) {
        QLError(false, "game/characters/KRTobinExecute", __LINE__, "Tobin's dynamite template is no object.");
        // The stick is still owned here, as no list has it yet, so a failed copy must be deleted
        // before leaving.
        delete stick->AsElement();
        return;
    }
    // Counted only after the copy succeeded, so a throw that fails above costs him no stick.
    --mswDynamiteCount;
    stick->InitializeAnimation(false);
    QLGeoPoint3D start;
    ComputeHandPoint(start);
    // Measured from his hand rather than his feet, so the arc and the velocity fit the point where
    // the stick really starts.
    const QLGeoVector3D d(aim.x - start.x, aim.y - start.y, aim.z - start.z);
    const float arc = IsometricLengthSquared(d) < kTobinNearThrow ? kTobinNearArc : kTobinFarArc;
    stick->ComputeTrajectory(start, stick->ComputeInitialThrowVelocity(d, arc, kTobinThrowGravity, nullptr));
    KRElement* element = stick->AsElement();
    element->mpSprite->mlDisplayOrderBias = mpSprite->mlDisplayOrderBias;
    // Its first tick is run by hand, after the trajectory is set and before the engine's list has
    // it.
    element->Hourglass();
    // The launch position is the ground he stands on, with his sector and level, while the flight
    // itself began at the hand.
    stick->SetLaunchPosition(mpSprite->mPositionMap, mpSprite->mpSector, mpSprite->muwLevel);
    // The engine sorts its list again every tick.
    KREngine::mpEngine->marrayElements.InsertLast(element);
    KRElementActorNPCInterface::AddObjectForAllNPC(element);
    if (KRElementObjectInterface* object = KRElementObjectInterfaceOf(element)) object->WarnAnimals();
}

// How Ysolde's own orders play, one tick at a time: the creep that her
// walk turns into when someone near would hear her, a card picked up
// standing or lying, the strike, the card thrown, the seduction stance
// and the mirror raised, held, flashed and lowered. Every other order is
// the player character's.
#include <cmath>

#include "engine/QLError.h"
#include "game/KRheroRemark.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRProjectileInterface.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/actors/KRactionState.h"
#include "game/actors/KRexecuteResult.h"
#include "game/characters/KRYsolde.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KREngine.h"
#include "game/level/KRPowderMarkInterface.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorLift.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoVector2D.h"
#include "geometry/QLGeoVector3D.h"

namespace {

// Her lying pick-up.
constexpr uint32_t kYsoldeLyingReach = 183;
// The flash is held in the raised mirror's row.
constexpr uint32_t kYsoldeMirrorHeld = 77;
// Her card's arc.
constexpr float kYsoldeCardArc = 7.0f;
constexpr float kYsoldeCardGravity = 0.1f;
// Depth stretch of the isometric view, for the throw's facing.
constexpr float kYsoldeFacingStretch = 1.7434468f;
// The strike's facing leans toward the diagonals.
constexpr float kYsoldeStrikeFactor = 0.5735765f;
// The blow of her strike: strength and its hold.
constexpr uint16_t kYsoldeStrikeStrength = 15;
constexpr uint16_t kYsoldeStrikeHold = 50;
// The only lift a card may land in.
constexpr uint32_t kYsoldeCardLift = 1;

KRframeProgression YsoldeMode(uint32_t mode) { return static_cast<KRframeProgression>(mode); }
KRmotionMethod YsoldeMethod(uint32_t method) { return static_cast<KRmotionMethod>(method); }

uint16_t YsoldeSector(float x, float y, float factor) {
    return static_cast<uint16_t>(QLGeoVector2D(x, y).GetSector0to15(factor) & 15);
}

}  // namespace

// A true result also promises a running element, so callers may read it without a null test. For a
// strike it promises a target too, because the kick's check refuses a null one.
bool KRYsolde::IsRunningElementValid(bool strict) {
    return mpRunningElement != nullptr && CheckSequenceElementValidity(mpRunningElement, strict);
}

// Asks each human on the engine's list who is not a player character, and stops at the first who
// can hear her at her walking volume. Without an engine nobody hears, and she walks as usual.
bool KRYsolde::WouldBeHeard(bool strictly) const {
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr) return false;
    const uint16_t volume = GetWalkVolume();
    for (KRElementActorNPC* npc : engine->mlistNPC) {
        KRElementActor* actor = KRElementActorOf(npc);
        if (KRElementActorHuman::AsHuman(actor) == nullptr || IsPCType(actor->mulType)) continue;
        // Execute asks strictly for an ordinary walk. PerformSeekAction does not, so during a seek
        // even someone inside a building can make her creep if their own hearing test says so.
        if (strictly) {
            if (!actor->IsInPlay()) continue;
            const KRSector* sector = actor->mpSprite->mpSector;
            if (sector != nullptr && (sector->mulType & KRsectorTypeBuilding) != 0) continue;
        }
        KRElementActorNPCInterface* hearing = KRElementActorNPCInterfaceOf(npc);
        if (hearing != nullptr && hearing->CanHearWhenWalking(const_cast<KRYsolde*>(this), volume)) return true;
    }
    return false;
}

// Plays the creeping animation over the same order and next order as the walk it replaces, so her
// route stays the same and only the way she moves changes. IsReallyCreeping reports the flag set
// here.
int32_t KRYsolde::Creep(KROrder* order, KROrder* next) {
    mbReallyCreeping = 1;
    KRSprite& sprite = *mpSprite;
    sprite.Turn();
    const int32_t result =
        sprite.PerformMotion(order, next, kCreepAnimation, YsoldeMethod(1), YsoldeMode(0), false);
    if (result == KRexecuteResultFinished) {
        SetStates(KRpostureStanding, KRactionStateEmptyHanded);
        // A walk through a door passes it, or arrives with its last order.
        if (mpRunningElement != nullptr && mpRunningElement->meCommand == KRcommandPassDoor) {
            if (sprite.mpDoor != nullptr) PassDoor(sprite.mpDoor, sprite.mbDoorDirection != 0);
            else if (mpRunningElement->mlstOrders.Count() < 2) sprite.mbAntiCollision = 1;
        }
        return result;
    }
    if (result == KRexecuteResultStarted) SetStates(KRpostureStanding, KRactionStateActing);
    return result;
}

int32_t KRYsolde::Execute(KROrder* order) {
    // With no order she plays meIdleAnimation through the same switch. This is how the held stance
    // and the held mirror go on after the order that raised them has finished.
    const uint32_t kind = order != nullptr ? order->meKind : meIdleAnimation;
    KRSprite& sprite = *mpSprite;
    switch (kind) {
        case 3:
            // Cleared on each tick of the walk and set again by Creep, so the flag follows the
            // present tick. Someone who comes within hearing halfway makes her creep from that
            // tick on.
            mbReallyCreeping = 0;
            if (mbCreepMode != 0 && WouldBeHeard(true)) return Creep(order, NextOrder());
            return KRElementActorPC::Execute(order);
        case 41:
        case 252:
            return ExecutePickUp(order, kind);
        case 70:
            return ExecuteStrike(order);
        case 72:
            return ExecuteThrow(order);
        case 242:
            return ExecuteFlash(order);
        case 71:
        case 73:
        case 74:
        case 75:
        case 76:
        case 77:
        case 78:
            return ExecuteHeld(order, kind);
        default:
            (void)sprite;
            return KRElementActorPC::Execute(order);
    }
}

int32_t KRYsolde::PerformSeekAction(KROrder* order, KROrder* next, uint32_t kind) {
    // Only the walking pace of a seek can turn into a creep; other paces keep their own animation
    // however near a listener is.
    if (kind == kSeekWalkAnimation && mbCreepMode != 0 && WouldBeHeard(false)) return Creep(order, next);
    return KRElementActorPC::PerformSeekAction(order, next, kind);
}

// 71 and the stance's and the mirror's rows: their animation and states.
int32_t KRYsolde::ExecuteHeld(KROrder* order, uint32_t kind) {
    KRSprite& sprite = *mpSprite;
    const int32_t result = sprite.PerformAction(order, kind, YsoldeMode(0), false);
    // The states change as the animation starts, not when it ends. She counts as seducing or
    // holding the mirror from the first tick of raising, and as empty-handed from the first tick
    // of 75 or 78. MakeActionTransition relies on these states to choose what has to be ended.
    if (result == KRexecuteResultStarted) {
        const bool stance = kind == 73 || kind == 74;
        const bool mirror = kind == 76 || kind == 77;
        SetStates(KRpostureStanding,
                  stance ? KRactionStateSeducing : mirror ? KRactionStateMirror : KRactionStateEmptyHanded);
        return result;
    }
    if (result != KRexecuteResultFinished) return result;
    // A finished raising hands over to its held row through the idle animation: after 73 she idles
    // in 74, after 76 in 77. Order 75 puts the idle animation back to 0. Row 74 reports that it is
    // still running each time its animation ends, so the stance does not finish by itself.
    switch (kind) {
        case 73: meIdleAnimation = 74; break;
        case 74: return KRexecuteResultRunning;  // the stance is held
        case 75: meIdleAnimation = 0; break;
        case 76: meIdleAnimation = kYsoldeMirrorHeld; break;
        default: break;
    }
    return result;
}

int32_t KRYsolde::ExecutePickUp(KROrder* order, uint32_t kind) {
    KRSprite& sprite = *mpSprite;
    const bool lying = kind == 252;
    // Tested only on the order's first tick. If the card is gone or out of reach by then, the
    // order ends without playing its animation.
    if (order != nullptr && mbNewOrder != 0 && !IsRunningElementValid()) return KRexecuteResultFinished;
    sprite.Turn();
    const int32_t result = sprite.PerformAction(order, lying ? kYsoldeLyingReach : 41, YsoldeMode(0), false);
    if (result == KRexecuteResultStarted) {
        SetStates(KRpostureStanding, KRactionStateEmptyHanded);
        return result;
    }
    // The card changes hands only at the animation's action point, so a pick-up broken off earlier
    // leaves it on the ground.
    if (result != KRexecuteResultActionPoint) return result;
    SetStates(lying ? KRpostureLying : KRpostureStanding, KRactionStateEmptyHanded);
    KRElement* card = mpRunningElement != nullptr ? mpRunningElement->mpTarget : nullptr;
    // The card may have left play since the first tick's test. It is then not counted, though the
    // animation still plays on.
    if (card == nullptr || !card->IsInPlay()) return result;
    ++mswCardCount;
    // The other characters and the heap must let go of the card while the pointer is still good,
    // so both calls come before its removal. Without an engine the card is only marked out of
    // play, which is enough for the checks to refuse a second pick-up.
    KRElementActorNPCInterface::DeleteObjectForAllNPC(card);
    KRElementActorNPCInterface::DeleteCardFromHeap(card);
    if (KREngine::mpEngine != nullptr) KREngine::mpEngine->RemoveElement(card);
    else card->mbInPlay = 0;
    return result;
}

// The strike runs in three steps: the new order is tested and she turns toward the target on the
// map, the started swing corrects that facing from the drawn positions, and the action point tests
// the target again before the blow is sent.
int32_t KRYsolde::ExecuteStrike(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    if (order != nullptr && mbNewOrder != 0) {
        if (!IsRunningElementValid()) return KRexecuteResultFinished;
        const QLGeoPoint2D there = mpRunningElement->mpTarget->GetMapPoint();
        sprite.muwDesiredDirection = YsoldeSector(there.x - sprite.mPositionMap.x, there.y - sprite.mPositionMap.y,
                                                  kYsoldeStrikeFactor);
    }
    sprite.TurnFast();
    const int32_t result = sprite.PerformAction(order, 70, YsoldeMode(0), false);
    if (result == KRexecuteResultStarted) {
        SetStates(KRpostureStanding, KRactionStateEmptyHanded);
        // The swing aims at the figure as drawn, not at its feet.
        if (mpSeekTarget != nullptr) {
            const QLGeoPoint2D there = mpSeekTarget->mpSprite->mPositionSprite;
            sprite.muwDesiredDirection =
                YsoldeSector(there.x - sprite.mPositionSprite.x, there.y - sprite.mPositionSprite.y, 1.0f);
        }
        return result;
    }
    if (result != KRexecuteResultActionPoint) return result;
    // The target may have died, been lifted or moved out of reach during the swing. No blow is
    // sent then, but the action point is still reported, so the caller sees the same result as for
    // a hit.
    if (!IsRunningElementValid()) {
        sprite.PerformVirginIncrement(YsoldeMode(0));
        return KRexecuteResultActionPoint;
    }
    KRElement* target = mpRunningElement->mpTarget;
    // Only an actor can take the blow; a strike at any other element ends here without effect. The
    // victim's wait counter is cleared before the blow is launched.
    if (KRElementActor* actor = target->AsActor()) {
        actor->mlWaitCounter = 0;
        // The blow is allocated only when there is a manager to hand it to; it is not freed here
        // afterwards.
        if (KRSequenceManager* manager = KRSequenceManager::mpInstance) {
            auto* blow = new KRSequenceElement;
            blow->AsPhysicsOperation(1, KRcommandBlowDown, target, GetMapPoint(), this, kYsoldeStrikeStrength,
                                     kYsoldeStrikeHold, sprite.muwDirection, 0);
            manager->LaunchSequenceElement(blow);
        }
    }
    return KRexecuteResultActionPoint;
}

int32_t KRYsolde::ExecuteThrow(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    // This first-tick test covers the whole throw: the action, the count, the template and the
    // range. At the action point only the running element is looked at again.
    if (order != nullptr && mbNewOrder != 0) {
        if (!IsRunningElementValid()) return KRexecuteResultFinished;
        const QLGeoVector3D& from = sprite.mPosition3D;
        const QLGeoVector3D& aim = mpRunningElement->mPoint3D;
        // The depth is stretched before the sector is taken, so a step of 40 in y weighs as much
        // as about 70 in x.
        sprite.muwDesiredDirection = YsoldeSector(aim.x - from.x, (aim.y - from.y) * kYsoldeFacingStretch, 1.0f);
    }
    sprite.Turn();
    const int32_t result = sprite.PerformAction(order, 72, YsoldeMode(0), false);
    if (result == KRexecuteResultStarted) SetStates(KRpostureStanding, KRactionStateEmptyHanded);
    // The card leaves her hand at the action point. Its aim is read afresh from the element, not
    // kept from the first tick.
    if (result == KRexecuteResultActionPoint && mpRunningElement != nullptr) {
        const QLGeoVector3D& aim = mpRunningElement->mPoint3D;
        ThrowCard(QLGeoPoint3D(aim.x, aim.y, aim.z));
    }
    return result;
}

// Holds the raised mirror's animation while the counter set by Translate runs down, and casts the
// light anew on each tick before the last. What it lights depends on the order: a human who is not
// a player character, or a point on the ground.
int32_t KRYsolde::ExecuteFlash(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    KRElement* target = order != nullptr ? order->mpTarget : nullptr;
    if (order != nullptr && mbNewOrder != 0) {
        if (!IsRunningElementValid()) return KRexecuteResultFinished;
        const QLGeoPoint2D there = target != nullptr ? target->mpSprite->mPositionMap : order->mPoint;
        sprite.muwDesiredDirection =
            YsoldeSector(there.x - sprite.mPositionMap.x, there.y - sprite.mPositionMap.y, 1.0f);
    }
    sprite.Turn();
    const int32_t played = sprite.PerformAction(order, kYsoldeMirrorHeld, YsoldeMode(0), false);
    if (played == KRexecuteResultStarted) SetStates(KRpostureStanding, KRactionStateMirror);
    // The count is taken before the light is cast, so the last tick only ends the order. A counter
    // of 3 gives light on two ticks and finishes on the third; a counter of 0 finishes on the
    // first tick. It is set back to 0 so that it does not stay negative.
    if (--mlWaitCounter <= 0) {
        mlWaitCounter = 0;
        return KRexecuteResultFinished;
    }
    // Without an order there is no aim, so she only holds the mirror.
    if (order == nullptr) return KRexecuteResultRunning;
    KRFastFindGrid* grid = mpFastFindGrid != nullptr ? mpFastFindGrid : KRFastFindGrid::mpFastFindGrid;
    QLGeoPoint3D hand;
    ComputeHandPoint(hand);
    KRElementActorHuman* human = KRElementActorHuman::AsHuman(target);
    // Eyes and facing are worked out again every tick, so the light follows a target who moves or
    // changes posture. A target that is neither such a human nor null gets no light at all: the
    // mirror is just held until the counter ends.
    if (human != nullptr && !IsPCType(human->mulType)) {
        QLGeoPoint3D eyes;
        human->ComputeEyesPoint(eyes, human->GetPosture());
        const QLGeoPoint2D there = human->mpSprite->mPositionMap;
        sprite.muwDesiredDirection =
            YsoldeSector(there.x - sprite.mPositionMap.x, there.y - sprite.mPositionMap.y, 1.0f);
        // With no grid nothing can block the light. The eyes are a point in space and ApplyMirror
        // is given a map point, so the height is taken off y: eyes at y 300 and height 40 become
        // 260.
        if (grid == nullptr || grid->IsReachable(hand, eyes, true))
            KRElementActorNPCInterface::ApplyMirror(QLGeoPoint2D(eyes.x, eyes.y - eyes.z), this, grid);
    } else if (target == nullptr) {
        // This is the point in space Translate stored in the order, used only for the line of
        // sight. The trail and the other characters are given the map point, which needs no
        // conversion.
        const QLGeoPoint3D aim(order->mVector3D.x, order->mVector3D.y, order->mVector3D.z);
        if (grid == nullptr || grid->IsReachable(hand, aim, true)) {
            // Only a flash at the ground can burn the powder trail; a flash at a character does
            // not test it.
            if (KREngine::mpEngine != nullptr && KREngine::mpEngine->mpPowderMark != nullptr)
                KREngine::mpEngine->mpPowderMark->BurnTest(order->mPoint);
            KRElementActorNPCInterface::ApplyMirror(order->mPoint, this, grid);
        }
    }
    return KRexecuteResultRunning;
}

// --- the throw ---------------------------------------------------------------------

void KRYsolde::ThrowCard(const QLGeoPoint3D& target) {
    // A level without a card template has nothing to throw.
    if (mpCardTemplate == nullptr || KREngine::mpEngine == nullptr) {
        QLError(false, "game/characters/KRYsoldeExecute", __LINE__, "Ysolde has no card to throw.");
        return;
    }
    // Until it is inserted into the engine's list, the new card belongs to this method, so each
    // way out after this one has to delete it. The deletion goes through AsElement.
    KRProjectileInterface* card = KRProjectileInterface::Make();
    if (card == nullptr) return;
    if (!card->CreateFrom(true, *mpCardTemplate)) {
        QLError(false, "game/characters/KRYsoldeExecute", __LINE__, "Ysolde's card template is no object.");
        delete card->AsElement();
        return;
    }
    card->InitializeAnimation(false);
    QLGeoPoint3D start;
    ComputeHandPoint(start);
    // The throw is worked out from her hand, the same starting point the validity check measures
    // the range from.
    const QLGeoVector3D d(target.x - start.x, target.y - start.y, target.z - start.z);
    card->ComputeTrajectory(start, card->ComputeInitialThrowVelocity(d, kYsoldeCardArc, kYsoldeCardGravity, nullptr));
    KRElement* element = card->AsElement();
    element->mpSprite->mlDisplayOrderBias = mpSprite->mlDisplayOrderBias;
    KRSector* sector = element->mpSprite->mpSector;
    const KRSectorLift* lift = sector != nullptr ? KRSectorLift::Of(sector) : nullptr;
    // A card without a sector, or in a lift of another kind than 1, is refused. This comes before
    // the count is lowered and before the engine gets the card, so she keeps it and only speaks
    // her remark.
    if (sector == nullptr || (lift != nullptr && lift->mulLiftKind != kYsoldeCardLift)) {
        delete element;
        HeroSpeaking(KRheroRemarkNoWay, 0, 255);
        return;
    }
    card->SetTrajectoryEnd(target);
    element->Hourglass();
    // The count drops only here, after the last way out, so a failed throw never costs a card.
    --mswCardCount;
    // The launch position is where she stands, with her sector and level, not the hand the flight
    // starts from.
    card->SetLaunchPosition(mpSprite->mPositionMap, mpSprite->mpSector, mpSprite->muwLevel);
    // The engine sorts its list again every tick.
    KREngine::mpEngine->marrayElements.InsertLast(element);
}

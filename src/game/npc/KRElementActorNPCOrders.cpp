// The NPC's own commands turned into orders, the orders it plays tick by
// tick (stone throws, being thrown out of a building, the dazzle turns,
// counted gestures), and the posture transitions it inserts before a
// command. Everything else is the human's.
#include <cmath>

#include "game/IsOneOf.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRactionState.h"
#include "game/actors/KRexecuteResult.h"
#include "game/actors/KRtransitionFlags.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementProjectile.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/sprite/KRSprite.h"
#include "platform/zarsdlfw.h"

namespace {

// Commands of a sequence element become orders, and Execute plays the current order tick by tick.
// MakePostureTransition may first insert an order that changes the posture and then zeroes the
// element's subject posture, which Translate reads to choose what to append. An order's progress
// comes back as a result code: many orders set posture and action state when it reports started,
// while side effects tend to wait for the action point or the end. Several orders share
// mlWaitCounter as their countdown. What is not handled here goes to KRElementActorHuman.
KRframeProgression Mode(uint32_t mode) { return static_cast<KRframeProgression>(mode); }

// The commands an NPC lying unconscious or as a body still takes: hits,
// deaths, blasts, being thrown out, the immediate ones.
bool TakenWhileOut(uint32_t command) {
    return IsBetween(command, KRcommandPlayOnce, KRcommandPlayHeld) ||
           IsBetween(command, KRcommandHit, KRcommandKnifeHit) || command == KRcommandBitten ||
           command == KRcommandConcussion || command == KRcommandBlast || command == KRcommandThrownOut ||
           IsBetween(command, KRcommandActionDone, KRcommandCustomEvent) || command == KRcommandStayBeside;
}

// The throw's reach and arc.
constexpr float kStoneReach = 200.0f;
constexpr float kStoneArc = 40.0f;
constexpr float kStoneGravity = 0.6f;

}  // namespace

KROrder* KRElementActorNPC::AppendNPCOrder(KRSequenceElement* element, uint32_t kind) {
    auto* order = new KROrder;
    order->meKind = kind;
    // Kinds 27 and 204 keep the first-tick flag a new order is created with.
    if (kind != 27 && kind != 204) order->mbFirstTick = 0;
    element->InsertOrderAsLast(order);
    return order;
}

// For the postures handled here, false refuses the command and true lets it go on, whether or not
// an order was inserted.
bool KRElementActorNPC::MakePostureTransition(uint16_t flags, KRSequenceElement* element) {
    // Needed when the posture is examined at all and the posture's own bit
    // does not let it stay.
    const bool examined = KRpostureHasAny(flags, KRtransitionExaminePosture);
    auto needed = [flags, examined](uint16_t mask) { return examined && (flags & mask) == 0; };
    uint32_t kind = KROrder::kNoOrder;
    switch (GetPosture()) {
        case KRpostureKneeling:
            if (!needed(KRtransitionKneelingMayStay)) return true;
            kind = 10;
            break;
        case KRpostureHeldPose:
            if (!examined) return true;
            kind = 10;
            break;
        case KRpostureLying:
            // Tested before the flags: an unconscious NPC or a body refuses a command
            // TakenWhileOut does not list, even if no transition would be needed.
            if ((meActionState == KRactionStateAsBody || mbUnconscious != 0) &&
                !TakenWhileOut(static_cast<uint32_t>(element->meCommand)))
                return false;
            // A lying NPC stays down where a crouch may stay.
            if (!needed(KRtransitionCrouchMayStay)) return true;
            kind = 34;
            break;
        default:
            return KRElementActorHuman::MakePostureTransition(flags, element);
    }
    auto* order = new KROrder;
    order->meKind = kind;
    order->mbFirstTick = 0;
    element->InsertOrderAsLast(order);
    // Translate reads this as the posture to start from. With 0 in place, a kneeling NPC given the
    // dazzled command gets order 10 here and order 105 there.
    element->meSubjectPosture = 0;
    return true;
}

void KRElementActorNPC::Translate(KRSequenceElement* element, KRcommand command) {
    const bool own = command != KRcommandTranslateOwn;
    // The placeholder command stands for the element's own; the flag above remembers which way it
    // came, and the draw case needs that.
    if (command == KRcommandTranslateOwn) command = element->meCommand;
    const uint32_t transition = element->meSubjectPosture;
    switch (static_cast<uint32_t>(command)) {
        case KRcommandLookAround:
            AppendNPCOrder(element, 103);
            // Ticks for ExecuteRepeatedPose, which counts them down and finishes the order.
            mlWaitCounter = static_cast<int32_t>(element->mulValue);
            return;
        case KRcommandStandGuard: AppendNPCOrder(element, 1); return;
        case KRcommandPoint: AppendNPCOrder(element, 13); return;
        case KRcommandDazzled:
            if (transition == 0) AppendNPCOrder(element, 105);
            return;
        case KRcommandDoze:
            if (transition == 0) AppendNPCOrder(element, 225);
            return;
        case KRcommandThrownOut:
            AppendNPCOrder(element, 204);
            mbShown = 1;
            // The value 0xFFFFFFFF asks for a GotHit call as well, with the target passed as the
            // actor if there is one.
            if (element->mulValue == 0xFFFFFFFF) {
                KRElement* target = element->mpTarget;
                GotHit(20, target != nullptr ? target->AsActor() : nullptr, false);
            }
            return;
        case KRcommandDraw:
            if (transition == 0 || IsBetween(transition, 10, 12)) {
                // Only a command given as itself is the NPC's own idle.
                AppendNPCOrder(element, 27)->mbOption1 = (own && element->meCommand == KRcommandDraw) ? 1 : 0;
            } else if (transition == 4) {
                // Posture 4 cannot draw: the element fails instead of getting an order.
                element->SetState(KRsequenceStateFailed, 1);
            }
            return;
        case KRcommandRummage: AppendNPCOrder(element, 205); return;
        case KRcommandReload:
            if (transition == 10) AppendNPCOrder(element, 137);
            else if (transition == 0) AppendNPCOrder(element, 136);
            return;
        case KRcommandPutAwayFirearm:
            if (element->meSubjectActionState == 4) AppendNPCOrder(element, 29);
            return;
        case KRcommandThrowStone: AppendNPCOrder(element, 44); return;
        default: KRElementActorHuman::Translate(element, command); return;
    }
}

// --- orders ----------------------------------------------------------------------------------

int32_t KRElementActorNPC::PlayNPC(KROrder* order, uint32_t animation, uint32_t mode) {
    return mpSprite->PerformAction(order, animation, Mode(mode), false);
}

bool KRElementActorNPC::HasAnimation(uint32_t animation) const {
    const KRSprite& sprite = *mpSprite;
    // The count is tested first, since the table may be shorter than the animation number; kNoRow
    // marks an animation the sprite lacks.
    return animation < static_cast<uint32_t>(sprite.marrayRowOfAnimation.Count()) &&
           sprite.marrayRowOfAnimation[static_cast<int>(animation)] != KRSprite::kNoRow;
}

int32_t KRElementActorNPC::EndsStanding(int32_t result) {
    // The states change on the started result and not on the ticks after it; the result is passed
    // on unchanged.
    if (result == KRexecuteResultStarted) SetStates(KRpostureStanding, KRactionStateEmptyHanded);
    return result;
}

int32_t KRElementActorNPC::Execute(KROrder* order) {
    // Without an order the idle animation is used as if it were an order's kind, so the cases
    // below must cope with a null order.
    const uint32_t kind = order != nullptr ? order->meKind : meIdleAnimation;
    KRSprite& sprite = *mpSprite;
    switch (kind) {
        case 0: return EndsStanding(PlayNPC(order, 0, mulAlertStatus == 0 ? 4 : 11));
        case 1:
            PlayNPC(order, 1, 12);
            SetStates(KRpostureHeldPose, KRactionStateEmptyHanded);
            // Finished at once, whatever the animation reports. The held pose stays as the
            // posture, and order 10 later ends it.
            return KRexecuteResultFinished;
        case 2: return EndsStanding(PlayNPC(order, 2, 0));
        case 3:
            // A glance along the walk looks ahead again.
            if (mView.mubViewStatus == 5) SetViewStatus(4, false);
            else if (mView.mubViewStatus == 7) SetViewStatus(6, false);
            return KRElementActorHuman::Execute(order);
        case 6:
            sprite.TurnFast();
            return EndsStanding(PlayNPC(order, 6, 0));
        case 10:
            // Order 10 serves two postures: a held pose stands at once, while a kneeling NPC plays
            // animation 10.
            if (GetPosture() == KRpostureHeldPose) {
                PlayNPC(order, 0, 11);
                SetStates(KRpostureStanding, KRactionStateEmptyHanded);
                return KRexecuteResultFinished;
            }
            sprite.TurnFast();
            return EndsStanding(PlayNPC(order, 10, 0));
        case 13: return ExecuteTurnOnTheSpot(order);
        case 33:
        case 268: return ExecuteFallShowingTheKnife(order, kind);
        case 44: return ExecuteThrowStone(order);
        case 87: return ExecuteTakeAway(order);
        case 103: return ExecuteRepeatedPose(order);
        case 105:
            // Until the NPC stands, the order waits without playing anything.
            if (GetPosture() != KRpostureStanding) return KRexecuteResultRunning;
            return EndsStanding(HasAnimation(105) ? PlayNPC(order, 105, 8) : PlayNPC(order, 0, 11));
        case 108:
        case 109:
        case 110:
            if (mpKnife != nullptr) mpKnife->mbShown = 0;
            return KRElementActorHuman::Execute(order);
        case 117:
            sprite.TurnFast();
            return EndsStanding(PlayNPC(order, 7, 12));
        case 139: {
            const int32_t result = PlayNPC(order, 139, 0);
            if (result == KRexecuteResultStarted) SetStates(KRpostureLying, KRactionStateAsBody);
            return result;
        }
        case 204: return ExecuteThrownOut(order);
        case 205: return ExecuteKneelAWhile(order);
        case 206: return ExecuteWakeTheComrade(order);
        case 207:
            if (GetPosture() != KRpostureStanding) return KRexecuteResultRunning;
            sprite.Turn();
            return EndsStanding(HasAnimation(105) ? PlayNPC(order, 105, 12) : PlayNPC(order, 0, 11));
        case 208: return ExecuteTurnBackAfterTheDazzle(order);
        case 225: return EndsStanding(PlayNPC(order, 105, 8));
        case 228: return ExecuteHeldPoseAWhile(order);
        default: return KRElementActorHuman::Execute(order);
    }
}

int32_t KRElementActorNPC::ExecuteTurnOnTheSpot(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    // The direction is taken once, when the order is new; the mask keeps it within 0 to 15, so 18
    // becomes 2.
    if (order != nullptr && mbNewOrder != 0 && mpRunningElement != nullptr)
        sprite.muwDesiredDirection = static_cast<uint16_t>(mpRunningElement->mulValue & 15);
    const bool turning = sprite.Turn();
    const int32_t result = PlayNPC(order, 13, turning ? 11 : (order != nullptr ? 0 : 12));
    // With 13 as the idle animation, later ticks without an order come back to this method and go
    // on turning if needed.
    if (result == KRexecuteResultFinished) meIdleAnimation = 13;
    return EndsStanding(result);
}

// The knife that killed it shows on the body as it falls and where it lies.
int32_t KRElementActorNPC::ExecuteFallShowingTheKnife(KROrder* order, uint32_t kind) {
    const int32_t result = KRElementActorHuman::Execute(order);
    // Order 33 shows the knife from its start and again at the end, order 268 at the end alone.
    const bool shows = result == KRexecuteResultFinished || (kind == 33 && result == KRexecuteResultStarted);
    if (mpKnife != nullptr && shows) ShowKnife();
    return result;
}

// The target object is taken out of the level at the action point.
int32_t KRElementActorNPC::ExecuteTakeAway(KROrder* order) {
    const int32_t result = PlayNPC(order, 87, 0);
    if (result == KRexecuteResultActionPoint && mpRunningElement != nullptr) {
        if (auto* object = dynamic_cast<KRElementObject*>(mpRunningElement->mpTarget)) {
            // The NPCs are dealt with first, before the engine removes the object; a target that
            // is no object is left alone.
            DeleteObjectForAllNPC(object);
            if (KREngine::mpEngine != nullptr) KREngine::mpEngine->RemoveElement(object);
        }
    }
    if (result == KRexecuteResultFinished) SetStates(KRpostureStanding, KRactionStateEmptyHanded);
    return result;
}

int32_t KRElementActorNPC::ExecuteRepeatedPose(KROrder* order) {
    const int32_t result = EndsStanding(PlayNPC(order, 103, 8));
    // The count decides the end, not the animation: a value of 3 finishes on the third tick, 0 or
    // 1 on the first.
    if (--mlWaitCounter <= 0) {
        mpSprite->DropFrameForCurrentRow();
        return KRexecuteResultFinished;
    }
    return result;
}

int32_t KRElementActorNPC::ExecuteKneelAWhile(KROrder* order) {
    // The started branch below sets action state 0, which selects play mode 10 for the ticks after
    // it.
    const int32_t result = PlayNPC(order, 87, meActionState == 0 ? 10 : 0);
    // Tested before the decrement: with a count of 2 the first two action points are returned as
    // such, and the third is reported as still running.
    if (result == KRexecuteResultActionPoint && mlWaitCounter-- == 0) return KRexecuteResultRunning;
    if (result == KRexecuteResultFinished) SetStates(KRpostureStanding, KRactionStateEmptyHanded);
    if (result == KRexecuteResultStarted && mpRunningElement != nullptr) {
        mlWaitCounter = static_cast<int32_t>(mpRunningElement->mulValue);
        SetStates(KRpostureKneeling, 0);
    }
    return result;
}

// A comrade lying as a body is shaken awake at the action point.
int32_t KRElementActorNPC::ExecuteWakeTheComrade(KROrder* order) {
    const int32_t result = PlayNPC(order, 87, 0);
    if (result == KRexecuteResultActionPoint && mpRunningElement != nullptr) {
        if (auto* human = dynamic_cast<KRElementActorNPC*>(mpRunningElement->mpTarget);
            human != nullptr && human->meActionState == KRactionStateAsBody) {
            human->meIdleAnimation = 211;
            human->ThinkOn(15);
        }
    }
    if (result == KRexecuteResultFinished) {
        mpSprite->DropFrameForCurrentRow();
        SetStates(KRpostureStanding, KRactionStateEmptyHanded);
    }
    return result;
}

int32_t KRElementActorNPC::ExecuteTurnBackAfterTheDazzle(KROrder* order) {
    if (GetPosture() != KRpostureStanding) return KRexecuteResultFinished;
    // The turn back waits until the view has opened beyond 149; until then animation 0 plays.
    if (mView.muwOpening <= 149) return PlayNPC(order, 0, 0);
    // When there is nothing left to turn, the dazzle request is cleared and the order ends.
    if (!mpSprite->Turn()) {
        meIdleAnimation = 0;
        mubDazzleRequest = 0;
        return KRexecuteResultFinished;
    }
    return PlayNPC(order, 3, 0);
}

int32_t KRElementActorNPC::ExecuteHeldPoseAWhile(KROrder* order) {
    const int32_t result = PlayNPC(order, 7, 11);
    if (result == KRexecuteResultStarted) SetStates(KRpostureStanding, 10);
    // Comes after the states are set, so a count that runs out on the first tick still leaves the
    // NPC standing.
    if (--mlWaitCounter <= 0) return KRexecuteResultFinished;
    return result;
}

// The caller must have made sure that mpKnife is not null.
void KRElementActorNPC::ShowKnife() {
    mpKnife->mbShown = 1;
    mpKnife->mpSprite->PerformAction(nullptr, 113, Mode(0), false);
    mpKnife->CopyPositionMapEtc(this, false);
}

// Takes the first stone among the level's elements, shown or not, so throw after throw can use the
// same object; null when there is none or no engine.
KRElementProjectile* KRElementActorNPC::FirstStone() {
    KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr) return nullptr;
    for (int i = 0; i < engine->marrayElements.Count(); ++i) {
        auto* stone = dynamic_cast<KRElementProjectile*>(engine->marrayElements[i]);
        if (stone != nullptr && stone->GetObjectType() == KRElementObject::kTypeStone) return stone;
    }
    return nullptr;
}

int32_t KRElementActorNPC::ExecuteThrowStone(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    const uint16_t direction = mpRunningElement != nullptr ? static_cast<uint16_t>(mpRunningElement->mulValue & 15)
                                                           : sprite.muwDesiredDirection;
    // A new order snaps the NPC to the throwing direction instead of turning it there over several
    // ticks.
    if (mbNewOrder != 0) sprite.muwDirection = sprite.muwDesiredDirection = direction;
    sprite.Turn();
    const int32_t result = PlayNPC(order, 124, 0);
    if (result == KRexecuteResultStarted) SetStates(KRpostureStanding, KRactionStateEmptyHanded);
    if (result != KRexecuteResultFinished) return result;
    // A level without a stone throws nothing.
    KRElementProjectile* stone = FirstStone();
    if (stone == nullptr) return result;
    stone->mbShown = 1;
    QLGeoPoint3D hand;
    ComputeHandPoint(hand);
    QLGeoVector2D along;
    // The sector becomes a unit vector, so the offset below is 200 long whatever the direction.
    along.SetSector0to15(static_cast<uint8_t>(direction), 1.0f);
    along.Normalize();
    const QLGeoVector3D offset(along.x * kStoneReach, along.y * kStoneReach, 0.0f);
    stone->ComputeTrajectory(hand, stone->ComputeInitialThrowVelocity(offset, kStoneArc, kStoneGravity, nullptr));
    stone->SetLaunchPosition(sprite.mPositionMap, sprite.mpSector, sprite.muwLevel);
    // The stone's first tick runs here, once its trajectory and launch position are in place.
    stone->Hourglass();
    return result;
}

// A door counts when this sector is its second side and it has a first side to leave by;
// ExecuteThrownOut relies on the door's first point being outside.
KRDoor* KRElementActorNPC::DoorOutOfHere() const {
    const auto* area = dynamic_cast<const KRSectorMotionArea*>(mpSprite->mpSector);
    if (area == nullptr) return nullptr;
    for (KRDoor* door : area->mlistDoors)
        if (door->mpSecondSector == mpSprite->mpSector && door->mpFirstSector != nullptr) return door;
    return nullptr;
}

namespace {

// The engine's current player element: the character the player last
// clicked, else the first selected one; none without an engine.
KRElement* ThrownOutCurrentPlayerElement() {
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr) return nullptr;
    if (engine->mpLastSelected != nullptr) return KRElementOf(engine->mpLastSelected);
    for (KRElementActorPC* selected : engine->mlistSelection)
        if (selected != nullptr) return KRElementOf(selected);
    return nullptr;
}

}  // namespace

int32_t KRElementActorNPC::ExecuteThrownOut(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    if (mbNewOrder != 0) {
        KRDoor* door = IsInBuildingInterior() ? DoorOutOfHere() : nullptr;
        // Not inside a building, or no door out: the order ends with the NPC left as it was.
        if (door == nullptr) return KRexecuteResultFinished;
        sprite.SetPositionMap(door->mFirstPoint);
        const uint16_t doorDirection = KRPositionInterface::DirectionOf(door->mFirstPoint - door->mSecondPoint);
        // Adding 14 modulo 16 is two sectors back, and the random 0 to 4 spreads the flight up to
        // two sectors to either side of the door's direction: from 1 it gives 15, 0, 1, 2 or 3.
        const auto flight = static_cast<uint16_t>((doorDirection + 14 + vardrand() % 5) % 16);
        // The NPC faces against its flight, eight of sixteen sectors round.
        sprite.muwDirection = sprite.muwDesiredDirection = KRPositionInterface::Turned(flight, 8);
        PassDoor(door, false);
        // Set again after PassDoor, so the flight starts from the doorstep whatever the passage
        // did to the position.
        sprite.SetPositionMap(door->mFirstPoint);
        sprite.ComputePositionAll();
        // Out through the doorway onto the doorstep, crossing what a walk
        // out crosses there; the flight sets off from the doorstep.
        sprite.mPreviousPositionMap = door->mMiddlePoint;
        CheckForLineCrossing();
        // Moved up to the present position, so the stretch just checked is not counted again by
        // the next crossing test.
        sprite.mPreviousPositionMap = sprite.mPositionMap;
        QLGeoVector2D push;
        push.SetSector0to15(static_cast<uint8_t>(flight), 1.0f);
        push.Normalize();
        // A length from 10 to 31 * 3.125 + 10 = 106.875, in steps of 3.125.
        push *= static_cast<float>(vardrand() & 31) * 3.125f + 10.0f;
        KRposition from;
        sprite.GetPosition(from);
        sprite.ReadyForTakeOff(32, from, &push, *sprite.GetMoveBox(KRpostureLying), KRflightstyleAnimation);
    }
    const int32_t result = sprite.PerformFlight(order, 32, Mode(0), KRflightstyleAnimation, false);
    if (result == KRexecuteResultStarted) SetStates(KRpostureInTheAir, KRactionStateEmptyHanded);
    if (result == KRexecuteResultFinished) {
        SetStates(KRpostureLying, KRactionStateEmptyHanded);
        mbThrownOut = 1;
        DisableAnticollisionIffBlockingDoor();
        // A second half turn on landing, matching the one made at take-off; the desired direction
        // follows, so no turn is left to play.
        sprite.muwDirection = KRPositionInterface::Turned(sprite.muwDirection, 8);
        sprite.muwDesiredDirection = sprite.muwDirection;
        // Execute plays this while the body lies there without an order.
        meIdleAnimation = 211;
        // A villain thrown out knows he is in trouble with whoever the
        // player is playing.
        if (IsVillain()) IAmInTrouble(ThrownOutCurrentPlayerElement());
    }
    return result;
}

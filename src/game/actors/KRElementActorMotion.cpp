// The actor on the move: the tick that turns the running element's orders
// into motion, the orders every actor shares, the instant commands, the
// lines and doors it crosses, and seeking something that may move.
#include <cmath>

#include "engine/QLError.h"
#include "engine/QLListUnique.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/actors/KRexecuteResult.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KRElementObjectInterface.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRElevationLine.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRElementInterface.h"
#include "game/spatial/KRMobileInterface.h"
#include "game/spatial/KRLine.h"
#include "game/spatial/KRLineDisplayOrder.h"
#include "game/spatial/KRLinePatch.h"
#include "game/spatial/KRLineScript.h"
#include "game/spatial/KRPatch.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorLift.h"
#include "game/spatial/KRSectorMaterial.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRSectorPatch.h"
#include "game/spatial/KRSectorPlane.h"
#include "game/spatial/KRSectorRailroad.h"
#include "game/sprite/KRposture.h"
#include "game/spatial/KRSectorScript.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoSegment2D.h"
#include "geometry/QLGeoVector2D.h"

namespace {

constexpr char kSource[] = "game/actors/KRElementActorMotion";

constexpr uint32_t kIdleToChoose = KROrder::kIdleToChoose;
// Seek kinds: walking, running, crawling.
constexpr uint32_t kSeekWalk = 195;
constexpr uint32_t kSeekRun = 196;
constexpr uint32_t kSeekCrawl = 197;
// The isometric squash of a map vertical (sin 35 degrees).
constexpr float kSquash = 0.5735765f;

// All four low bits must be set, not merely one of them.
bool IsPlayer(uint32_t type) { return (type & 0xF) == 0xF; }
// The test relies on the three kinds staying consecutive.
bool IsSeekKind(uint32_t kind) { return kind >= kSeekWalk && kind <= kSeekCrawl; }

KRframeProgression Progression(uint32_t value) { return static_cast<KRframeProgression>(value); }
KRmotionMethod Method(uint32_t value) { return static_cast<KRmotionMethod>(value); }

KRElementActor* ActorOf(KRElement* element) {
    // Both low bits mark an actor; anything else, null included, gives null.
    return element != nullptr && (element->mulType & 3) == 3 ? element->AsActor() : nullptr;
}

// The type flag is tested before the cast, so a sector that is null or no building costs nothing
// and gives null.
KRSectorBuilding* BuildingOf(KRSector* sector) {
    return sector != nullptr && (sector->mulType & KRsectorTypeBuilding) != 0
               ? dynamic_cast<KRSectorBuilding*>(sector)
               : nullptr;
}

// Whether a motion ends inside the sector. A motion that ends on the
// border counts by the way it goes: a hair beyond its end point, so that
// leaving a zone across its border is not taken for entering it again.
bool EndsInside(KRSector* sector, const QLGeoPoint2D& from, const QLGeoPoint2D& to) {
    if (sector == nullptr) return false;
    QLGeoVector2D way(from, to);
    const float length = way.Norm();
    // The way is shortened to a hundredth of a unit: a move of (3, 4) has length 5 and becomes
    // (0.006, 0.008). A move of no length is left alone, which avoids dividing by zero.
    if (length > 0.0f) way *= 0.01f / length;
    return sector->IsInside_p(to + way);
}

// The area a crossed line borders among those that list who is inside:
// a patch's trigger, a track, a script zone; none for another line.
const void* ListingArea(const KRLine* line, uint32_t bit) {
    // The pointer serves to tell areas apart and is not used as an object, hence void. The bit
    // must be a single flag, as the switch compares it whole.
    if ((line->mulType & bit) == 0) return nullptr;
    switch (bit) {
        case kLinePatch: {
            const auto* border = dynamic_cast<const KRLinePatch*>(line);
            return border != nullptr ? border->mpPatch : nullptr;
        }
        case kLineScript: {
            const auto* border = dynamic_cast<const KRLineScript*>(line);
            return border != nullptr ? border->mpSectorScript : nullptr;
        }
        // For a track, the owning sector itself keeps the list of who is on it.
        default: return line->mpOwnerSector;
    }
}

// Whether the move ends on one of the area's borders, among those it
// started on or crossed (one it ends on counts as crossed): exactly, as a
// move is taken to start on a border, so that the next move, starting
// there, takes its side from the area's list as this one leaves it.
bool EndsOnBorder(const QLList<KRLine*>& lines, const QLList<KRLine*>& starts, const void* area, uint32_t bit,
                  const QLGeoPoint2D& to) {
    for (const QLList<KRLine*>* borders : {&starts, &lines})
        for (const KRLine* border : *borders) {
            if (ListingArea(border, bit) != area) continue;
            const QLGeoVector2D edge = border->p2 - border->p1;
            // A determinant of exactly 0 puts the point on the endless line through the border.
            if (edge.Det(to - border->p1) != 0.0f) continue;
            // The product along the edge then keeps it between the two ends. For the edge (10, 0)
            // a point 4 along gives 40 of 100 and lies on it; one 12 along gives 120 and does not.
            const float along = (to - border->p1) * edge;
            if (along >= 0.0f && along <= edge * edge) return true;
        }
    return false;
}

// Whether the move is heard entering or leaving the area at this line, and
// `inside`: the side it enters or leaves to. It is heard at one line of
// the area alone: the first of its borders crossed, or when it crossed
// none, the first it started on.
// - A move that started on a border of the area starts on the side the
//   area's list says: a point on the border tells no side by itself (a
//   stop there from inside has left). It is heard when that side and where
//   it ends disagree, whatever it crossed; a move that ends on a border
//   again (along it, to a corner, over to another) keeps its side.
// - Otherwise a single border is crossed as it lies.
// - A move over more than one border (a fast body through the area, a
//   step over its corner) is heard only when it started and ended on
//   different sides: judged line by line by its end point, it left twice,
//   or entered twice.
bool Passes(const QLList<KRLine*>& lines, const QLList<KRLine*>& starts, const KRLine* line, uint32_t bit,
            KRSector* sector, bool listed, const QLGeoPoint2D& from, const QLGeoPoint2D& to, bool& inside) {
    // Set before the first return, so the caller has a side to read in any case, but it means
    // something only when the result is true.
    inside = EndsInside(sector, from, to);
    const void* area = ListingArea(line, bit);
    if (area == nullptr) return false;
    const KRLine* heard = nullptr;
    int borders = 0;
    for (const KRLine* other : lines)
        if (ListingArea(other, bit) == area && borders++ == 0) heard = other;
    bool started = false;
    for (const KRLine* other : starts) {
        if (ListingArea(other, bit) != area) continue;
        if (heard == nullptr) heard = other;
        started = true;
    }
    // Any other line of the same area stays silent here, so one move cannot enter or leave the
    // area twice.
    if (heard != line) return false;
    if (started) {
        // Ending on a border again takes over the listed side, which makes the comparison below
        // equal and the move unheard.
        if (EndsOnBorder(lines, starts, area, bit, to)) inside = listed;
        return inside != listed;
    }
    // The arguments are swapped to find the starting side: the start point is moved a hair
    // backwards, away from the motion, so a start close to a border is judged by where the actor
    // came from.
    return borders < 2 || inside != EndsInside(sector, to, from);
}

}  // namespace

// --- the tick ----------------------------------------------------------------

KROrder* KRElementActor::NextOrder() const {
    // The running order is entry 0 of the element's list, so the following one is entry 1 and
    // needs at least two orders.
    if (mpRunningElement == nullptr || mpRunningElement->mlstOrders.Count() < 2) return nullptr;
    return mpRunningElement->mlstOrders[1];
}

// Without an order the idle animation stands in for the kind, just as Execute treats a null order.
uint32_t KRElementActor::GetCurrentKind() const {
    return mpCurrentOrder != nullptr ? mpCurrentOrder->meKind : meIdleAnimation;
}

// One tick in fixed order: a pending relocation, the choice of the order, its execution, the lines
// crossed on the way, and last the result, which may fail the element or fetch the next order.
bool KRElementActor::Hourglass() {
    // Remembered now because executing an order can end this element and start another, as a seek
    // does when it plans anew. A failure below must go to the element that was running when the
    // tick began.
    KRSequenceElement* running = mpRunningElement;
    KRSprite& sprite = *mpSprite;

    if (mbRelocate != 0) {
        // The old place becomes the previous position first, so the jump is seen by the line test
        // as a move from there to the new point.
        sprite.mPreviousPosition3D = sprite.mPosition3D;
        sprite.mPreviousPositionMap = sprite.mPositionMap;
        sprite.SetPositionMap(mpointRelocate);
        mbRelocate = 0;
        sprite.ComputePositionAll();
        sprite.ComputeDisplayOrder(nullptr, true);
        CheckForLineCrossing();
    }

    if (mpRunningElement == nullptr) {
        mpCurrentOrder = nullptr;
    } else {
        mpCurrentOrder = mpRunningElement->mlstOrders.IsEmpty() ? nullptr : mpRunningElement->mlstOrders[0];
        // An element whose orders are used up is moved on before anything is executed, rather than
        // standing idle for a tick.
        if (mpCurrentOrder == nullptr) DoNextOrder();
    }
    if (mpCurrentOrder == nullptr) SetDefaultWaitAction(false);

    // Taken after the relocation, which has already had its lines tested; the second test below
    // thus covers this tick's own motion alone.
    sprite.mPreviousPosition3D = sprite.mPosition3D;
    sprite.mPreviousPositionMap = sprite.mPositionMap;

    if (mpCurrentOrder != nullptr && static_cast<int32_t>(mpCurrentOrder->mulID) != mlLastOrderID) {
        // Raised when the order's id differs from the last one executed. The executing methods use
        // the flag for their work on an order's first tick.
        mbNewOrder = 1;
        mlLastOrderID = static_cast<int32_t>(mpCurrentOrder->mulID);
    }
    mlExecuteResult = Execute(mpCurrentOrder);
    // Cleared right after execution and before the result is handled, because DoNextOrder raises
    // it again for the following tick.
    mbNewOrder = 0;

    // Blocked by a train: the walk steps aside for it; the blocking
    // vehicle is forgotten either way.
    if (sprite.mpBlockingMobile != nullptr) {
        KRElementInterface* blocking = KRElementInterfaceOf(sprite.mpBlockingMobile);
        KRMobileInterface* mobile = blocking != nullptr ? blocking->AsMobile() : nullptr;
        // A vehicle without a track adds no order; the actor does not step aside for it.
        if (mobile != nullptr && mobile->GetRailroadSector() != nullptr)
            AddCrossRailroadOrder(mobile->GetRailroadSector());
    }
    sprite.mpBlockingMobile = nullptr;

    // A rider's lines are crossed by its horse, which takes it along.
    if (!(sprite.mPositionMap == sprite.mPreviousPositionMap) && !IsRiding()) {
        CheckForLineCrossing();
        // A body laid where its box did not fit gets its box back once the
        // ground around it is free.
        const auto* area = dynamic_cast<const KRSectorMotionArea*>(sprite.mpSector);
        // Either the sprite itself or the area it stands on can hold the emergency box.
        const bool forced = sprite.mbEmergencyBox != 0 || (area != nullptr && area->mbEmergencyBox != 0);
        KRFastFindGrid* grid = GetGrid();
        if ((mulType & 7) == 7 && sprite.mulPosture == 2 && forced && grid != nullptr) {
            // The move box of posture 2 is relative to the body, so it is shifted to the map
            // position before the grid is asked whether it fits.
            const QLGeoBoundingBox2D box = *sprite.GetMoveBox(2) + QLGeoVector2D(sprite.mPositionMap);
            if (grid->IsPositionAutorized(box, sprite.muwLevel)) sprite.mbEmergencyBox = 0;
        }
    }

    switch (mlExecuteResult) {
        case KRexecuteResultFailed:
            // Without an element, as when an idle animation fails, there is nothing to fail.
            if (running != nullptr) running->SetState(KRsequenceStateFailed, 1);
            break;
        case KRexecuteResultFinished:
            DoNextOrder();
            break;
        case KRexecuteResultActionPoint:
            // Reaching the action point marks the order but does not end it; it keeps running in
            // the ticks that follow.
            if (mpCurrentOrder != nullptr) mpCurrentOrder->mbCompleted = 1;
            break;
        default:
            // Running and started orders simply go on, and a wait for a lift from the wrong sector
            // is tried again next tick.
            break;
    }
    return true;
}

// Asks the running element for its next order. When there is one, the idle animation is reset to
// be chosen anew and the finished result is overwritten. When there is none, an idle is settled
// and the element is done.
void KRElementActor::DoNextOrder() {
    if (mpRunningElement == nullptr) return;
    mbNewOrder = 1;
    mpCurrentOrder = mpRunningElement->Proceed();
    if (mpCurrentOrder != nullptr) {
        meIdleAnimation = kIdleToChoose;
        mlExecuteResult = KRexecuteResultRunning;
    } else {
        SetDefaultWaitAction(false);
        mpRunningElement->SetState(KRsequenceStateDone, 1);
    }
}

// Chooses the idle from posture, action state and actor type. An idle already chosen is kept
// unless force is set.
void KRElementActor::SetDefaultWaitAction(bool force) {
    if (!force && meIdleAnimation != kIdleToChoose) return;
    const bool player = IsPlayer(mulType);
    const uint32_t state = meActionState;
    // Starts from the present idle, so postures without a case, and cases without a match, leave
    // it unchanged.
    uint32_t idle = meIdleAnimation;
    switch (mpSprite->mulPosture) {
        case 0: idle = state == 4 ? GetAimingIdleAnimation() : 0; break;
        case 1: idle = 16; break;
        case 2:
            if (player) {
                const auto* human = dynamic_cast<const KRElementActorHuman*>(this);
                idle = human != nullptr && human->mbUnconscious != 0 ? 211 : 7;
            } else {
                idle = state == 6 ? 139 : 211;
            }
            break;
        case 3: idle = 99; break;
        case 4: idle = 11; break;
        case 5: idle = 84; break;
        case 7: idle = 1; break;
        case 9: idle = 45; break;
        // A player in a state other than 0 or 4 keeps the idle he had.
        case 10:
            if (!player)
                idle = 117;
            else if (state == 4)
                idle = 143;
            else if (state == 0)
                idle = 117;
            break;
        case 11: idle = 42; break;
        case 12: idle = 0; break;
        case 13:
            if (mulType == KRelementTypeQuintaro)
                idle = 89;
            else
                idle = state == 4 || (KREngine::mpEngine != nullptr && KREngine::mpEngine->mpBigGattling != nullptr)
                           ? 213
                           : 67;
            break;
        case 14: idle = 210; break;
        default: break;  // 6, 8 and above 14: still to be chosen
    }
    meIdleAnimation = idle;
}

// --- order execution -----------------------------------------------------------

int32_t KRElementActor::Execute(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    // A null order means idling, so orders and idle animations go through the same switch.
    const uint32_t kind = order != nullptr ? order->meKind : meIdleAnimation;
    switch (kind) {
        case 0: {
            const int result = sprite.PerformAction(order, 0, Progression(4), false);
            // The states are set when the animation reports its start, not on every tick, so a
            // later change of state is not overwritten while it plays.
            if (result == KRexecuteResultStarted) SetStates(0, 0);
            return result;
        }
        case 7: {
            const int result = sprite.PerformAction(order, 7, Progression(11), false);
            if (result == KRexecuteResultStarted) SetStates(2, 0);
            return result;
        }
        case 3:
        case 5:
        case 241:
            return ExecuteMotion(order, kind);
        case 198:
        case 199:
        case 200:
            return ExecuteScriptedMotion(order, kind);
        case 184:
            // The actor is set on the order's point once, on the first tick; the animation then
            // plays on the spot.
            if (mbNewOrder != 0 && order != nullptr) {
                sprite.SetPositionMap(order->mPoint);
                sprite.ComputePositionAll();
                sprite.ComputeDisplayOrder(nullptr, true);
            }
            return sprite.PerformAction(order, 184, Progression(0), false);
        case 189:
            // Does not finish by itself; something else has to end it.
            return KRexecuteResultRunning;
        case kCrossRailroadOrder:
            return ExecuteCrossRailroad(order);
        case kSeekWalk:
        case kSeekRun:
        case kSeekCrawl:
            return ExecuteSeek(order, kind);
        case 217:
        case 219: {
            const bool lift = kind == 219;
            const int result = sprite.PerformAction(order, lift ? 11 : 0, Progression(lift ? 10 : 4), false);
            if (result == KRexecuteResultStarted) SetStates(lift ? 4 : 0, 0);
            // The animation is served before the counter is looked at. With a counter of 2 the
            // action's own result is returned for two ticks, and the third tick finishes.
            if (mlWaitCounter == 0) return KRexecuteResultFinished;
            --mlWaitCounter;
            return result;
        }
        case 224: {
            // Turning on the spot is for posture 0; in another one the order counts as done at
            // once, so the sequence is not held up.
            if (sprite.mulPosture != 0) return KRexecuteResultFinished;
            const bool turned = sprite.TurnFast();
            // The first tick reports a start even if the turn is already complete, so this order
            // takes at least two ticks.
            if (mbNewOrder != 0) {
                sprite.PerformAction(order, 0, Progression(11), false);
                return KRexecuteResultStarted;
            }
            sprite.PerformAction(order, 3, Progression(0), false);
            return turned ? KRexecuteResultRunning : KRexecuteResultFinished;
        }
        case 234:
        case 235:
        case 236: {
            if (order == nullptr) {
                // The held pose while idle.
                return sprite.PerformAction(nullptr, meHeldAnimation, Progression(12), false);
            }
            const uint32_t animation = order->mpOwner != nullptr ? order->mpOwner->mulValue : 0;
            const int result = sprite.PerformAction(order, animation, Progression(kind == 235 ? 1 : 0), false);
            // At its end, kind 236 turns into an idle: the kind and the animation are stored, and
            // later ticks without an order come back here with null and hold that pose.
            if (kind == 236 && result == KRexecuteResultFinished) {
                meIdleAnimation = 236;
                meHeldAnimation = animation;
                sprite.ResetSpriteFrame(true);
            }
            return result;
        }
        case 237:
            return ExecuteLiftWait(order);
        default:
            // An unknown kind fails, and the tick then fails the running element if there is one.
            return KRexecuteResultFailed;
    }
}

// Serves kinds 3, 5 and 241. The last shares the animation of 5 but moves by method 8. The
// following order is passed along with the current one.
int32_t KRElementActor::ExecuteMotion(KROrder* order, uint32_t kind) {
    KRSprite& sprite = *mpSprite;
    if (kind == 3 && mulType == KRelementTypeHorse)
        sprite.TurnSlow(2);
    else
        sprite.Turn();
    const uint32_t animation = kind == 3 ? 3 : 5;
    const uint32_t method = kind == 3 ? 1 : kind == 5 ? 2 : 8;
    KROrder* next = NextOrder();
    const int result = sprite.PerformMotion(order, next, animation, Method(method), Progression(0), false);
    // Standing still is set again at the end of the motion, so the action state tells others
    // whether the actor moves.
    if (result == KRexecuteResultStarted) SetStates(0, kind == 3 ? 1 : 2);
    if (result != KRexecuteResultFinished) return result;
    SetStates(0, 0);
    if (mpRunningElement != nullptr && mpRunningElement->meCommand == KRcommandPassDoor) {
        // The end of a move under the door command is where the door is really passed. Without a
        // door on the sprite, the last order turns collision avoidance back on.
        if (sprite.mpDoor != nullptr)
            PassDoor(sprite.mpDoor, sprite.mbDoorDirection != 0);
        else if (next == nullptr)
            sprite.mbAntiCollision = 1;
    }
    return KRexecuteResultFinished;
}

int32_t KRElementActor::ExecuteScriptedMotion(KROrder* order, uint32_t kind) {
    KRSprite& sprite = *mpSprite;
    if (mbNewOrder != 0) {
        // Scripted moves go straight, whatever stands in the way.
        sprite.mbHasNextGoal = 0;
        sprite.mbAntiCollision = 0;
    }
    sprite.Turn();
    const uint32_t animation = kind == 198 ? 3 : kind == 199 ? 5 : 9;
    const uint32_t method = kind == 199 ? 2 : 1;
    KROrder* next = NextOrder();
    const int result = sprite.PerformMotion(order, next, animation, Method(method), Progression(0), false);
    // Kind 200 moves and rests in posture 2, the other two upright in posture 0.
    const uint32_t posture = kind == 200 ? 2 : 0;
    if (result == KRexecuteResultStarted) SetStates(posture, kind == 198 ? 1 : 2);
    if (result != KRexecuteResultFinished) return result;
    SetStates(posture, 0);
    // Left off between the moves of one element, so a chain of them stays straight; it comes back
    // after the last one.
    if (next == nullptr) sprite.mbAntiCollision = 1;
    return KRexecuteResultFinished;
}

// Holds the actor at a lift's door until its direction is free, then claims that direction and
// finishes.
int32_t KRElementActor::ExecuteLiftWait(KROrder* order) {
    if (mbNewOrder != 0) SetDefaultWaitAction(false);
    KRSequenceElement* element = order != nullptr ? order->mpOwner : mpRunningElement;
    KRSectorLift* lift = element != nullptr ? KRSectorLift::Of(element->mpSector) : nullptr;
    KRDoor* door = element != nullptr ? element->mpDoor : nullptr;
    if (lift == nullptr || door == nullptr) return KRexecuteResultFailed;
    // Asked from another sector than the one before the door, the wait neither fails nor finishes.
    if (mpSprite->mpSector != door->mpFirstSector) return KRexecuteResultLiftElsewhere;
    // From the second door the way leads down, from any other up. The claim follows the test in
    // the same call, so two actors waiting in turn cannot both get the free direction. PassDoor
    // gives it back on leaving.
    if (door->mulKind == KRDoor::kLiftSecond) {
        if (lift->IsAutorizedDownwards()) {
            lift->SetOccupiedDownwards(this, true);
            return KRexecuteResultFinished;
        }
    } else if (lift->IsAutorizedUpwards()) {
        lift->SetOccupiedUpwards(this, true);
        return KRexecuteResultFinished;
    }
    // Plays the idle while waiting. Its result is dropped, so an idle that finishes or fails does
    // not end the wait.
    Execute(nullptr);
    return KRexecuteResultRunning;
}

// --- instant commands ------------------------------------------------------------

void KRElementActor::ExecuteImmediately(KRSequenceElement* element) {
    // These commands are complete when the call returns: they need no order and no tick. A command
    // not listed leaves the element's state untouched.
    if (element == nullptr) return;
    switch (static_cast<uint32_t>(element->meCommand)) {
        case KRcommandCheckpoint: {
            const KRElement* who = element->mpTarget;
            // Holds when the target is in the given sector or, without a sector, nearer to the
            // point than the parameter. No target means it does not hold, and the element is
            // stopped instead of done.
            bool holds = false;
            if (who != nullptr) {
                if (element->mpSector != nullptr)
                    holds = who->mpSprite->mpSector == element->mpSector;
                else
                    holds = (who->mpSprite->mPositionMap - element->mPoint).MaxNorm() < element->muwParameter1;
            }
            element->SetState(holds ? KRsequenceStateDone : KRsequenceStateStopped, 1);
            break;
        }
        case KRcommandReplaceAnimation:
            mpSprite->ReplaceAnim(element->meAnimation, element->meSecondAnimation);
            element->SetState(KRsequenceStateDone, 1);
            break;
        case KRcommandRestoreAnimation:
            mpSprite->RestoreAnim(element->meAnimation);
            element->SetState(KRsequenceStateDone, 1);
            break;
        case KRcommandTeleport:
            Teleport(element->mPoint);
            element->SetState(KRsequenceStateDone, 1);
            break;
        default:
            break;
    }
}

// Looks through the planes in the point's grid block for one that lies on the layer and holds the
// point. Where several overlap, the last flag takes the final match in place of the first. Null
// when there is no grid, block or match.
KRSightObstacle* KRElementActor::FindProjectionArea(const QLGeoPoint2D& point, uint16_t layer, bool last) const {
    KRFastFindGrid* grid = GetGrid();
    int32_t x = 0, y = 0;
    if (grid == nullptr || !grid->BlockOfPoint(point, x, y)) return nullptr;
    QLListUnique<KRSector*> planes;
    grid->GetSectors(planes, grid->BlockNumber(0, x, y), KRsectorTypePlane);
    KRSightObstacle* found = nullptr;
    for (KRSector* sector : planes) {
        auto* plane = dynamic_cast<KRSectorPlane*>(sector);
        if (plane == nullptr || plane->mpObstacle == nullptr) continue;
        if (plane->mpObstacle->muwProjectionLayer != layer || !plane->IsInside_p(point)) continue;
        found = plane->mpObstacle;
        if (!last) break;
    }
    return found;
}

void KRElementActor::Teleport(const QLGeoPoint2D& point) {
    KRFastFindGrid* grid = GetGrid();
    KRSprite& sprite = *mpSprite;
    // Decided before the actor moves, so the sparkles can show at the old place and again at the
    // new one. A teleport to the same spot shows none.
    const bool sparkles = !(sprite.mPositionMap == point) && LeaveAfterimage();
    if (sparkles) ShowTeleportSparkles();
    if (grid != nullptr) {
        KRSector* sector = nullptr;
        uint16_t layer = 100;
        // A point outside the accessible sectors leaves the actor where he was, though the steps
        // at the end still stop him.
        if (grid->GetSectorScreenAccessible(point, sector, layer) >= 0 && sector != nullptr) {
            // Only an area that holds the point: none rather than one the
            // actor does not stand on.
            KRSightObstacle* area = FindProjectionArea(point, layer, false);
            // Point, level, sector and area are all put in place before the full position and
            // display order are computed, so these do not mix the old place with the new.
            sprite.SetPositionMap(point);
            sprite.muwLevel = layer;
            SetSector(static_cast<uint16_t>(sector->mswNumber));
            sprite.mpSector = sector;
            sprite.SetObstacle(area);
            sprite.ComputePositionAll();
            sprite.InitializeDisplayOrder(false);
            sprite.ComputeDisplayOrder(nullptr, true);
            const KRSectorLift* lift = KRSectorLift::Of(sector);
            // Landing inside a lift of kind 2 takes the same posture 4 as entering it by its door.
            if (lift != nullptr && lift->mulLiftKind == 2) SetStates(4, 0);
            if (sparkles) ShowTeleportSparkles();
        }
    }
    // Done whether or not the place changed: what the actor was doing no longer fits, and he needs
    // an idle.
    Stop(8, false);
    SetDefaultWaitAction(false);
}

// --- crossing lines -----------------------------------------------------------------

void KRElementActor::CheckForLineCrossing() {
    // Collects the lines touched by the last move, drops doubles and lines it started on, and
    // applies the rest: bonds between areas first, because height and increments depend on them,
    // then all other effects.
    KRSprite& sprite = *mpSprite;
    KRFastFindGrid* grid = GetGrid();
    if (grid == nullptr || sprite.mPositionMap == sprite.mPreviousPositionMap) return;
    const QLGeoPoint2D from = sprite.mPreviousPositionMap;
    QLListUnique<KRLine*> found;
    grid->GetLines(found, sprite.muwLevel, QLGeoSegment2D(from, sprite.mPositionMap), kLineCrossing);
    QLList<KRLine*> lines;
    // Copied into a plain list, since the steps below delete, move and swap entries.
    for (KRLine* line : found) lines.InsertLast(line);

    // A bond entered twice in the level data is crossed once.
    for (int i = 0; i < lines.Count(); ++i) {
        KRLine* line = lines[i];
        if ((line->mulType & kLineElevation) == 0) continue;
        // Runs backwards so that a deletion does not skip an entry. Two bonds are the same when
        // their end points match in either direction and the type is equal.
        for (int j = lines.Count() - 1; j > i; --j) {
            KRLine* other = lines[j];
            const bool same = (other->p1 == line->p1 && other->p2 == line->p2) ||
                              (other->p1 == line->p2 && other->p2 == line->p1);
            if (other->mulType != line->mulType || !same) continue;
            QLError(false, kSource, __LINE__, "Double bond : (%f,%f) - (%f,%f) !\n", line->p1.x, line->p1.y,
                    line->p2.x, line->p2.y);
            lines.Delete(j);
        }
    }
    // A line the motion starts on is not crossed. The patches, tracks and
    // zones it borders still hear a move that crosses none of their
    // borders, when their list says the actor stood on the other side.
    QLList<KRLine*> starts;
    // Walking backwards and inserting at the front keeps the start lines in the order in which
    // they were found.
    for (int i = lines.Count() - 1; i >= 0; --i) {
        KRLine* line = lines[i];
        if ((line->p2 - line->p1).Det(from - line->p1) != 0.0f) continue;
        starts.InsertFirst(line);
        lines.Delete(i);
    }
    // Runs after the split, because Passes needs both lists complete to choose the one line at
    // which an area is heard.
    for (KRLine* line : starts) ApplyAreaEffects(line, lines, starts);

    // A body in the air (knocked flying, thrown off, jumping) crosses zones,
    // tracks and grounds all the same; the flight alone says on which area
    // it lands, so the bonds between areas are left to it.
    if (sprite.mulPosture == KRpostureInTheAir) {
        for (KRLine* line : lines)
            if ((line->mulType & kLineElevation) == 0) ApplyLineEffects(line, false, lines, starts);
        return;
    }

    // With a single line nothing needs sorting, so its elevation effect is left to
    // ApplyLineEffects.
    if (lines.Count() == 1) {
        ApplyLineEffects(lines[0], true, lines, starts);
        return;
    }
    // Elevation lines first, then chained from the area the actor is on.
    int elevations = 0;
    for (int i = 0; i < lines.Count(); ++i) {
        KRLine* line = lines[i];
        if ((line->mulType & kLineElevation) == 0) continue;
        // Moving an entry to the front does not shift those after i, so the loop misses none.
        lines.Delete(i);
        lines.InsertFirst(line);
        ++elevations;
    }
    if (elevations >= 2) {
        // From the actor's area, each step looks for a bond with that area on one side, puts it
        // next and goes on from the other side. Standing on A with bonds B-C and A-B, it swaps A-B
        // to the front and B-C follows. Uncrossed in this order, B-C would be an illegal bond
        // crossing.
        KRSightObstacle* area = sprite.mpSightObstacle;
        // One step fewer than there are bonds, as the last one has no other place to go.
        for (int k = 0; k < elevations - 1; ++k) {
            for (int j = k; j < elevations; ++j) {
                auto* bond = static_cast<KRElevationLine*>(lines[j]);
                if (bond->mpSecondObstacle == area) {
                    lines.Swap(k, j);
                    area = bond->mpFirstObstacle;
                    break;
                }
                if (bond->mpFirstObstacle == area) {
                    lines.Swap(k, j);
                    area = bond->mpSecondObstacle;
                    break;
                }
            }
        }
    }
    for (int i = 0; i < elevations; ++i) CrossElevationLine(static_cast<KRElevationLine*>(lines[i]));
    // The increments are renewed once, after the final area is known, since the ground under the
    // motion may have changed.
    if (mpCurrentOrder != nullptr) sprite.ComputeIncrementAll(mpCurrentOrder->mbFirstTick != 0);
    // False keeps ApplyLineEffects from crossing a bond again.
    for (int i = elevations; i < lines.Count(); ++i) ApplyLineEffects(lines[i], false, lines, starts);
}

// Applies what one line carries; a line may have several flags, so the tests are independent. The
// elevation flag is set by the caller when the bond has not been crossed yet.
void KRElementActor::ApplyLineEffects(KRLine* line, bool elevation, const QLList<KRLine*>& lines,
                                      const QLList<KRLine*>& starts) {
    KRSprite& sprite = *mpSprite;
    const QLGeoPoint2D& from = sprite.mPreviousPositionMap;
    const QLGeoPoint2D& here = sprite.mPositionMap;
    if (elevation && (line->mulType & kLineElevation) != 0) {
        CrossElevationLine(static_cast<KRElevationLine*>(line));
        if (mpCurrentOrder != nullptr) sprite.ComputeIncrementAll(mpCurrentOrder->mbFirstTick != 0);
    }
    if ((line->mulType & kLineDisplayOrder) != 0)
        if (const auto* order = dynamic_cast<const KRLineDisplayOrder*>(line)) {
            // A saddled horse passes it to its load and its rider, a carrier
            // to the bodies on its shoulders.
            const int32_t bias = order->GetDisplayOrderBias(here, false);
            sprite.mlDisplayOrderBias = bias;
            const auto* horse = mulType == KRelementTypeHorse ? dynamic_cast<const KRElementActorHorse*>(this) : nullptr;
            // Load and rider share the horse's bias, otherwise they could be drawn on the other
            // side of something the horse has passed.
            if (horse != nullptr && horse->mpAttachedObject != nullptr) {
                if (KRElement* load = KRElementOf(horse->mpAttachedObject)) load->mpSprite->mlDisplayOrderBias = bias;
                if (horse->mpRider != nullptr) horse->mpRider->mpSprite->mlDisplayOrderBias = bias;
            }
            KRElementActorHuman* carrier = mulType == KRelementTypeBrannock || mulType == KRelementTypeQuintaro
                                               ? KRElementActorHuman::AsHuman(this)
                                               : nullptr;
            if (carrier != nullptr) {
                if (KRElementActorHuman* body = carrier->GetCarriedBody()) body->mpSprite->mlDisplayOrderBias = bias;
                KRElementActorHuman* second = carrier->GetSecondCarriedBody();
                // The second body gets the bias only while Quintaro is in the carrying posture.
                if (mulType == KRelementTypeQuintaro && sprite.mulPosture == KRpostureCarrying && second != nullptr)
                    second->mpSprite->mlDisplayOrderBias = bias;
            }
        }
    ApplyAreaEffects(line, lines, starts);
    // A script line without a zone reacts to the crossing itself; one with a zone was dealt with
    // in ApplyAreaEffects just above.
    if ((line->mulType & kLineScript) != 0)
        if (auto* script = dynamic_cast<KRLineScript*>(line); script != nullptr && script->mpSectorScript == nullptr)
            script->Cross(this);
    if ((line->mulType & kLineMaterial) != 0 && line->mpOwnerSector != nullptr) {
        // Entering takes the sector's material. Leaving falls back to that of the area underfoot,
        // or to 0 without one.
        if (EndsInside(line->mpOwnerSector, from, here)) {
            const auto* material = dynamic_cast<const KRSectorMaterial*>(line->mpOwnerSector);
            if (material != nullptr) sprite.mulMaterial = material->mulMaterial;
            if (material != nullptr && mulType == KRelementTypeYsolde)
                if (KRElementActorPC* ysolde = KRElementActorPCOf(this))
                    KRElementActorPCInterfaceOf(ysolde)->SwitchCreepMode(material->mulMaterial);
        } else {
            sprite.mulMaterial = sprite.mpSightObstacle != nullptr ? sprite.mpSightObstacle->mulMaterial : 0;
        }
        // A horse's rider treads the same ground.
        if (KRElementActor* rider = GetRider()) rider->mpSprite->mulMaterial = sprite.mulMaterial;
    }
}

// Handles the effects that depend on who is inside. It is kept apart from the other effects
// because lines the move started on need these alone.
void KRElementActor::ApplyAreaEffects(KRLine* line, const QLList<KRLine*>& lines, const QLList<KRLine*>& starts) {
    const QLGeoPoint2D& from = mpSprite->mPreviousPositionMap;
    const QLGeoPoint2D& here = mpSprite->mPositionMap;
    bool inside = false;
    // Playable characters walking into a usable patch's trigger area apply
    // it; the last one out takes it back.
    if ((line->mulType & kLinePatch) != 0 && (mulType & KRelementTypePC) == KRelementTypePC) {
        auto* border = dynamic_cast<KRLinePatch*>(line);
        KRPatch* patch = border != nullptr ? border->mpPatch : nullptr;
        // The occupants' list is read before it is changed below, so it still tells the side from
        // before this move.
        if (patch != nullptr && patch->mbUsable &&
            Passes(lines, starts, line, kLinePatch, patch->mpTriggerSector, patch->mlistOccupants.Find(this) >= 0,
                   from, here, inside)) {
            if (inside) {
                patch->Enter(this);
                // Those who follow the first find the patch applied and are merely listed.
                if (!patch->mbApplied) patch->Apply();
            } else {
                patch->Leave(this);
                // Applying an applied patch takes it back. The leaver is off the list by now, so
                // an empty list, or one that begins with null, means that nobody is left.
                if (patch->mbApplied && (patch->mlistOccupants.IsEmpty() || patch->mlistOccupants[0] == nullptr))
                    patch->Apply();
            }
        }
    }
    if ((line->mulType & kLineRailroad) != 0 && line->mpOwnerSector != nullptr) {
        const auto* track = dynamic_cast<const KRSectorRailroad*>(line->mpOwnerSector);
        // A sector that is not a track lists nobody, so the actor counts as coming from outside.
        const bool listed = track != nullptr && track->mlistOccupants.Find(this) >= 0;
        if (Passes(lines, starts, line, kLineRailroad, line->mpOwnerSector, listed, from, here, inside))
            CrossRailroadEdge(line, inside);
    }
    if ((line->mulType & kLineScript) != 0) {
        auto* script = dynamic_cast<KRLineScript*>(line);
        KRSectorScript* zone = script != nullptr ? script->mpSectorScript : nullptr;
        if (zone != nullptr &&
            Passes(lines, starts, line, kLineScript, zone, zone->mlistOccupants.Find(this) >= 0, from, here, inside)) {
            if (inside)
                zone->Enter(this);
            else
                zone->Leave(this);
        }
    }
}

// Moves the actor from the area on one side of the bond to the other, whichever side he is on. If
// he is on neither, the area is looked up by his position.
void KRElementActor::CrossElevationLine(KRElevationLine* line) {
    KRSprite& sprite = *mpSprite;
    // A line crossed again while its highlight still runs gets the other colour, and the 10 ticks
    // start over.
    line->muwHighlightColour = line->muwHighlightTicks == 0 ? 64000 : 4000;
    line->muwHighlightTicks = 10;
    if (sprite.mpSightObstacle == line->mpSecondObstacle) {
        sprite.SetObstacleAndMaterial(line->mpFirstObstacle);
    } else if (sprite.mpSightObstacle == line->mpFirstObstacle) {
        sprite.SetObstacleAndMaterial(line->mpSecondObstacle);
    } else {
        // Level data out of step with the actor: look under its feet.
        QLError(false, kSource, __LINE__, "VERBOTEN : Illegal bond crossing : (%f,%f) - (%f,%f) !\n", line->p1.x,
                line->p1.y, line->p2.x, line->p2.y);
        KRSightObstacle* area = FindProjectionArea(sprite.mPositionMap, sprite.muwLevel, true);
        if (area == nullptr && (sprite.mulPositionValidity & KRPositionInterface::kValid3D) != 0) {
            QLError(false, kSource, __LINE__,
                    "STRENG VERBOTEN !: No projection area was found for this bond : (%f,%f) - (%f,%f) !\n",
                    line->p1.x, line->p1.y, line->p2.x, line->p2.y);
            // Two increments ahead along the motion, for a point that falls just short of the next
            // area.
            const QLGeoPoint2D ahead = sprite.mPositionMap + sprite.mIncrementMap * 2.0f;
            area = FindProjectionArea(ahead, sprite.muwLevel, true);
        }
        if (area == nullptr) {
            QLError(false, kSource, __LINE__,
                    "ABSOLUT VERBOTEN !: No projection area was found for this bond at second try : (%f,%f) - "
                    "(%f,%f) !\n",
                    line->p1.x, line->p1.y, line->p2.x, line->p2.y);
            // With no area found, the old one stays and the position is not computed anew.
            return;
        }
        sprite.SetObstacleAndMaterial(area);
    }
    // The area has changed, so the position derived from it must follow before anything else reads
    // it.
    sprite.ComputePositionAll();
}

// --- doors ------------------------------------------------------------------------

int KRElementActor::PassDoor(KRDoor* door, bool inwards) {
    // Works in two halves around the change of sector: first what leaving the old building or lift
    // needs, then what entering the new one needs. Reordering them would release or claim the
    // wrong place.
    if (door == nullptr) return 0;
    KRSprite& sprite = *mpSprite;
    // A body carried on the shoulder goes in and out with its carrier.
    KRElementActorHuman* carried = nullptr;
    if (GetPosture() == KRpostureCarrying)
        if (auto* human = dynamic_cast<KRElementActorHuman*>(this)) carried = human->GetCarriedBody();
    bool leftBuilding = false;
    if (KRSectorBuilding* building = BuildingOf(sprite.mpSector)) {
        GoThroughHouseDoor(false);
        ReEnableActions();
        mbInPlay = 1;
        if (carried != nullptr) {
            // A carried body is on the building's list in its own right, so it is taken off and
            // brought back into play along with its carrier.
            building->Leave(carried);
            carried->mbInPlay = 1;
        }
        building->Leave(this);
        leftBuilding = true;
    } else if (KRSectorLift* lift = KRSectorLift::Of(sprite.mpSector)) {
        if (lift->mulLiftKind == 2 || lift->mulLiftKind == 4) {
            // Leaving by the second door means the actor came up, so the upward claim is released;
            // by the other door, the downward one. This mirrors the claims made in
            // ExecuteLiftWait.
            if (door->mulKind == KRDoor::kLiftSecond)
                lift->SetOccupiedUpwards(this, false);
            else
                lift->SetOccupiedDownwards(this, false);
            ReEnableActions();
        }
    }

    KRSector* sector = inwards ? door->mpSecondSector : door->mpFirstSector;
    sprite.muwLevel = inwards ? door->muwSecondLayer : door->muwFirstLayer;
    sprite.mpSector = sector;
    // Inside the house the sprite had no use for the street's area, so it is looked up again from
    // the door's outer point.
    if (!inwards && leftBuilding) {
        const auto* area = dynamic_cast<const KRSectorMotionArea*>(sector);
        sprite.SetObstacleAndMaterial(area != nullptr ? area->GetProjectionArea(door->mFirstPoint) : nullptr);
        sprite.ComputePositionAll();
    }
    // Tells ExecuteSeek to plan the route again on its next tick, now that the actor is in another
    // sector.
    if (mpSeekTarget != nullptr && mbRerouteAtDoors != 0) mbDoorPassed = 1;
    // Cleared so that the end of the next motion does not pass this door a second time.
    sprite.mpDoor = nullptr;

    if (KRSectorBuilding* building = BuildingOf(sector)) {
        GoThroughHouseDoor(true);
        DisableAllActions();
        // Inside a building the actor is out of play, which also takes him out of the search for
        // bullet victims.
        mbInPlay = 0;
        if (carried != nullptr) {
            building->Enter(carried);
            carried->mbInPlay = 0;
        }
        building->Enter(this);
    } else if (KRSectorLift* lift = KRSectorLift::Of(sector)) {
        if (lift->mulLiftKind == 4) {
            // Lift kind 4 puts him in posture 9, kind 2 in posture 4. Both take his actions away,
            // to be given back when he leaves the lift.
            SetStates(9, 0);
            DisableAllActions();
        } else if (lift->mulLiftKind == 2) {
            SetStates(4, 0);
            DisableAllActions();
        }
    }
    // The result is that of the door's patch, or 0 for a door without one.
    if (door->mpPatch != nullptr) return door->mpPatch->Apply();
    return 0;
}

// --- seeking ------------------------------------------------------------------------

namespace {

// The seek kind of a requested gait.
uint32_t SeekKind(const KRElementActor& actor, uint32_t gait) {
    // The plain gaits 3, 5 and 9 map to the seek kinds and a seek kind stays as it is. For any
    // other value the gait now in use is looked up.
    switch (gait) {
        case 3: return kSeekWalk;
        case 5: return kSeekRun;
        case 9: return kSeekCrawl;
        case kSeekWalk:
        case kSeekRun:
        case kSeekCrawl: return gait;
        default: break;
    }
    // A running or crawling seek under way keeps its gait, then the animation being played is
    // asked, and walking remains as the last choice.
    const uint32_t current = actor.GetCurrentKind();
    if (current == kSeekRun || current == kSeekCrawl) return current;
    const uint32_t playing = actor.mpSprite->mulAnimation;
    if (IsSeekKind(playing)) return playing;
    return gait == 9 ? kSeekCrawl : gait == 5 ? kSeekRun : kSeekWalk;
}

}  // namespace

// Replaces the running element by a new plan and takes over the sequence: it is passed to the
// manager, or deleted when there is none. The caller must not touch it afterwards.
void KRElementActor::HandOverToSeek(KRSequence* sequence) {
    if (mpRunningElement != nullptr) {
        if (!sequence->mlstElements.IsEmpty())
            mpRunningElement->mpRelay = sequence->mlstElements[sequence->mlstElements.Count() - 1];
        mpRunningElement->SetState(KRsequenceStateDone, 1);
    }
    if (KRSequenceManager* manager = KRSequenceManager::Of(*this))
        manager->LaunchSequence(sequence);
    else
        delete sequence;
}

// Plans a fresh route to the target and swaps it in for the running element. The route depends on
// the case: a mount, which may become a jump, a target followed through doors, or a plain walk to
// where the target stands.
void KRElementActor::RefreshSeek(KRElement* target, uint32_t gait) {
    if (target == nullptr) return;
    KRSprite& sprite = *mpSprite;
    const KRSprite& aim = *target->mpSprite;
    mpSeekTarget = target;
    const KRElementActor* other = ActorOf(target);
    // A horse that follows a horse copies the other's gait, whatever was asked for.
    if (mulType == KRelementTypeHorse && target->mulType == KRelementTypeHorse && other != nullptr)
        gait = other->GetCurrentKind();
    const uint32_t kind = SeekKind(*this, gait);
    auto* sequence = new KRSequence;
    uint16_t step = 1;
    auto plan = [&](const QLGeoPoint2D& goal) {
        return sequence->AppendMoveToSequence(step, this, kind, sprite.mPositionMap, sprite.mpSector, sprite.muwLevel,
                                              goal, aim.mpSector, aim.muwLevel, target, mfSeekDistance, false, false);
    };
    // Frees the unused plan and fails the running element, so the seek ends instead of repeating a
    // route that does not exist.
    auto fail = [&]() {
        delete sequence;
        if (mpRunningElement != nullptr) mpRunningElement->SetState(KRsequenceStateFailed, 1);
    };

    // Told by the first command of what is to follow the seek.
    const bool mounting = mpPostSeekSequence != nullptr && !mpPostSeekSequence->mlstElements.IsEmpty() &&
                          mpPostSeekSequence->mlstElements[0]->meCommand == KRcommandMount;
    if (mounting) {
        // From a height above the horse a character jumps on.
        auto* horse = dynamic_cast<KRElementActorHorse*>(target);
        KRElementActorHuman* human = KRElementActorHuman::AsHuman(this);
        QLGeoPoint2D takeOff;
        QLGeoPoint3D landing;
        // Needs a playable character in another sector than the horse, and a horse that accepts
        // the jump. The call also fills in the take-off point and the landing point.
        if (IsPCType(mulType) && horse != nullptr && human != nullptr && sprite.mpSector != aim.mpSector &&
            horse->IsJumpable(human, takeOff, landing)) {
            // Tied first, so that the horse does not wander off during the run-up.
            horse->mbTiedUp = 1;
            auto* jump = new KRSequence;
            uint16_t jumpStep = 1;
            // The run-up stays within the character's own sector and level and ends exactly at the
            // take-off point, with no seek distance left over.
            if (!jump->AppendMoveToSequence(jumpStep, this, 5, sprite.mPositionMap, sprite.mpSector, sprite.muwLevel,
                                            takeOff, sprite.mpSector, sprite.muwLevel, nullptr, 0.0f, false, false)) {
                delete jump;
                delete sequence;
                return;
            }
            auto* still = new KRSequenceElement;
            // A checkpoint with the horse's present map point goes between run-up and leap, so the
            // jump is bound to the place it was planned for.
            still->AsPhysicsOperation(jumpStep++, KRcommandCheckpoint, this, aim.mPositionMap, horse, 10, 0, 0, 0);
            still->AppendToSequence(jump);
            auto* leap = new KRSequenceElement;
            leap->As3DInteraction(jumpStep++, KRcommandJumpOnHorse, this, horse,
                                  QLGeoVector3D(landing.x, landing.y, landing.z));
            leap->AppendToSequence(jump);
            // The walking plan was made before the jump was considered and is not needed any more.
            delete sequence;
            if (KRSequenceManager* manager = KRSequenceManager::Of(*this))
                manager->LaunchSequence(jump);
            else
                delete jump;
            return;
        }
        // The walk to it is dropped silently when there is no way.
        if (!plan(aim.GetCurrentPointMap())) {
            delete sequence;
            return;
        }
    } else if (mbRerouteAtDoors != 0) {
        if (!plan(aim.GetCurrentPointMap())) return fail();
    } else {
        KRFastFindGrid* grid = GetGrid();
        QLGeoPoint2D goal = aim.mPositionMap;
        const QLGeoBoundingBox2D* box = sprite.GetMoveBox(sprite.mulPosture);
        QLGeoBoundingBox2D placed = *box + QLGeoVector2D(goal);
        // The target may stand where the seeker's own box does not fit. A fitting place is sought
        // then and its centre becomes the goal; without one the seek fails.
        if (grid != nullptr && !grid->IsPositionAutorized(placed, aim.muwLevel)) {
            if (!grid->FindAutorizedPosition(placed, aim.muwLevel)) return fail();
            goal = placed.GetCenter();
        }
        if (!plan(goal)) return fail();
    }
    // The target's own position is kept, not the shifted goal, because ExecuteSeek compares it
    // with the target to see whether it has moved.
    mSeekTargetPoint = aim.mPositionMap;
    HandOverToSeek(sequence);
}

// The same for a fixed point: there is no target to follow, so sector and level come from the
// stored seek fields.
void KRElementActor::RefreshSeek(const QLGeoPoint2D& point, uint32_t gait) {
    KRSprite& sprite = *mpSprite;
    const uint32_t kind = SeekKind(*this, gait);
    auto* sequence = new KRSequence;
    uint16_t step = 1;
    if (!sequence->AppendMoveToSequence(step, this, kind, sprite.mPositionMap, sprite.mpSector, sprite.muwLevel, point,
                                        mpSeekSector, muwSeekParameter, nullptr, mfSeekDistance, false, false)) {
        delete sequence;
        if (mpRunningElement != nullptr) mpRunningElement->SetState(KRsequenceStateFailed, 1);
        return;
    }
    HandOverToSeek(sequence);
}

int32_t KRElementActor::PerformSeekAction(KROrder* order, KROrder*, uint32_t kind) {
    // A kind that is no seek is turned away before the sprite is turned or moved.
    if (!IsSeekKind(kind)) return KRexecuteResultLiftElsewhere;
    KRSprite& sprite = *mpSprite;
    sprite.Turn();
    const uint32_t animation = kind == kSeekWalk ? 3 : kind == kSeekRun ? 5 : 9;
    // Crawling moves by the same method as walking and differs in its animation.
    const uint32_t method = kind == kSeekRun ? 2 : 1;
    return sprite.PerformMotion(order, NextOrder(), animation, Method(method), Progression(0), false);
}

// Ignores its arguments and plays action 0 without an order, so the seek's own order is not used
// up while the actor waits beside his target.
int32_t KRElementActor::PerformSeekWaitAction(KROrder*, KROrder*, uint32_t) {
    return mpSprite->PerformAction(nullptr, 0, Progression(0), false);
}

// The actor owns the sequence: a former one is deleted, unless it is the very one passed in, which
// would otherwise be freed while still in use. Null simply clears it.
void KRElementActor::SetPostSeekSequence(KRSequence* sequence) {
    if (mpPostSeekSequence != nullptr && mpPostSeekSequence != sequence) delete mpPostSeekSequence;
    mpPostSeekSequence = sequence;
}

// Goes by the running element's animation, so it holds even between two orders of the same seek.
bool KRElementActor::IsSeeking() const {
    return mpRunningElement != nullptr && IsSeekKind(mpRunningElement->meAnimation);
}

bool KRElementActor::IsSeeking(KRElementActor* other) const {
    return IsSeeking() && mpRunningElement->mpTarget == other;
}

// Walks the planned route, watches whether the target has moved, and plans again when it has. On
// arrival the post-seek sequence is launched; without one the actor keeps following and the seek
// goes on running.
int32_t KRElementActor::ExecuteSeek(KROrder* order, uint32_t kind) {
    KRSprite& sprite = *mpSprite;
    KROrder* next = NextOrder();
    auto launchPostSeek = [&]() {
        KRSequence* sequence = mpPostSeekSequence;
        // Cleared before the launch: if launching sets a new post-seek sequence, that one is
        // neither lost nor does SetPostSeekSequence delete the one just launched.
        mpPostSeekSequence = nullptr;
        if (KRSequenceManager* manager = KRSequenceManager::Of(*this))
            manager->LaunchSequence(sequence);
        else
            delete sequence;
    };

    if (mbSeekingPoint != 0) {
        const int32_t result = PerformSeekAction(order, next, kind);
        if (result != KRexecuteResultFinished) return result;
        // The follow-up is launched when the last order is done and the actor really is in the
        // wanted sector. Otherwise the order just finishes, and the element goes on or ends.
        if (sprite.mpSector != mpSeekSector || next != nullptr || mpPostSeekSequence == nullptr)
            return KRexecuteResultFinished;
        launchPostSeek();
        return KRexecuteResultFinished;
    }

    KRElement* target = mpSeekTarget;
    if (target == nullptr) return KRexecuteResultFinished;
    const KRSprite& aim = *target->mpSprite;
    if (mpPostSeekSequence == nullptr) {
        // Without a post-seek action the pace follows the target's.
        const KRElementActor* other = ActorOf(target);
        const uint32_t pace = other != nullptr ? other->GetCurrentKind() : 0;
        // Run when the target runs, by one of the three running kinds, and walk otherwise, even if
        // the order asked for crawling.
        kind = pace == 5 || pace == 199 || pace == kSeekRun ? kSeekRun : kSeekWalk;
    }
    // A seeking horse is tied to its task: it starts no wander of its own.
    if (mulType == KRelementTypeHorse)
        if (auto* horse = dynamic_cast<KRElementActorHorse*>(this)) horse->mbTiedUp = 1;
    auto inReach = [&]() {
        const QLGeoPoint2D where = mbRerouteAtDoors != 0 ? aim.GetCurrentPointMap() : aim.mPositionMap;
        // Both sides are squared, which saves a root. The bound is strict, so a seek distance of 0
        // is not met even on the spot; the position test near the end covers that case.
        return (where - sprite.mPositionMap).SquareNorm() < mfSeekDistance * mfSeekDistance;
    };
    auto reach = [&]() {
        // The target is dropped before the launch, so that what follows does not find the seek
        // still open.
        mpSeekTarget = nullptr;
        launchPostSeek();
        return KRexecuteResultFinished;
    };

    // Close by in the same sector: either the follow-up starts, or the actor stands and waits and
    // is tested again next tick.
    if (sprite.mpSector == aim.mpSector && inReach()) {
        if (mpPostSeekSequence != nullptr) return reach();
        PerformSeekWaitAction(order, next, kind);
        return KRexecuteResultRunning;
    }
    if (mbRerouteAtDoors != 0 && mbDoorPassed != 0) {
        // The flag is used up here, so one door leads to one new plan.
        mbDoorPassed = 0;
        RefreshSeek(target, kind);
        return KRexecuteResultRunning;
    }
    // Small steps of the target are ignored. A new plan is made when it is more than 10 units, by
    // max-norm, from where the last plan found it, and a positive counter puts that off by as many
    // ticks.
    if (mlWaitCounter < 1 && (aim.mPositionMap - mSeekTargetPoint).MaxNorm() > 10.0f) {
        RefreshSeek(target, kind);
        return KRexecuteResultRunning;
    }
    --mlWaitCounter;

    if (PerformSeekAction(order, next, kind) != KRexecuteResultFinished) return KRexecuteResultRunning;
    // With orders or elements still to come, the finished order is reported, so that the sequence
    // moves on.
    if (next != nullptr || (mpRunningElement != nullptr && mpRunningElement->mpNext != nullptr))
        return KRexecuteResultFinished;
    // The route is used up but the target is in another sector, so the actor plans on from here.
    if (aim.mpSector != sprite.mpSector) {
        RefreshSeek(target, kind);
        return KRexecuteResultRunning;
    }
    // The target has not moved since the plan, so the end of the route counts as arrival even if
    // the goal had to be shifted out of reach.
    if (aim.mPositionMap == mSeekTargetPoint || inReach()) {
        if (mpPostSeekSequence != nullptr) return reach();
        // With nothing to launch, the seek stays alive and may plan again as soon as the target
        // moves.
        mlWaitCounter = 0;
        return KRexecuteResultRunning;
    }
    RefreshSeek(target, kind);
    return KRexecuteResultRunning;
}

// Sets the direction the sprite should face and returns it; the turning itself is done by the
// sprite's turn methods. An element takes precedence over a point, and with neither the direction
// is that of a zero vector.
uint16_t KRElementActor::TurnSprite(KRElement* element, QLGeoPoint2D* point) {
    KRSprite& sprite = *mpSprite;
    QLGeoVector2D to(0.0f, 0.0f);
    if (element != nullptr)
        to = QLGeoVector2D(element->mpSprite->mPosition3D.x - sprite.mPosition3D.x,
                           element->mpSprite->mPosition3D.y - sprite.mPosition3D.y);
    else if (point != nullptr)
        to = QLGeoVector2D(point->x - sprite.mPosition3D.x, point->y - sprite.mPosition3D.y);
    // Directions are judged as seen on the map, so the vertical share is squashed: the offset
    // (100, 100) becomes about (100, 57.4), flatter than a true diagonal.
    to.y *= kSquash;
    const auto direction = KRPositionInterface::DirectionOf(to);
    sprite.muwDesiredDirection = direction;
    return direction;
}

/*
 * Takes a walking actor across railway track that a train may occupy. CrossRailroadEdge keeps the
 * actor's on-track mark and, when the track is not free, has AddCrossRailroadOrder try to put a
 * step-aside order before the walk's own orders. ExecuteCrossRailroad runs that order tick by
 * tick, using up mlstStepAsidePoints, whose points are offsets from the vehicle's map point. Once
 * the way on is clear it turns the walk into a plain move and translates it again.
 * mpRailroadVehicle joins the two halves: the track is found again through it.
 */
#include "game/actors/KRElementActor.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequenceElement.h"
#include "game/KRcommand.h"
#include "game/actors/KRexecuteResult.h"
#include "game/level/KRElement.h"
#include "game/spatial/KRElementInterface.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRLine.h"
#include "game/spatial/KRMobileInterface.h"
#include "game/spatial/KRSectorRailroad.h"
#include "game/sprite/KRSprite.h"

namespace {
// The walk that may cross tracks, and the plain walk it becomes again.
constexpr KRcommand kRailWalkAcross = KRcommandMovePathIn;
// Factors for the track's direction (this one) and its normal (the next three).
constexpr float kRailBack = -30.0f;
constexpr float kRailNear = 40.0f;
constexpr float kRailFar = 60.0f;
constexpr float kRailResume = 90.0f;

// A null at any link of the chain ends it in null, which the caller has to handle.
KRSectorRailroad* RailTrackOf(KRElement* vehicle) {
    KRElementInterface* element = vehicle != nullptr ? KRElementInterfaceOf(vehicle) : nullptr;
    KRMobileInterface* mobile = element != nullptr ? element->AsMobile() : nullptr;
    return mobile != nullptr ? mobile->GetRailroadSector() : nullptr;
}

// Two kinds share one animation, so 196 and 199 both give 5; a kind outside the table is itself
// taken as the animation number.
uint32_t RailMotionAnimation(uint32_t kind) {
    switch (kind) {
        case 195:
        case 198: return 3;
        case 196:
        case 199: return 5;
        case 197:
        case 200: return 9;
        default: return kind;
    }
}
}  // namespace

// A line whose owner is no railroad sector is ignored. Leaving clears the mark but does not remove
// a step-aside order already inserted; ExecuteCrossRailroad ends that one.
void KRElementActor::CrossRailroadEdge(KRLine* line, bool inside) {
    auto* track = dynamic_cast<KRSectorRailroad*>(line->mpOwnerSector);
    if (track == nullptr) return;
    if (inside) {
        if (!track->IsFreeForActor(mpSprite->mPositionMap)) AddCrossRailroadOrder(track);
        mbOnRailroad = 1;
        track->Enter(this);
    } else {
        mbOnRailroad = 0;
        track->Leave(this);
    }
}

void KRElementActor::AddCrossRailroadOrder(KRSectorRailroad* track) {
    if (track == nullptr || track->mpTrain == nullptr || mpRunningElement == nullptr) return;
    if (mpRunningElement->meCommand != kRailWalkAcross) return;
    KRSprite& sprite = *mpSprite;
    const QLGeoVector2D& t = track->mTrackDirection;
    // The sign of the determinant tells the side of the line through mStopPoint along the track; a
    // point exactly on the line counts with the negative side.
    const bool here = t.Det(sprite.mPositionMap - track->mStopPoint) > 0.0f;
    const bool goal = t.Det(mpRunningElement->mPoint - track->mStopPoint) > 0.0f;
    // A walk that stays on one side does not cross.
    if (here == goal) return;
    mbRailroadStepAside = 0;
    KRMobileInterface* train = track->mpTrain;
    KRElement* vehicle = train->GetMobileElement();
    // A route around this vehicle is still being walked, so a second edge crossing must not insert
    // another order or restart the points.
    if (!mlstStepAsidePoints.IsEmpty() && mpRailroadVehicle == vehicle) return;
    auto* order = new KROrder;
    order->meKind = kCrossRailroadOrder;
    order->mpTarget = vehicle;
    mpRunningElement->InsertOrderAsFirst(order);
    mlstStepAsidePoints.Destroy();
    mpRailroadVehicle = vehicle;
    // The route is kept relative to the vehicle: it follows the train.
    const QLGeoVector2D d = t * kRailBack;
    const QLGeoVector2D& n = track->mTrackNormal;
    const QLGeoPoint2D rear = train->GetRearPoint();
    const QLGeoVector2D e = rear - train->GetMobileMapPoint();
    const QLGeoVector2D base(e.x + d.x, e.y + d.y);
    // The first point takes +side along the normal, the second and the resume point -side, so the
    // route changes sides beyond the train's rear. With direction (1,0), normal (0,1), rear offset
    // (-50,0) and side 1, base is (-80,0) and the points are (-80,40) and (-80,-60).
    const float side = d.Det(sprite.mPositionMap - rear) <= 0.0f ? 1.0f : -1.0f;
    mlstStepAsidePoints.InsertLast(QLGeoPoint2D(base.x + side * kRailNear * n.x, base.y + side * kRailNear * n.y));
    mlstStepAsidePoints.InsertLast(QLGeoPoint2D(base.x - side * kRailFar * n.x, base.y - side * kRailFar * n.y));
    // Unlike the listed points this is a fixed map position, so it must not go through `absolute`.
    mRailroadResumePoint = sprite.mPositionMap - n * (side * kRailResume);
}

// Returns Running on every path; the order goes away when `resume` deletes the walk's orders.
int32_t KRElementActor::ExecuteCrossRailroad(KROrder* order) {
    KRSprite& sprite = *mpSprite;
    KRSectorRailroad* track = RailTrackOf(mpRailroadVehicle);
    const KRFastFindGrid* grid = GetGrid();
    const QLGeoBoundingBox2D* box = sprite.GetMoveBox(sprite.mulPosture);
    // The thickness for the reachability tests, taken from the box of the current posture; zero
    // without a box.
    const QLGeoVector2D half = box != nullptr ? QLGeoVector2D(box->GetMax().x, box->GetMax().y) : QLGeoVector2D(0, 0);
    const QLGeoPoint2D vehicleAt = track != nullptr && track->mpTrain != nullptr ? track->mpTrain->GetMobileMapPoint()
                                                                                  : QLGeoPoint2D(0.0f, 0.0f);
    auto reachable = [&](const QLGeoPoint2D& to) {
        return grid != nullptr && grid->IsReachableThickMobile(sprite.mPositionMap, to, sprite.muwLevel, half);
    };
    auto absolute = [&](const QLGeoPoint2D& relative) {
        return QLGeoPoint2D(relative.x + vehicleAt.x, relative.y + vehicleAt.y);
    };
    auto resume = [&]() {
        if (mpRunningElement == nullptr) return;
        // AddCrossRailroadOrder accepts only kRailWalkAcross, so the walk, now a plain move, gets
        // no further step-aside order. The order being executed is freed below: return right after
        // calling this, without touching `order`.
        mpRunningElement->meCommand = KRcommandMove;
        mpRunningElement->DeleteOrders();
        Translate(mpRunningElement, KRcommandTranslateOwn);
        // The step-aside order is gone with the others: read the walk's
        // first order from now on, never the freed one.
        mpCurrentOrder = mpRunningElement->mlstOrders.IsEmpty() ? nullptr : mpRunningElement->mlstOrders[0];
    };
    auto wait = [&]() {
        switch (sprite.mulPosture) {
            case 11: sprite.PerformAction(order, 42, static_cast<KRframeProgression>(10), false); break;
            case 2: sprite.PerformAction(order, 9, static_cast<KRframeProgression>(10), false); break;
            case 0: sprite.PerformAction(order, 0, static_cast<KRframeProgression>(4), false); break;
            default: break;
        }
        return KRexecuteResultRunning;
    };
    if (mlstStepAsidePoints.IsEmpty()) {
        // With no points left the actor waits only while it is on the track and the track is not
        // free for it; a vehicle without a track counts as free.
        const bool free = !mbOnRailroad || track == nullptr || track->IsFreeForActor(sprite.mPositionMap);
        if (!free) return wait();
        // The walk goes on even when no step aside was taken: left as it
        // is, the order would hold the actor for good.
        mbRailroadStepAside = 0;
        resume();
        return KRexecuteResultRunning;
    }
    while (mlstStepAsidePoints.Count() > 1 && reachable(absolute(mlstStepAsidePoints[0])))
        mlstStepAsidePoints.DeleteFirst();
    if (mlstStepAsidePoints.Count() == 1) {
        const KROrder* next = NextOrder();
        // Either the resume point or the goal of the walk's next order is enough to give up the
        // last point. Deleting it empties the list, which lets a later crossing build a new route.
        if (reachable(mRailroadResumePoint) || (next != nullptr && reachable(next->mPoint))) {
            mlstStepAsidePoints.DeleteFirst();
            resume();
            return KRexecuteResultRunning;
        }
    }
    if (order == nullptr || grid == nullptr) return wait();
    // Worked out anew each tick because the vehicle may have moved since the last one; the new
    // identifier below makes the changed goal count as a new order.
    order->mPoint = absolute(mlstStepAsidePoints[0]);
    if (!grid->IsReachableThick(sprite.mPositionMap, order->mPoint, sprite.muwLevel, half)) return wait();
    order->NewID();
    sprite.Turn();
    uint32_t animation = 3;
    // The step-aside order went in at the front, so the gait is read from the walk's last order:
    // kind 196 there gives animation 5, and an empty list leaves 3.
    if (mpRunningElement != nullptr && !mpRunningElement->mlstOrders.IsEmpty())
        animation = RailMotionAnimation(mpRunningElement->mlstOrders[mpRunningElement->mlstOrders.Count() - 1]->meKind);
    const int result = sprite.PerformMotion(order, nullptr, animation, static_cast<KRmotionMethod>(1),
                                            static_cast<KRframeProgression>(0), false);
    mbRailroadStepAside = 1;
    // The next tick goes on to the following point or, with none left, to the check for a free
    // track above.
    if (result == KRexecuteResultFinished && !mlstStepAsidePoints.IsEmpty()) mlstStepAsidePoints.DeleteFirst();
    return KRexecuteResultRunning;
}

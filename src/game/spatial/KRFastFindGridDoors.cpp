// Door routing: a best-first search on path length over the door graph,
// with the straight line to the goal as estimate. The graph is one level's
// doors, so the open list is a sorted linked list and there is no closed
// set: a door whose cost improves is simply queued again.
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRdoorLink.h"

namespace {

// The sector a door leads into in the direction the search passes it.
KRSector* LeadsInto(const KRDoor* door) { return door->mbInwards != 0 ? door->mpSecondSector : door->mpFirstSector; }

// Where an actor leaves a door passed in that direction.
const QLGeoPoint2D& ExitPoint(const KRDoor* door, bool inwards) {
    return inwards ? door->mSecondPoint : door->mFirstPoint;
}

KRDoor* OtherEnd(const KRdoorLink* link, const KRDoor* door) {
    return link->mpThisDoor == door ? link->mpOtherDoor : link->mpThisDoor;
}

}  // namespace

void KRFastFindGrid::ResetGraphDoors() {
    mListOpenDoors.Destroy();
    for (int i = 0; i < mArrayDoors.Count(); ++i) {
        KRDoor* door = mArrayDoors[i];
        if (door == nullptr) continue;
        door->mbVisited = 0;
        door->mpPathLink = nullptr;
    }
}

void KRFastFindGrid::AddToListOpenDoors(KRDoor* door) {
    int index = 0;
    for (auto it = mListOpenDoors.begin(); it != mListOpenDoors.end(); ++it, ++index) {
        KRDoor* entry = *it;
        if (index > 0 && entry == door) return;  // queued already with a better total
        if (!(door->mfTotalCost > entry->mfTotalCost)) break;
    }
    mListOpenDoors.Insert(door, index);
}

bool KRFastFindGrid::SeedDoors(KRElementActor* actor, const QLGeoPoint2D& start, KRSector* startSector,
                               const QLGeoPoint2D& goal) {
    ResetGraphDoors();
    // Only walkable areas list their doors.
    if (startSector == nullptr || (startSector->mulType & KRsectorTypeMotionArea) != KRsectorTypeMotionArea)
        return false;
    auto* area = static_cast<KRSectorMotionArea*>(startSector);
    const bool building = (startSector->mulType & KRsectorTypeBuilding) != 0;
    auto side = area->mlistDoorSides.begin();
    for (auto it = area->mlistDoors.begin(); it != area->mlistDoors.end(); ++it) {
        KRDoor* door = *it;
        const bool inwards = side != area->mlistDoorSides.end() && *side;
        if (side != area->mlistDoorSides.end()) ++side;
        if (door == nullptr || !door->IsActorAutorized(inwards, actor)) continue;
        door->mbVisited = 1;
        door->mpPathLink = nullptr;
        door->mbInwards = inwards ? 1 : 0;
        door->mfPathCost = building ? 100.0f : (start - (inwards ? door->mFirstPoint : door->mSecondPoint)).Norm();
        door->mfEstimate = (goal - ExitPoint(door, inwards)).Norm();
        door->mfTotalCost = door->mfPathCost + door->mfEstimate;
        AddToListOpenDoors(door);
    }
    return !mListOpenDoors.IsEmpty();
}

template <class IsGoal>
KRDoor* KRFastFindGrid::SearchDoors(KRElementActor* actor, const QLGeoPoint2D& goal, IsGoal isGoal) {
    while (!mListOpenDoors.IsEmpty()) {
        KRDoor* door = mListOpenDoors[0];
        mListOpenDoors.DeleteFirst();
        if (isGoal(door)) return door;
        KRSector* into = LeadsInto(door);
        QLList<KRdoorLink*>& links = door->mbInwards != 0 ? door->mlistLinksSecondSide : door->mlistLinksFirstSide;
        for (KRdoorLink* link : links) {
            if (link == door->mpPathLink) continue;
            KRDoor* next = OtherEnd(link, door);
            if (next == nullptr) continue;
            const float cost = door->mfPathCost + link->mfCost;
            if (next->mbVisited != 0 && !(next->mfPathCost > cost)) continue;
            next->mpPathLink = link;
            next->mfPathCost = cost;
            const bool inwards = next->mpSecondSector != into;
            next->mbInwards = inwards ? 1 : 0;
            // A door keeps the estimate it got when first reached.
            if (next->mbVisited == 0) next->mfEstimate = (goal - ExitPoint(next, inwards)).Norm();
            next->mfTotalCost = cost + next->mfEstimate;
            next->mbVisited = 1;
            if (next->IsActorAutorized(inwards, actor)) AddToListOpenDoors(next);
        }
    }
    return nullptr;
}

KRDoor* KRFastFindGrid::FindPathDoorsNodes(KRElementActor* actor, const QLGeoPoint2D&, KRSector*, uint16_t,
                                           const QLGeoPoint2D& goal, KRSector* goalSector, uint16_t) {
    return SearchDoors(actor, goal, [goalSector](const KRDoor* door) { return LeadsInto(door) == goalSector; });
}

KRDoor* KRFastFindGrid::FindPathToDoorNodes(KRElementActor* actor, const QLGeoPoint2D&, KRSector*, uint16_t,
                                            KRDoor* target) {
    return SearchDoors(actor, target->mMiddlePoint, [target](const KRDoor* door) { return door == target; });
}

void KRFastFindGrid::PrependPath(QLList<KRDoor*>& path, KRDoor* last) {
    // A link chain never loops (each link was set by a strictly cheaper
    // path), but the count bounds the walk whatever the data.
    QLList<KRDoor*> doors;
    for (KRDoor* door = last; door != nullptr; door = door->mpPathLink != nullptr ? OtherEnd(door->mpPathLink, door)
                                                                                  : nullptr) {
        doors.InsertFirst(door);
        if (doors.Count() > 65535) break;
    }
    path.Insert(doors, 0);
}

bool KRFastFindGrid::FindPathDoors(QLList<KRDoor*>& path, KRElementActor* actor, const QLGeoPoint2D& start,
                                   KRSector* startSector, uint16_t startLayer, const QLGeoPoint2D& goal,
                                   KRSector* goalSector, uint16_t goalLayer) {
    if (!SeedDoors(actor, start, startSector, goal)) return false;
    KRDoor* last = FindPathDoorsNodes(actor, start, startSector, startLayer, goal, goalSector, goalLayer);
    if (last == nullptr) return false;
    PrependPath(path, last);
    return true;
}

bool KRFastFindGrid::FindPathToDoor(QLList<KRDoor*>& path, KRElementActor* actor, const QLGeoPoint2D& start,
                                    KRSector* startSector, uint16_t startLayer, KRDoor* target) {
    if (target == nullptr || !SeedDoors(actor, start, startSector, target->mMiddlePoint)) return false;
    KRDoor* last = FindPathToDoorNodes(actor, start, startSector, startLayer, target);
    if (last == nullptr) return false;
    PrependPath(path, last);
    return true;
}

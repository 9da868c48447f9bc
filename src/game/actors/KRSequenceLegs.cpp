// Walk legs: an actor's walk from one place to another turned into
// sequence elements, one step each: checkpoints, moves to the doors, the
// passages, the lifts and the waits inside buildings, and the final move.
#include "engine/QLList.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorDoor.h"
#include "game/spatial/KRSectorLift.h"
#include "game/sprite/KRSprite.h"
#include "geometry/QLGeoVector2D.h"

namespace {

constexpr uint32_t kNoAnimation = KRSequenceElement::kNoAnimation;
// The tolerance of the checkpoints at the door points.
constexpr uint16_t kDoorCheckRadius = 10;
// A rider gets off this near the place found for the horse.
constexpr float kRideDismountDistance = 30.0f;

// Doors are passed with the walking or running animation of the gait.
uint32_t DoorGait(uint32_t gait) {
    if (gait == 240) return 3;
    if (gait == 241) return 5;
    return gait;
}

bool Has(const KRSector* sector, uint32_t bits) { return sector != nullptr && (sector->mulType & bits) != 0; }

KRSequenceElement* AppendLegElement(KRSequence* sequence) {
    auto* element = new KRSequenceElement;
    element->AppendToSequence(sequence);
    return element;
}

void AppendLegCheckpoint(KRSequence* sequence, uint16_t& step, KRElementActor* actor, const QLGeoPoint2D& point,
                         uint16_t radius, KRSector* sector) {
    KRSequenceElement* element = AppendLegElement(sequence);
    element->AsPhysicsOperation(step++, KRcommandCheckpoint, actor, point, actor, radius, 0, 0, 0);
    element->mpSector = sector;
}

// An actor in a doorway starts from the side it is on.
void LegStartOutOfDoorway(const KRElementActor* actor, QLGeoPoint2D& from, KRSector*& fromSector, uint16_t& fromLayer) {
    const KRSprite* sprite = actor->mpSprite;
    if (sprite->mpDoor == nullptr) return;
    const KRDoor* door = sprite->mpDoor;
    const bool second = sprite->mbDoorDirection != 0;
    from = second ? door->mSecondPoint : door->mFirstPoint;
    fromSector = second ? door->mpSecondSector : door->mpFirstSector;
    fromLayer = second ? door->muwSecondLayer : door->muwFirstLayer;
}

// Where a leg starts: point, sector and layer.
struct KRLegStart {
    QLGeoPoint2D point;
    KRSector* sector;
    uint16_t layer;
};

// The leg's start, out of a doorway, and its checkpoint unless the leg
// stays in its sector unchecked.
KRLegStart BeginLeg(KRSequence* sequence, uint16_t& step, KRElementActor* actor, const QLGeoPoint2D& start,
                    KRSector* startSector, uint16_t startLayer, KRSector* destinationSector, bool sameSectorNoCheck) {
    KRLegStart leg{start, startSector, startLayer};
    LegStartOutOfDoorway(actor, leg.point, leg.sector, leg.layer);
    if (!(leg.sector == destinationSector && sameSectorNoCheck))
        AppendLegCheckpoint(sequence, step, actor, QLGeoPoint2D(0, 0), 0, leg.sector);
    return leg;
}

// The doors between the leg's start and its end; a door sector belongs to
// one door, and a walk there ends passing it. None without a grid.
bool FindLegDoors(KRFastFindGrid* grid, KRElementActor* actor, const KRLegStart& from,
                  const QLGeoPoint2D& destination, KRSector* destinationSector, uint16_t destinationLayer,
                  QLList<KRDoor*>& doors) {
    if (grid == nullptr) return false;
    if (!Has(destinationSector, KRsectorTypeDoor))
        return grid->FindPathDoors(doors, actor, from.point, from.sector, from.layer, destination, destinationSector,
                                   destinationLayer);
    KRDoor* goal = nullptr;
    for (int i = 0; i < grid->mArrayDoors.Count() && goal == nullptr; ++i)
        if (grid->mArrayDoors[i] != nullptr && grid->mArrayDoors[i]->mpSectorDoor != nullptr &&
            static_cast<KRSector*>(grid->mArrayDoors[i]->mpSectorDoor) == destinationSector)
            goal = grid->mArrayDoors[i];
    return goal != nullptr && grid->FindPathToDoor(doors, actor, from.point, from.sector, from.layer, goal);
}

// A door as a leg crosses it: the side it comes to (and that side's
// layer), the side it leaves by, and the sector beyond.
struct KRDoorCrossing {
    QLGeoPoint2D approach;
    uint16_t approachLayer;
    QLGeoPoint2D exit;
    KRSector* beyond;
};

KRDoorCrossing CrossingOf(const KRDoor& door) {
    if (door.mbInwards != 0) return {door.mFirstPoint, door.muwFirstLayer, door.mSecondPoint, door.mpSecondSector};
    return {door.mSecondPoint, door.muwSecondLayer, door.mFirstPoint, door.mpFirstSector};
}

// Leaving a building: a short wait between two doors, then out.
void AppendLeaveBuilding(KRSequence* sequence, uint16_t& step, KRElementActor* actor, const QLGeoPoint2D& approach,
                         const QLGeoPoint2D& exit, KRSector* building, bool waitFirst) {
    if (waitFirst)
        AppendLegElement(sequence)->AsQuickSequence(step++, KRcommandIdle, actor, 50, false, kNoAnimation, false);
    KRSequenceElement* leave = AppendLegElement(sequence);
    const auto direction = KRPositionInterface::DirectionOf(exit - approach);
    leave->AsPhysicsOperation(step++, KRcommandPlace, actor, approach, nullptr, direction, 0, 0, 0);
    leave->mpSector = building;
}

// Through a door into `beyond`; false when Pellam stops at a locked door
// to pick its lock, which ends the leg.
bool AppendDoorPassage(KRSequence* sequence, uint16_t& step, KRElementActor* actor, KRDoor* door, KRSector* beyond,
                       uint32_t doorGait, const QLGeoPoint2D& exit) {
    if (actor->mulType == KRelementTypePellam && door->mbLockedForSquad != 0) {
        AppendLegElement(sequence)->AsTransientOperation(step++, KRcommandUnlockDoor, actor, nullptr, 57,
                                                         kNoAnimation, door, nullptr, false);
        return false;
    }
    if (Has(beyond, KRsectorTypeLift)) {
        const auto* lift = dynamic_cast<const KRSectorLift*>(beyond);
        if (lift != nullptr && lift->mulLiftKind == 2)
            AppendLegElement(sequence)->AsTransientOperation(step++, KRcommandRideLift, actor, nullptr,
                                                             kNoAnimation, kNoAnimation, door, beyond, false);
    }
    AppendLegElement(sequence)->AsTransientOperation(step++, KRcommandPassDoor, actor, nullptr, doorGait, kNoAnimation,
                                                     door, nullptr, false);
    AppendLegCheckpoint(sequence, step, actor, exit, kDoorCheckRadius, nullptr);
    return true;
}

}  // namespace

bool KRSequence::AppendMoveToSequence(uint16_t& step, KRElementActor* actor, uint32_t gait, const QLGeoPoint2D& start,
                                      KRSector* startSector, uint16_t startLayer, const QLGeoPoint2D& destination,
                                      KRSector* destinationSector, uint16_t destinationLayer, KRElement* target,
                                      float distance, bool optionB, bool sameSectorNoCheck) {
    if (const KRElementActorHuman* rider = KRElementActorHuman::AsHuman(actor); rider != nullptr && rider->mpHorse != nullptr)
        return AppendRideToSequence(step, actor, gait, start, startSector, startLayer, destination, destinationSector,
                                    destinationLayer, target, distance, sameSectorNoCheck);
    auto append = [&]() { return AppendLegElement(this); };
    auto checkpoint = [&](const QLGeoPoint2D& point, uint16_t radius, KRSector* sector) {
        AppendLegCheckpoint(this, step, actor, point, radius, sector);
    };

    const KRLegStart from =
        BeginLeg(this, step, actor, start, startSector, startLayer, destinationSector, sameSectorNoCheck);

    const uint32_t doorGait = DoorGait(gait);

    if (from.sector == destinationSector) {
        append()->AsGenericMove(step++, KRcommandMove, actor, destination, gait, target, distance, false, optionB);
        return true;
    }

    QLList<KRDoor*> doors;
    if (!FindLegDoors(actor->GetGrid(), actor, from, destination, destinationSector, destinationLayer, doors))
        return false;
    const bool toDoor = Has(destinationSector, KRsectorTypeDoor);

    KRSector* current = from.sector;
    const int appendedBeforeDoors = mlstElements.Count();
    for (KRDoor* door : doors) {
        const auto [approach, approachLayer, exit, next] = CrossingOf(*door);
        if (Has(current, KRsectorTypeBuilding)) {
            AppendLeaveBuilding(this, step, actor, approach, exit, current, mlstElements.Count() > appendedBeforeDoors);
        } else {
            append()->AsGenericMove(step++, KRcommandMove, actor, approach, gait, target, 0.0f, optionB, false);
            checkpoint(approach, kDoorCheckRadius, nullptr);
        }
        current = next;
        if (!AppendDoorPassage(this, step, actor, door, current, doorGait, exit)) return true;
    }
    if (!toDoor && !Has(current, KRsectorTypeBuilding))
        append()->AsGenericMove(step++, KRcommandMove, actor, destination, gait, target, distance, false, optionB);
    return true;
}

// A rider's leg: the moves go to the rider (the dispatcher hands them to
// the horse); the rider gets off before a door a horse cannot pass and
// near a target, where the horse finds room to stand.
bool KRSequence::AppendRideToSequence(uint16_t& step, KRElementActor* actor, uint32_t gait, const QLGeoPoint2D& start,
                                      KRSector* startSector, uint16_t startLayer, const QLGeoPoint2D& destination,
                                      KRSector* destinationSector, uint16_t destinationLayer, KRElement* target,
                                      float distance, bool sameSectorNoCheck) {
    const KRElementActorHuman* rider = KRElementActorHuman::AsHuman(actor);
    const KRElementActorHorse* horse = rider != nullptr ? rider->mpHorse : nullptr;
    KRFastFindGrid* grid = actor->GetGrid();
    auto append = [&]() { return AppendLegElement(this); };
    auto checkpoint = [&](const QLGeoPoint2D& point, uint16_t radius, KRSector* sector) {
        AppendLegCheckpoint(this, step, actor, point, radius, sector);
    };
    auto move = [&](const QLGeoPoint2D& point, KRElement* aim, float within) {
        append()->AsGenericMove(step++, KRcommandMove, actor, point, gait, aim, within, false, false);
    };
    auto dismount = [&]() {
        append()->AsQuickSequence(step++, KRcommandDismount, actor, 0, false, kNoAnimation, false);
    };
    // Room for the horse at a point of a layer: the centre of the place found.
    auto roomForHorse = [&](const QLGeoPoint2D& point, uint16_t layer, QLGeoPoint2D& centre) {
        if (horse == nullptr || grid == nullptr) return false;
        const KRSprite& body = *horse->mpSprite;
        QLGeoBoundingBox2D box = *body.GetMoveBox(body.mulPosture) + QLGeoVector2D(point);
        if (!grid->FindAutorizedPosition(box, layer)) return false;
        centre = box.GetCenter();
        return true;
    };
    auto dismountNearTarget = [&]() {
        const KRSprite& aim = *target->mpSprite;
        QLGeoPoint2D centre;
        if (!roomForHorse(aim.mPositionMap, aim.muwLevel, centre)) return false;
        move(centre, nullptr, kRideDismountDistance);
        dismount();
        move(aim.mPositionMap, target, distance);
        return true;
    };

    const KRLegStart from =
        BeginLeg(this, step, actor, start, startSector, startLayer, destinationSector, sameSectorNoCheck);
    const uint32_t doorGait = DoorGait(gait);

    if (from.sector == destinationSector) {
        if (target != nullptr) return dismountNearTarget();
        move(destination, nullptr, distance);
        return true;
    }
    QLList<KRDoor*> doors;
    if (!FindLegDoors(grid, actor, from, destination, destinationSector, destinationLayer, doors)) return false;
    const bool toDoor = Has(destinationSector, KRsectorTypeDoor);

    bool mounted = true;
    KRSector* current = from.sector;
    const int appendedBeforeDoors = mlstElements.Count();
    for (KRDoor* door : doors) {
        const auto [approach, approachLayer, exit, next] = CrossingOf(*door);
        if (mounted && door->mulKind != 0 && door->mulKind != 3) {
            // A door a horse cannot pass: off the horse before it.
            QLGeoPoint2D centre;
            if (!roomForHorse(approach, approachLayer, centre)) return false;
            move(centre, nullptr, kRideDismountDistance);
            dismount();
            move(approach, nullptr, 0.0f);
            checkpoint(approach, kDoorCheckRadius, nullptr);
            mounted = false;
        } else if (Has(current, KRsectorTypeBuilding)) {
            AppendLeaveBuilding(this, step, actor, approach, exit, current, mlstElements.Count() > appendedBeforeDoors);
        } else {
            move(approach, target, 0.0f);
            checkpoint(approach, kDoorCheckRadius, nullptr);
        }
        current = next;
        if (!AppendDoorPassage(this, step, actor, door, current, doorGait, exit)) return true;
    }
    if (!toDoor && !Has(current, KRsectorTypeBuilding)) {
        if (target != nullptr && mounted) return dismountNearTarget();
        move(destination, target, distance);
    }
    return true;
}

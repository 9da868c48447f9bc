// Walk legs: an actor's walk from one place to another turned into
// sequence elements, one step each: checkpoints, moves to the doors, the
// passages, the lifts and the waits inside buildings, and the final move.
#include "engine/QLList.h"
#include "game/actors/KRElementActor.h"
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

// Doors are passed with the walking or running animation of the gait.
uint32_t DoorGait(uint32_t gait) {
    if (gait == 240) return 3;
    if (gait == 241) return 5;
    return gait;
}

bool Has(const KRSector* sector, uint32_t bits) { return sector != nullptr && (sector->mulType & bits) != 0; }

}  // namespace

bool KRSequence::AppendMoveToSequence(uint16_t& step, KRElementActor* actor, uint32_t gait, const QLGeoPoint2D& start,
                                      KRSector* startSector, uint16_t startLayer, const QLGeoPoint2D& destination,
                                      KRSector* destinationSector, uint16_t destinationLayer, KRElement* target,
                                      float distance, bool optionB, bool sameSectorNoCheck) {
    auto append = [&]() {
        auto* element = new KRSequenceElement;
        element->AppendToSequence(this);
        return element;
    };
    auto checkpoint = [&](const QLGeoPoint2D& point, uint16_t radius, KRSector* sector) {
        KRSequenceElement* element = append();
        element->AsPhysicsOperation(step++, KRcommandQuickFlag, actor, point, actor, radius, 0, 0, 0);
        element->mpSector = sector;
    };

    // An actor in a doorway starts from the side it is on.
    QLGeoPoint2D from = start;
    KRSector* fromSector = startSector;
    uint16_t fromLayer = startLayer;
    const KRSprite* sprite = actor->mpSprite;
    if (sprite->mpDoor != nullptr) {
        const KRDoor* door = sprite->mpDoor;
        const bool second = sprite->mbDoorDirection != 0;
        from = second ? door->mSecondPoint : door->mFirstPoint;
        fromSector = second ? door->mpSecondSector : door->mpFirstSector;
        fromLayer = second ? door->muwSecondLayer : door->muwFirstLayer;
    }

    if (!(fromSector == destinationSector && sameSectorNoCheck)) checkpoint(QLGeoPoint2D(0, 0), 0, fromSector);
    const uint32_t doorGait = DoorGait(gait);

    if (fromSector == destinationSector) {
        append()->AsGenericMove(step++, KRcommandMove, actor, destination, gait, target, distance, false, optionB);
        return true;
    }

    KRFastFindGrid* grid = actor->GetGrid();
    if (grid == nullptr) return false;
    QLList<KRDoor*> doors;
    const bool toDoor = Has(destinationSector, KRsectorTypeDoor);
    bool found = false;
    if (toDoor) {
        // A door sector belongs to one door: the walk ends passing it.
        KRDoor* goal = nullptr;
        for (int i = 0; i < grid->mArrayDoors.Count() && goal == nullptr; ++i)
            if (grid->mArrayDoors[i] != nullptr && grid->mArrayDoors[i]->mpSectorDoor != nullptr &&
                static_cast<KRSector*>(grid->mArrayDoors[i]->mpSectorDoor) == destinationSector)
                goal = grid->mArrayDoors[i];
        found = goal != nullptr && grid->FindPathToDoor(doors, actor, from, fromSector, fromLayer, goal);
    } else {
        found = grid->FindPathDoors(doors, actor, from, fromSector, fromLayer, destination, destinationSector,
                                    destinationLayer);
    }
    if (!found) return false;

    KRSector* current = fromSector;
    const int appendedBeforeDoors = mlstElements.Count();
    for (KRDoor* door : doors) {
        const bool crossing = door->mbInwards != 0;
        const QLGeoPoint2D& approach = crossing ? door->mFirstPoint : door->mSecondPoint;
        const QLGeoPoint2D& exit = crossing ? door->mSecondPoint : door->mFirstPoint;
        KRSector* next = crossing ? door->mpSecondSector : door->mpFirstSector;
        if (Has(current, KRsectorTypeBuilding)) {
            // Leaving a building: a short wait between two doors.
            if (mlstElements.Count() > appendedBeforeDoors)
                append()->AsQuickSequence(step++, KRcommandIdle, actor, 50, false, kNoAnimation, false);
            KRSequenceElement* leave = append();
            const auto direction = KRPositionInterface::DirectionOf(exit - approach);
            leave->AsPhysicsOperation(step++, static_cast<KRcommand>(28), actor, approach, nullptr, direction, 0, 0, 0);
            leave->mpSector = current;
        } else {
            append()->AsGenericMove(step++, KRcommandMove, actor, approach, gait, target, 0.0f, optionB, false);
            checkpoint(approach, kDoorCheckRadius, nullptr);
        }
        current = next;
        if (actor->mulType == KRelementTypePellam && door->mbLockedForSquad != 0) {
            // Pellam stops at a locked door to pick its lock.
            append()->AsTransientOperation(step++, static_cast<KRcommand>(10), actor, nullptr, 57, kNoAnimation, door,
                                           nullptr, false);
            return true;
        }
        if (Has(current, KRsectorTypeLift)) {
            const auto* lift = dynamic_cast<const KRSectorLift*>(current);
            if (lift != nullptr && lift->mulLiftKind == 2)
                append()->AsTransientOperation(step++, static_cast<KRcommand>(36), actor, nullptr, kNoAnimation,
                                               kNoAnimation, door, current, false);
        }
        append()->AsTransientOperation(step++, KRcommandPassDoor, actor, nullptr, doorGait, kNoAnimation, door, nullptr,
                                       false);
        checkpoint(exit, kDoorCheckRadius, nullptr);
    }
    if (!toDoor && !Has(current, KRsectorTypeBuilding))
        append()->AsGenericMove(step++, KRcommandMove, actor, destination, gait, target, distance, false, optionB);
    return true;
}

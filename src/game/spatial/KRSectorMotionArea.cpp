#include "game/spatial/KRSectorMotionArea.h"

#include "game/spatial/KRDoor.h"
#include "game/spatial/KRSectorDoor.h"
#include "game/spatial/KRSectorPlane.h"
#include "game/spatial/KRSightObstacle.h"

void KRSectorMotionArea::AddDoor(KRDoor* door, bool firstSide) {
    mlistDoors.InsertLast(door);
    mlistDoorSides.InsertLast(firstSide);
}

KRSightObstacle* KRSectorMotionArea::GetProjectionArea(const QLGeoPoint2D& screenPoint) const {
    // One test serves every count: a candidate whose screen box holds the
    // point is taken when its plane sector holds it too.
    for (KRSightObstacle* area : mlistProjectionAreas) {
        if (area == nullptr || !area->mScreenBox.IsInside_p(screenPoint)) continue;
        const KRSectorPlane* plane = area->mpSectorPlane;
        if (plane != nullptr && plane->IsInside_p(screenPoint)) return area;
    }
    return nullptr;
}

void KRSectorMotionArea::DisplayDoors(QLDrawManager*, unsigned, const QLGeoBoundingBox2D&, float, unsigned short) {
    for (KRDoor* door : mlistDoors) {
        if (door->mpSectorDoor == nullptr || !door->mbEnabled) continue;
        if (door->mbTrainDoor) {
            door->mbDisplayRequested = 1;
            continue;
        }
        // Colour 0x0060D0 at alpha 96; DisplayAlpha skips inactive sectors
        // and those of fewer than three vertices.
        door->mpSectorDoor->DisplayAlpha(0x60D0, 96, false);
    }
}

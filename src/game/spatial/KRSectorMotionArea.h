// The walkable floor of a layer: the doors that open on it and the sight
// obstacles whose walkable tops belong to it (its projection areas).
#pragma once

#include <cstdint>

#include "engine/QLList.h"
#include "game/spatial/KRSector.h"
#include "geometry/QLGeoPoint2D.h"

class KRDoor;
class KRSightObstacle;
class QLDrawManager;

class KRSectorMotionArea : public KRSector {
public:
    KRSectorMotionArea() : KRSector(KRsectorTypeMotionArea) {}

    // Appends the door and which side of it the area is.
    void AddDoor(KRDoor* door, bool firstSide);
    // The projection area whose top face holds the point of the screen
    // plane: among those whose screen box holds it, the first in load order
    // whose plane sector holds it; none when no top does.
    KRSightObstacle* GetProjectionArea(const QLGeoPoint2D& screenPoint) const;
    // Fills the active door sectors of the enabled doors translucently; a
    // train door is only marked for its train to draw. Only the area's own
    // doors are used of the arguments.
    void DisplayDoors(QLDrawManager* manager, unsigned surface, const QLGeoBoundingBox2D& view, float zoom,
                      unsigned short colour);

    QLList<KRDoor*> mlistDoors;
    QLList<bool> mlistDoorSides;  // true: the area is the door's first side
    QLList<KRSightObstacle*> mlistProjectionAreas;
    uint8_t mbEmergencyBox = 0;
};

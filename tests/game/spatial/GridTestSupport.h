// Small grids for the spatial tests: sectors made from points, and a grid
// sized and ready to take items.
#pragma once

#include <initializer_list>

#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "geometry/QLGeoPoint2D.h"

namespace GridTest {

// Sector type masks as the readers make them.
constexpr uint32_t kMotionArea = 0x43;
constexpr uint32_t kObstacle = 0x42;
constexpr uint32_t kLift = 0x243;

template <class Sector = KRSector>
Sector* Make(uint32_t type, std::initializer_list<QLGeoPoint2D> points) {
    auto* sector = new Sector;
    sector->mulType = type;
    for (const QLGeoPoint2D& p : points) {
        sector->AddLast(p);
        sector->mBoundingBox.Expand(p);
    }
    return sector;
}

// An axis-aligned rectangle, counter-clockwise on screen (y down).
template <class Sector = KRSector>
Sector* Rect(uint32_t type, float x1, float y1, float x2, float y2) {
    return Make<Sector>(type, {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}});
}

// How many times an area's occupant list holds the element: a crossing
// lists each occupant once.
template <class List, class Element>
int Entries(const List& occupants, const Element* element) {
    int entries = 0;
    for (const auto* occupant : occupants) entries += occupant == element ? 1 : 0;
    return entries;
}

// A grid of width x height blocks with `layers` layers, ready for items.
inline void Prepare(KRFastFindGrid& grid, uint16_t width, uint16_t height, uint16_t layers) {
    grid.SizeMap(width, height);
    grid.SizeLayers(layers);
}

// A door from `first` (at `a`) into `second` (at `b`), linked with every
// door of the grid made before it; the grid owns it.
inline KRDoor* AddLinkedDoor(KRFastFindGrid& grid, KRSectorMotionArea* first, QLGeoPoint2D a,
                             KRSectorMotionArea* second, QLGeoPoint2D b) {
    auto* door = new KRDoor;
    door->mpFirstSector = first;
    door->mpSecondSector = second;
    door->mFirstPoint = a;
    door->mSecondPoint = b;
    door->mMiddlePoint = QLGeoPoint2D((a.x + b.x) / 2, (a.y + b.y) / 2);
    first->AddDoor(door, true);
    second->AddDoor(door, false);
    for (int i = 0; i < grid.mArrayDoors.Count(); ++i) grid.mArrayDoors[i]->Link(door);
    grid.mArrayDoors.InsertLast(door);
    return door;
}

}  // namespace GridTest

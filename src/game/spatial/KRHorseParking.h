// An area where horses are hitched: a strip 70 ground units deep along a
// parking line. A horse whose path ends inside is sent on to its place on
// the line, 35 units in, and turned to face the line. The geometry is
// worked out on the ground (map y divided by sin 35 degrees) and turned
// back into map coordinates.
#pragma once

#include <cstdint>

#include "game/spatial/KRposition.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoPolygon2DArray.h"
#include "geometry/QLGeoVector2D.h"

class KRSector;
class QLDrawManager;

class KRHorseParking {
public:
    // The colour and alpha of the parking's debug fill.
    static constexpr uint32_t kColour = 0xFFC000;
    static constexpr uint32_t kAlpha = 96;

    virtual ~KRHorseParking() = default;

    // From the level record: the line's two ends on the map, the sector's
    // index in the grid's table and the level. False (nothing usable) when
    // the ends coincide on the ground.
    bool Init(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t sectorIndex, uint16_t level);
    // The foot of the position on the line (not limited to its ends),
    // moved 35 ground units into the area; the position's sector and level.
    KRposition GetGoodParkingPosition(KRposition& position) const;
    // The middle of the area.
    KRposition GetGoodParkingPosition() const;
    // One step from `direction` toward the parking's direction.
    uint16_t GetGoodParkingDirection(uint16_t direction) const;
    // On the parking's level and in its area, boundary included.
    bool IsInside(KRposition& position) const;
    bool Contains(const QLGeoPoint2D& point) const { return mArea.IsInside_p(point); }
    // Fills the area translucently; the arguments are not used.
    void Display(QLDrawManager* manager, unsigned target, QLGeoBoundingBox2D const& view, float zoom,
                 uint16_t level) const;

    QLGeoPolygon2DArray mArea;
    QLGeoPoint2D mOrigin;
    QLGeoVector2D mProjectionX;
    QLGeoVector2D mProjectionY;
    QLGeoVector2D mDepth;
    QLGeoVector2D mHalfLength;
    uint16_t muwLevel = 0;
    KRSector* mpSector = nullptr;
    uint16_t muwDirection = 0;
};

// A map point with the motion-area sector and the layer it lies in: the
// value in which positions pass between the sprites, the spatial model, the
// actors and the scripts. A plain record; it owns nothing.
#pragma once

#include <cstdint>

#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoVector2D.h"

class KRSector;

struct KRposition {
    float mfX = 0.0f;
    float mfY = 0.0f;
    KRSector* mpSector = nullptr;
    uint16_t muwLevel = 0;
};

// Differences are plain vectors: sector and level play no part in them.
QLGeoVector2D operator-(KRposition const& a, KRposition b);
QLGeoVector2D operator-(QLGeoPoint2D const& point, KRposition position);
QLGeoVector2D operator-(KRposition const& position, QLGeoPoint2D point);
// Moved positions keep the sector and level of the position operand, even
// when the moved point lies in another sector.
KRposition operator+(KRposition const& position, QLGeoPoint2D point);
KRposition operator+(QLGeoPoint2D point, KRposition const& position);
KRposition operator-(KRposition const& position, QLGeoVector2D vector);
QLGeoBoundingBox2D operator+(QLGeoBoundingBox2D const& box, KRposition const& position);
// Exact float comparison (a NaN equals nothing, itself included), the same
// sector and the same level.
bool operator==(KRposition const& a, KRposition b);

/*
 * Finds the balcony edge by subtracting heights, because up is smaller y.
 */
#include "game/spatial/KRLineJump.h"

QLGeoSegment2D KRLineJump::GetSegmentBalconMap() const {
    return QLGeoSegment2D(QLGeoPoint2D(p1.x, p1.y - mfStartBalconyHeight),
                          QLGeoPoint2D(p2.x, p2.y - mfEndBalconyHeight));
}

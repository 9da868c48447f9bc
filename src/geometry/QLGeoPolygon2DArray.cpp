/*
 * Builds and copies polygons held in an array, keeping the points and the cached facts about them,
 * such as convexity and orientation, in step. Copies from a polygon take its cache along,
 * poly-lines start with a reset one, and a box sets it directly.
 */
#include "geometry/QLGeoPolygon2DArray.h"

#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoChain2D.h"
#include "geometry/QLGeoIntersection2D.h"
#include "geometry/QLGeoPolyLine2DList.h"
#include "geometry/QLGeoPolygon2DList.h"

using Chain = QLGeoChain2D;

QLGeoPolygon2DArray::QLGeoPolygon2DArray(const QLGeoPolygon2DArray& other) : QLGeoPolygon2DRing(other) {
    Chain::CopyCache(*this, other);
}

QLGeoPolygon2DArray::QLGeoPolygon2DArray(const QLGeoPolygon2DList& other) { Copy(other); }

QLGeoPolygon2DArray::QLGeoPolygon2DArray(const QLGeoPolyLine2DList& polyLine) : QLGeoPolygon2DRing(QLGeoPolyLine2DArray(polyLine)) {
    ResetCache();
}

QLGeoPolygon2DArray::QLGeoPolygon2DArray(const QLGeoPolyLine2DArray& polyLine) : QLGeoPolygon2DRing(polyLine) {
    ResetCache();
}

// A box from (0, 0) to (4, 2) gives (4, 0), (0, 0), (0, 2), (4, 2), which is counterclockwise on a
// screen with y down. A box that is nowhere gives no points.
QLGeoPolygon2DArray::QLGeoPolygon2DArray(const QLGeoBoundingBox2D& box) {
    if (box.IsSomewhere()) {
        const QLGeoPoint2D& low = box.GetMin();
        const QLGeoPoint2D& high = box.GetMax();
        QLGeoPolyLine2DArray::AddLast(QLGeoPoint2D(high.x, low.y));
        QLGeoPolyLine2DArray::AddLast(low);
        QLGeoPolyLine2DArray::AddLast(QLGeoPoint2D(low.x, high.y));
        QLGeoPolyLine2DArray::AddLast(high);
    }
    Chain::SetCache(*this, kConvex, kCounterClockwise, false, false);
}

// The base copy replaces only the points; without the second step the cache would still describe
// the previous polygon.
void QLGeoPolygon2DArray::Copy(const QLGeoPolygon2DList& other) {
    QLGeoPolyLine2DArray::Copy(other);
    Chain::CopyCache(*this, other);
}

void QLGeoPolygon2DArray::Copy(const QLGeoPolygon2DArray& other) {
    QLGeoPolyLine2DArray::Copy(other);
    Chain::CopyCache(*this, other);
}

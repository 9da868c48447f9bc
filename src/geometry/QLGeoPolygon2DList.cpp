/*
 * Builds and copies the linked-list form of a polygon, keeping the vertices and the cached shape
 * results in step.
 */
#include "geometry/QLGeoPolygon2DList.h"

#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoChain2D.h"
#include "geometry/QLGeoIntersection2D.h"
#include "geometry/QLGeoPolyLine2DArray.h"
#include "geometry/QLGeoPolygon2DArray.h"

using Chain = QLGeoChain2D;

QLGeoPolygon2DList::QLGeoPolygon2DList(const QLGeoPolygon2DList& other) : QLGeoPolygon2DRing(other) {
    Chain::CopyCache(*this, other);
}

QLGeoPolygon2DList::QLGeoPolygon2DList(const QLGeoPolygon2DArray& other) { Copy(other); }

// The ring starts out marked convex and on a line, which holds only without points, so the cache
// must be reset once the points are in.
QLGeoPolygon2DList::QLGeoPolygon2DList(const QLGeoPolyLine2DList& polyLine) : QLGeoPolygon2DRing(polyLine) {
    ResetCache();
}

QLGeoPolygon2DList::QLGeoPolygon2DList(const QLGeoBoundingBox2D& box) {
    if (box.IsSomewhere()) {
        const QLGeoPoint2D& low = box.GetMin();
        const QLGeoPoint2D& high = box.GetMax();
        // The base AddLast is named to skip the ring's reset after each corner. An unset box adds
        // none, but still gets the cache below.
        QLGeoPolyLine2DList::AddLast(QLGeoPoint2D(high.x, low.y));
        QLGeoPolyLine2DList::AddLast(low);
        QLGeoPolyLine2DList::AddLast(QLGeoPoint2D(low.x, high.y));
        QLGeoPolyLine2DList::AddLast(high);
    }
    Chain::SetCache(*this, kConvex, kCounterClockwise, false, false);
}

void QLGeoPolygon2DList::Copy(const QLGeoPolygon2DList& other) {
    QLGeoPolyLine2DList::Copy(other);
    Chain::CopyCache(*this, other);
}

void QLGeoPolygon2DList::Copy(const QLGeoPolygon2DArray& other) {
    QLGeoPolyLine2DList::Copy(other);
    Chain::CopyCache(*this, other);
}

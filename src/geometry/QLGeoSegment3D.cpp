/*
 * Compares 3D segments by exact coordinates, without tolerance; the same ends in reverse order
 * count as equal.
 */
#include "geometry/QLGeoSegment3D.h"

namespace {

bool Same(const QLGeoPoint3D& a, const QLGeoPoint3D& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

bool QLGeoSegment3D::operator==(const QLGeoSegment3D& other) const {
    return (Same(p1, other.p1) && Same(p2, other.p2)) || (Same(p1, other.p2) && Same(p2, other.p1));
}

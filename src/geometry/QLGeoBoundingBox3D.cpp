#include "geometry/QLGeoBoundingBox3D.h"

namespace {

// Both tests for every coordinate, so the first point of an empty box
// sets both bounds.
void Grow(float value, float& low, float& high) {
    if (value < low)
        low = value;
    if (value > high)
        high = value;
}

}  // namespace

void QLGeoBoundingBox3D::Expand(QLGeoPoint3D p) {
    Grow(p.x, minX, maxX);
    Grow(p.y, minY, maxY);
    Grow(p.z, minZ, maxZ);
}

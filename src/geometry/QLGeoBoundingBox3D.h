// An axis-aligned box in space. Empty by default: minima 1e30 and maxima
// -1e30, so the first Expand sets both bounds of every axis.
#pragma once

#include "geometry/QLGeoPoint3D.h"
#include "geometry/QLGeoVector3D.h"

class QLGeoBoundingBox3D {
public:
    QLGeoBoundingBox3D() = default;

    void SetTopLeftFront(QLGeoVector3D v) {
        minX = v.x;
        minY = v.y;
        minZ = v.z;
    }
    void SetBottomRightBack(QLGeoVector3D v) {
        maxX = v.x;
        maxY = v.y;
        maxZ = v.z;
    }
    void Expand(QLGeoPoint3D p);
    // Bounds included.
    bool IsInside(const QLGeoVector3D& v) const {
        return minX <= v.x && v.x <= maxX && minY <= v.y && v.y <= maxY && minZ <= v.z && v.z <= maxZ;
    }

    float minX = 1e30f;
    float maxX = -1e30f;
    float minY = 1e30f;
    float maxY = -1e30f;
    float minZ = 1e30f;
    float maxZ = -1e30f;
};

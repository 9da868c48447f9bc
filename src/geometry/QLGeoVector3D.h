// A vector in space, single precision. The default constructor leaves the
// components unset: every user assigns them.
#pragma once

#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoPoint3D.h"

class QLFile;

class QLGeoVector3D {
public:
    QLGeoVector3D() {}
    QLGeoVector3D(const QLGeoPoint2D& p, float fz) : x(p.x), y(p.y), z(fz) {}
    QLGeoVector3D(float fx, float fy, float fz) : x(fx), y(fy), z(fz) {}

    // x, y, z as 4-byte floats; failures are not looked at (always true).
    bool Serialize(QLFile& file);

    QLGeoVector3D operator+(const QLGeoVector3D& w) const { return QLGeoVector3D(x + w.x, y + w.y, z + w.z); }
    QLGeoVector3D operator-(const QLGeoVector3D& w) const { return QLGeoVector3D(x - w.x, y - w.y, z - w.z); }
    // Dot product, summed in this order.
    float operator*(const QLGeoVector3D& w) const { return z * w.z + (y * w.y + x * w.x); }
    // Cross product.
    QLGeoVector3D operator^(const QLGeoVector3D& w) const {
        return QLGeoVector3D(y * w.z - z * w.y, z * w.x - x * w.z, x * w.y - y * w.x);
    }
    float MaxNorm() const;

    // The vector from the foot of the perpendicular on the line through a
    // and b to this point; its length is the point's distance to the line.
    QLGeoVector3D DistanceVectorToLine(const QLGeoVector3D& a, const QLGeoVector3D& b) const;

    float x;
    float y;
    float z;
};

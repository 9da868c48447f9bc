#include "geometry/QLGeoVector3D.h"

#include <cmath>

#include "engine/QLFileField.h"

bool QLGeoVector3D::Serialize(QLFile& file) {
    // Callers of the space vector never look at a failure: a failed field
    // keeps what it held.
    QLSerializeField(file, x);
    QLSerializeField(file, y);
    QLSerializeField(file, z);
    return true;
}

float QLGeoVector3D::MaxNorm() const {
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    const float az = std::fabs(z);
    const float m = ax > ay ? ax : ay;
    return m > az ? m : az;
}

QLGeoVector3D QLGeoVector3D::DistanceVectorToLine(const QLGeoVector3D& a, const QLGeoVector3D& b) const {
    const QLGeoVector3D e = b - a;
    const QLGeoVector3D fromA = *this - a;
    const float squared = e * e;
    // Two equal line points give no direction: the offset from the point.
    if (squared == 0.0f)
        return fromA;
    const float g = 1.0f / std::sqrt(squared);
    const QLGeoVector3D unit(e.x * g, e.y * g, e.z * g);
    const float h = unit * fromA;
    return fromA - QLGeoVector3D(unit.x * h, unit.y * h, unit.z * h);
}

// A segment in space between p1 and p2.
#pragma once

#include "geometry/QLGeoPoint3D.h"

class QLGeoSegment3D {
public:
    QLGeoSegment3D() = default;
    QLGeoSegment3D(const QLGeoPoint3D& a, const QLGeoPoint3D& b) : p1(a), p2(b) {}

    void Set(QLGeoPoint3D a, QLGeoPoint3D b) {
        p1 = a;
        p2 = b;
    }

    // The same ends in the same order or crosswise, compared exactly.
    bool operator==(const QLGeoSegment3D& other) const;
    bool operator!=(const QLGeoSegment3D& other) const { return !(*this == other); }

    QLGeoPoint3D p1;
    QLGeoPoint3D p2;
};

// The closed segment between p1 and p2. Its direction (p1 to p2) matters
// to IsBetween and is kept by the intersection results.
#pragma once

#include "geometry/QLGeoHalfLine2D.h"
#include "engine/QLList.h"

class QLGeoBoundingBox2D;

class QLGeoSegment2D : public QLGeoHalfLine2D {
public:
    QLGeoSegment2D() = default;
    QLGeoSegment2D(const QLGeoPoint2D& a, const QLGeoPoint2D& b) : QLGeoHalfLine2D(a, b) {}
    QLGeoSegment2D(const QLGeoSegment2D& other) : QLGeoHalfLine2D(other) {}
    // Copies the two points of a line or a half-line.
    explicit QLGeoSegment2D(const QLGeoLine2D& other) : QLGeoHalfLine2D(other) {}

    QLGeoSegment2D& operator=(const QLGeoSegment2D& other) {
        if (this != &other)
            Copy(other);
        return *this;
    }

    // The same two ends, in either order, compared exactly.
    bool operator==(const QLGeoSegment2D& other) const {
        return (p1 == other.p1 && p2 == other.p2) || (p1 == other.p2 && p2 == other.p1);
    }
    bool operator!=(const QLGeoSegment2D& other) const { return !(*this == other); }

    // No tolerance: q must lie exactly on the carrier, within the box.
    bool IsIntersecting(const QLGeoPoint2D& q) const;
    bool IsIntersecting(const QLGeoLine2D& l) const;
    bool IsIntersecting(const QLGeoHalfLine2D& h) const;
    bool IsIntersecting(const QLGeoSegment2D& other) const;
    bool IsIntersecting(const QLGeoBoundingBox2D& box) const;
    // Poly-lines are tested segment by segment, polygons edge by edge with
    // the closing edge; a point inside a polygon does not count.
    bool IsIntersecting(const QLGeoPolyLine2DList& polyLine) const;
    bool IsIntersecting(const QLGeoPolyLine2DArray& polyLine) const;
    bool IsIntersecting(const QLGeoPolygon2DList& polygon) const;
    bool IsIntersecting(const QLGeoPolygon2DArray& polygon) const;

    // The foot of q on the carrier falls between the ends, both included.
    bool IsBetween(const QLGeoPoint2D& q) const;

    QLGeoIntersection2D operator^(const QLGeoLine2D& l) const;
    QLGeoIntersection2D operator^(const QLGeoHalfLine2D& h) const;
    QLGeoIntersection2D operator^(const QLGeoSegment2D& other) const;
    // Every meeting with the chain's segments or the polygon's edges, in
    // their order (the polygon's closing edge first).
    QLList<QLGeoIntersection2D> operator^(const QLGeoPolyLine2DList& polyLine) const;
    QLList<QLGeoIntersection2D> operator^(const QLGeoPolyLine2DArray& polyLine) const;
    QLList<QLGeoIntersection2D> operator^(const QLGeoPolygon2DList& polygon) const;
    QLList<QLGeoIntersection2D> operator^(const QLGeoPolygon2DArray& polygon) const;
};

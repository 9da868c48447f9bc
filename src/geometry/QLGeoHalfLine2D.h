// A ray from its origin p1 through p2 and beyond.
#pragma once

#include "geometry/QLGeoLine2D.h"
#include "engine/QLList.h"

class QLGeoHalfLine2D : public QLGeoLine2D {
public:
    QLGeoHalfLine2D() = default;
    QLGeoHalfLine2D(const QLGeoPoint2D& origin, const QLGeoPoint2D& through) : QLGeoLine2D(origin, through) {}
    QLGeoHalfLine2D(const QLGeoHalfLine2D& other) : QLGeoLine2D(other) {}
    // Copies the two points of a line or a segment.
    explicit QLGeoHalfLine2D(const QLGeoLine2D& other) : QLGeoLine2D(other) {}

    QLGeoHalfLine2D& operator=(const QLGeoHalfLine2D& other) {
        if (this != &other)
            Copy(other);
        return *this;
    }

    // Same origin and parallel directions; opposite rays count as equal.
    bool operator==(const QLGeoHalfLine2D& other) const;
    bool operator!=(const QLGeoHalfLine2D& other) const { return !(*this == other); }
    QLGeoHalfLine2D operator-() const { return QLGeoHalfLine2D(p1, p1 + (p1 - p2)); }

    bool IsIntersecting(const QLGeoLine2D& l) const;
    bool IsIntersecting(const QLGeoHalfLine2D& other) const;
    bool IsIntersecting(const QLGeoSegment2D& s) const;
    // Poly-lines are tested segment by segment, polygons edge by edge with
    // the closing edge; a point inside a polygon does not count.
    bool IsIntersecting(const QLGeoPolyLine2DList& polyLine) const;
    bool IsIntersecting(const QLGeoPolyLine2DArray& polyLine) const;
    bool IsIntersecting(const QLGeoPolygon2DList& polygon) const;
    bool IsIntersecting(const QLGeoPolygon2DArray& polygon) const;

    QLGeoIntersection2D operator^(const QLGeoLine2D& l) const;
    QLGeoIntersection2D operator^(const QLGeoHalfLine2D& other) const;
    QLGeoIntersection2D operator^(const QLGeoSegment2D& s) const;
    // Every meeting with the chain's segments or the polygon's edges, in
    // their order (the polygon's closing edge first).
    QLList<QLGeoIntersection2D> operator^(const QLGeoPolyLine2DList& polyLine) const;
    QLList<QLGeoIntersection2D> operator^(const QLGeoPolyLine2DArray& polyLine) const;
    QLList<QLGeoIntersection2D> operator^(const QLGeoPolygon2DList& polygon) const;
    QLList<QLGeoIntersection2D> operator^(const QLGeoPolygon2DArray& polygon) const;
};

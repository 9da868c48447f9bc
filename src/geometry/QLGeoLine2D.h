// The infinite line through two points. Also the storage and the shared
// intersection arithmetic of the half-line and the segment, which derive
// from it.
#pragma once

#include "geometry/QLGeoPoint2D.h"
#include "engine/QLList.h"
#include "geometry/QLGeoVector2D.h"

class QLGeoHalfLine2D;
class QLGeoSegment2D;
class QLGeoIntersection2D;
class QLGeoPolyLine2DArray;
class QLGeoPolyLine2DList;
class QLGeoPolygon2DArray;
class QLGeoPolygon2DList;

class QLGeoLine2D {
public:
    QLGeoLine2D() = default;
    QLGeoLine2D(const QLGeoPoint2D& a, const QLGeoPoint2D& b) : p1(a), p2(b) {}
    QLGeoLine2D(const QLGeoPoint2D& p, const QLGeoVector2D& v) : p1(p), p2(p + v) {}
    // Also copies the two points of a half-line or a segment.
    QLGeoLine2D(const QLGeoLine2D& other) : p1(other.p1), p2(other.p2) {}
    ~QLGeoLine2D() { Destroy(); }

    QLGeoLine2D& operator=(const QLGeoLine2D& other) {
        if (this != &other)
            Copy(other);
        return *this;
    }
    QLGeoLine2D& Copy(const QLGeoLine2D& other) {
        p1 = other.p1;
        p2 = other.p2;
        return *this;
    }
    void Destroy() {}
    void SetVector(const QLGeoVector2D& v) { p2 = p1 + v; }

    // Vertical when p2.x - p1.x is exactly 0 in single precision; a shape of
    // two equal points is vertical too.
    bool IsVertical() const { return p2.x - p1.x == 0.0f; }

    float EvalX(float y) const;
    float EvalY(float x) const;

    // The same infinite line, however its points are placed on it.
    bool operator==(const QLGeoLine2D& other) const;
    bool operator!=(const QLGeoLine2D& other) const { return !(*this == other); }

    bool IsIntersecting(const QLGeoLine2D& other) const;
    bool IsIntersecting(const QLGeoHalfLine2D& h) const;
    bool IsIntersecting(const QLGeoSegment2D& s) const;
    // Poly-lines are tested segment by segment, polygons edge by edge with
    // the closing edge; a point inside a polygon does not count.
    bool IsIntersecting(const QLGeoPolyLine2DList& polyLine) const;
    bool IsIntersecting(const QLGeoPolyLine2DArray& polyLine) const;
    bool IsIntersecting(const QLGeoPolygon2DList& polygon) const;
    bool IsIntersecting(const QLGeoPolygon2DArray& polygon) const;

    QLGeoIntersection2D operator^(const QLGeoLine2D& other) const;
    QLGeoIntersection2D operator^(const QLGeoHalfLine2D& h) const;
    QLGeoIntersection2D operator^(const QLGeoSegment2D& s) const;
    // Every meeting with the chain's segments or the polygon's edges, in
    // their order (the polygon's closing edge first).
    QLList<QLGeoIntersection2D> operator^(const QLGeoPolyLine2DList& polyLine) const;
    QLList<QLGeoIntersection2D> operator^(const QLGeoPolyLine2DArray& polyLine) const;
    QLList<QLGeoIntersection2D> operator^(const QLGeoPolygon2DList& polygon) const;
    QLList<QLGeoIntersection2D> operator^(const QLGeoPolygon2DArray& polygon) const;

    QLGeoPoint2D p1;
    QLGeoPoint2D p2;

protected:
    // Where two straight shapes meet, the receiver r being the one of the
    // lower kind (the intersection kinds: 2 line, 3 half-line, 4 segment).
    static QLGeoIntersection2D Intersect(const QLGeoLine2D& r, int rKind, const QLGeoLine2D& a, int aKind);
};

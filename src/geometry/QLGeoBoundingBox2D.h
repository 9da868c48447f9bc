// The engine's axis-aligned rectangle with an explicit empty state, and
// the quick-reject stage of every geometric query. Corners are stored as
// given and never sorted; an empty box takes part in no test. Comparisons
// are exact, touching counts as meeting.
#pragma once

#include <cstdint>

#include "geometry/QLGeoHalfLine2D.h"
#include "engine/QLList.h"
#include "geometry/QLGeoLine2D.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoSegment2D.h"
#include "geometry/QLGeoVector2D.h"

class QLFile;
class QLGeoIntersection2D;
class QLGeoPolyLine2DArray;
class QLGeoPolyLine2DList;
class QLGeoPolygon2DArray;
class QLGeoPolygon2DList;

class QLGeoBoundingBox2D {
public:
    QLGeoBoundingBox2D() = default;
    QLGeoBoundingBox2D(float x, float y) : mMin(x, y), mMax(x, y), mubSomewhere(1) {}
    QLGeoBoundingBox2D(float minX, float minY, float maxX, float maxY)
        : mMin(minX, minY), mMax(maxX, maxY), mubSomewhere(1) {}
    explicit QLGeoBoundingBox2D(const QLGeoPoint2D& p) : mMin(p), mMax(p), mubSomewhere(1) {}
    // Min corner a and max corner b exactly as passed.
    QLGeoBoundingBox2D(const QLGeoPoint2D& a, const QLGeoPoint2D& b) : mMin(a), mMax(b), mubSomewhere(1) {}
    // Spanned by p and p + (w, h); w and h may be negative.
    QLGeoBoundingBox2D(const QLGeoPoint2D& p, float w, float h);
    explicit QLGeoBoundingBox2D(const QLGeoSegment2D& s);
    // Grown by every point; no points give an empty box.
    explicit QLGeoBoundingBox2D(const QLGeoPolyLine2DList& polyLine);
    explicit QLGeoBoundingBox2D(const QLGeoPolyLine2DArray& polyLine);
    // An empty source copies only its flag.
    QLGeoBoundingBox2D(const QLGeoBoundingBox2D& other) { Copy(other); }
    ~QLGeoBoundingBox2D() { Destroy(); }

    QLGeoBoundingBox2D& operator=(const QLGeoBoundingBox2D& other) {
        if (this != &other)
            Copy(other);
        return *this;
    }
    QLGeoBoundingBox2D& Copy(const QLGeoBoundingBox2D& other) {
        mubSomewhere = other.mubSomewhere;
        if (other.mubSomewhere) {
            mMin = other.mMin;
            mMax = other.mMax;
        }
        return *this;
    }
    void Destroy() {}
    // Clears the flag; the corners stay.
    void Reset() { mubSomewhere = 0; }
    // Sets the box either way; false when b is not at or beyond a.
    bool Set(const QLGeoPoint2D& a, const QLGeoPoint2D& b);

    bool IsSomewhere() const { return mubSomewhere != 0; }
    bool IsOK() const { return !mubSomewhere || (mMax.x >= mMin.x && mMax.y >= mMin.y); }
    QLGeoPoint2D GetCenter() const { return (mMin + QLGeoVector2D(mMax)) / 2.0f; }
    const QLGeoPoint2D& GetMin() const { return mMin; }
    const QLGeoPoint2D& GetMax() const { return mMax; }

    QLGeoBoundingBox2D& Expand(const QLGeoPoint2D& p);
    QLGeoBoundingBox2D& Expand(const QLGeoSegment2D& s);
    QLGeoBoundingBox2D& Expand(const QLGeoBoundingBox2D& o);
    QLGeoBoundingBox2D& Expand(const QLGeoPolyLine2DList& polyLine);
    QLGeoBoundingBox2D& Expand(const QLGeoPolyLine2DArray& polyLine);

    QLGeoBoundingBox2D operator+(const QLGeoVector2D& v) const;
    QLGeoBoundingBox2D operator-(const QLGeoVector2D& v) const;
    QLGeoBoundingBox2D& operator+=(const QLGeoVector2D& v);
    QLGeoBoundingBox2D& operator-=(const QLGeoVector2D& v);
    QLGeoBoundingBox2D& operator*=(float f);

    // min.x, min.y, max.x, max.y as 4-byte floats; the flag is not stored.
    bool Serialize(QLFile& file);

    bool IsInside_p(const QLGeoPoint2D& p) const {
        return mubSomewhere && mMin.x <= p.x && p.x <= mMax.x && mMin.y <= p.y && p.y <= mMax.y;
    }
    bool IsIntersecting(const QLGeoPoint2D& p) const { return IsInside_p(p); }
    // Half-open: the max edges are outside (pixel and cell rectangles).
    bool IsBoxed(const QLGeoPoint2D& p) const {
        return mubSomewhere && mMin.x <= p.x && p.x < mMax.x && mMin.y <= p.y && p.y < mMax.y;
    }
    bool IsOnBoundary(const QLGeoPoint2D& p) const;
    bool IsInside_s(const QLGeoSegment2D& s) const { return IsInside_p(s.p1) && IsInside_p(s.p2); }
    bool IsInside_b(const QLGeoBoundingBox2D& o) const {
        return mubSomewhere && o.mubSomewhere && IsInside_p(o.mMin) && IsInside_p(o.mMax);
    }
    // A poly-line without points is inside any box, even an empty one.
    bool IsInside(const QLGeoPolyLine2DList& polyLine) const;
    bool IsInside(const QLGeoPolyLine2DArray& polyLine) const;

    // True when the shape certainly misses the box; false decides nothing.
    bool IsTriviallyRejected(const QLGeoSegment2D& s) const;
    bool IsTriviallyRejected(const QLGeoHalfLine2D& h) const;
    bool IsTriviallyRejected(const QLGeoLine2D& l) const;
    bool IsTriviallyRejected(const QLGeoBoundingBox2D& o) const;
    bool IsTriviallyRejected(const QLGeoPolyLine2DList& polyLine) const;
    bool IsTriviallyRejected(const QLGeoPolyLine2DArray& polyLine) const;
    bool IsTriviallyRejected(const QLGeoPolygon2DList& polygon) const;
    bool IsTriviallyRejected(const QLGeoPolygon2DArray& polygon) const;

    bool IsIntersecting(const QLGeoSegment2D& s) const;
    bool IsIntersecting(const QLGeoLine2D& l) const;
    bool IsIntersecting(const QLGeoHalfLine2D& h) const;
    bool IsIntersecting(const QLGeoBoundingBox2D& o) const { return !IsTriviallyRejected(o); }
    bool IsIntersecting(const QLGeoPolyLine2DList& polyLine) const;
    bool IsIntersecting(const QLGeoPolyLine2DArray& polyLine) const;
    // The outline meets the box, or the box lies within the polygon.
    bool IsIntersecting(const QLGeoPolygon2DList& polygon) const;
    bool IsIntersecting(const QLGeoPolygon2DArray& polygon) const;

    // Ascending indices of the segments (edges, closing edge n - 1 last)
    // that meet the box.
    QLList<unsigned int> IntersectionIndexList(const QLGeoPolyLine2DList& polyLine) const;
    QLList<unsigned int> IntersectionIndexList(const QLGeoPolyLine2DArray& polyLine) const;
    QLList<unsigned int> IntersectionIndexList(const QLGeoPolygon2DList& polygon) const;
    QLList<unsigned int> IntersectionIndexList(const QLGeoPolygon2DArray& polygon) const;

    // The overlap; empty when either box is empty or they are apart.
    QLGeoBoundingBox2D Clip(const QLGeoBoundingBox2D& o) const;
    // The part inside the closed box as a segment in the shape's own
    // direction (a touch gives a zero-length one), or none.
    QLGeoIntersection2D Clip(const QLGeoLine2D& l) const;
    QLGeoIntersection2D Clip(const QLGeoHalfLine2D& h) const;
    QLGeoIntersection2D Clip(const QLGeoSegment2D& s) const;
    QLGeoIntersection2D MyClip(const QLGeoLine2D& l, double tMin, double tMax) const;
    // The fragments inside the box, in order. The caller owns the new list
    // and every poly-line in it.
    QLList<QLGeoPolyLine2DList*>* Clip(const QLGeoPolyLine2DList& polyLine) const;
    QLList<QLGeoPolyLine2DList*>* Clip(const QLGeoPolyLine2DArray& polyLine) const;
    // out receives the part of the polygon inside the box, or stays empty.
    // in is read before out is emptied, so a polygon may be clipped into
    // itself.
    void ClipAttached(const QLGeoPolygon2DList& in, QLGeoPolygon2DList& out) const;
    void ClipAttached(const QLGeoPolygon2DArray& in, QLGeoPolygon2DList& out) const;

private:
    friend class QLGeoChain2D;
    void MyIntersectionIndexList(const QLGeoPolyLine2DList& polyLine, QLList<unsigned int>& indices) const;
    void MyIntersectionIndexList(const QLGeoPolyLine2DArray& polyLine, QLList<unsigned int>& indices) const;
    bool SegmentRejected(const QLGeoPoint2D& a, const QLGeoPoint2D& b) const;
    // The corners' sides of the line through p and q: true when a corner
    // lies on it or two lie on opposite sides.
    bool LineMeets(const QLGeoPoint2D& p, const QLGeoPoint2D& q) const;

    QLGeoPoint2D mMin;
    QLGeoPoint2D mMax;
    uint8_t mubSomewhere = 0;
};

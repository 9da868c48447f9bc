// An open chain of points in the engine's linked list: segment i joins
// point i to point i + 1 and there is no closing segment. Indexed access
// walks from the nearest known position, so visiting by increasing index
// costs one step per point. The array twin is QLGeoPolyLine2DArray.
#pragma once

#include "engine/QLArray.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoSegment2D.h"
#include "engine/QLList.h"

class QLGeoBoundingBox2D;
class QLGeoHalfLine2D;
class QLGeoIntersection2D;
class QLGeoLine2D;
class QLGeoPolyLine2DArray;
class QLGeoPolygon2DArray;
class QLGeoPolygon2DList;

class QLGeoPolyLine2DList {
public:
    QLGeoPolyLine2DList() = default;
    explicit QLGeoPolyLine2DList(const QLGeoPoint2D& p) { mlistPoints.InsertLast(p); }
    QLGeoPolyLine2DList(const QLGeoPolyLine2DList& other) : mlistPoints(other.mlistPoints) {}
    explicit QLGeoPolyLine2DList(const QLGeoPolyLine2DArray& other);
    ~QLGeoPolyLine2DList() { Destroy(); }

    QLGeoPolyLine2DList& operator=(const QLGeoPolyLine2DList& other) {
        if (this != &other)
            Copy(other);
        return *this;
    }
    void Copy(const QLGeoPolyLine2DList& other);
    void Copy(const QLGeoPolyLine2DArray& other);
    void Destroy() {}

    unsigned Size() const { return static_cast<unsigned>(mlistPoints.Count()); }
    unsigned GetType() const { return 1; }
    // Indices must be in range: nothing checks them.
    QLGeoPoint2D& Get(unsigned i) { return mlistPoints[static_cast<int>(i)]; }
    const QLGeoPoint2D& Get(unsigned i) const { return mlistPoints[static_cast<int>(i)]; }
    void Set(const QLGeoPoint2D& p, unsigned i) { Get(i) = p; }
    // From point i to point i + 1; i below Size() - 1.
    QLGeoSegment2D GetSegment(unsigned i) const { return QLGeoSegment2D(Get(i), Get(i + 1)); }
    const QLList<QLGeoPoint2D>& GetPoints() const { return mlistPoints; }

    void AddLast(const QLGeoPoint2D& p) { mlistPoints.InsertLast(p); }
    void AddFirst(const QLGeoPoint2D& p) { mlistPoints.InsertFirst(p); }
    // Before index i; i = Size() appends.
    void Add(const QLGeoPoint2D& p, unsigned i) { mlistPoints.Insert(p, static_cast<int>(i)); }
    void AddLast(const QLList<QLGeoPoint2D>& c) { mlistPoints.Insert(c, mlistPoints.Count()); }
    void AddLast(const QLArray<QLGeoPoint2D>& c);
    // The first point of c lands at index i.
    void Add(const QLList<QLGeoPoint2D>& c, unsigned i) { mlistPoints.Insert(c, static_cast<int>(i)); }
    void Add(const QLArray<QLGeoPoint2D>& c, unsigned i);
    // Each point goes in front in turn: c0, c1, c2 before x gives c2, c1, c0, x.
    void AddFirst(const QLList<QLGeoPoint2D>& c);
    void AddFirst(const QLArray<QLGeoPoint2D>& c);
    void Delete() { mlistPoints.Destroy(); }
    void DeleteFirst() { mlistPoints.DeleteFirst(); }
    void DeleteLast() { mlistPoints.Delete(mlistPoints.Count() - 1); }
    void Delete(unsigned i) { mlistPoints.Delete(static_cast<int>(i)); }
    // from to to, both included; from = to + 1 removes nothing.
    void Delete(unsigned from, unsigned to) { mlistPoints.Delete(static_cast<int>(from), static_cast<int>(to)); }

    QLGeoPolyLine2DList& operator+=(const QLGeoVector2D& v);

    bool IsIntersecting(const QLGeoLine2D& l) const;
    bool IsIntersecting(const QLGeoHalfLine2D& h) const;
    bool IsIntersecting(const QLGeoSegment2D& s) const;
    bool IsIntersecting(const QLGeoBoundingBox2D& b) const;
    bool IsIntersecting(const QLGeoPolygon2DList& polygon) const;
    bool IsIntersecting(const QLGeoPolygon2DArray& polygon) const;
    bool IsIntersecting(const QLGeoPolyLine2DList& other) const;

    // The shape's own list with this poly-line, first and second index
    // exchanged, so the first index is this poly-line's segment.
    QLList<QLGeoIntersection2D> operator^(const QLGeoLine2D& l) const;
    QLList<QLGeoIntersection2D> operator^(const QLGeoHalfLine2D& h) const;
    QLList<QLGeoIntersection2D> operator^(const QLGeoSegment2D& s) const;
    // Every meeting of a segment of this with a segment of other, ordered
    // by this one's segment index, then other's.
    QLList<QLGeoIntersection2D> operator^(const QLGeoPolyLine2DList& other) const;
    QLList<QLGeoIntersection2D> operator^(const QLGeoPolyLine2DArray& other) const;

protected:
    QLList<QLGeoPoint2D> mlistPoints;
};

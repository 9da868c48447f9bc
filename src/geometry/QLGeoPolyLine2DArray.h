// An open chain of points in the engine's contiguous array, with direct
// indexed access. The same operations as QLGeoPolyLine2DList.
#pragma once

#include "engine/QLArray.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoSegment2D.h"
#include "engine/QLList.h"

class QLGeoBoundingBox2D;
class QLGeoHalfLine2D;
class QLGeoIntersection2D;
class QLGeoLine2D;
class QLGeoPolyLine2DList;
class QLGeoPolygon2DArray;
class QLGeoPolygon2DList;

class QLGeoPolyLine2DArray {
public:
    QLGeoPolyLine2DArray() = default;
    explicit QLGeoPolyLine2DArray(const QLGeoPoint2D& p) { marrayPoints.InsertLast(p); }
    QLGeoPolyLine2DArray(const QLGeoPolyLine2DArray& other) : marrayPoints(other.marrayPoints) {}
    explicit QLGeoPolyLine2DArray(const QLGeoPolyLine2DList& other);
    ~QLGeoPolyLine2DArray() { Destroy(); }

    QLGeoPolyLine2DArray& operator=(const QLGeoPolyLine2DArray& other) {
        if (this != &other)
            Copy(other);
        return *this;
    }
    void Copy(const QLGeoPolyLine2DList& other);
    void Copy(const QLGeoPolyLine2DArray& other);
    void Destroy() {}

    unsigned Size() const { return static_cast<unsigned>(marrayPoints.Count()); }
    unsigned GetType() const { return 2; }
    // Indices must be in range: nothing checks them.
    QLGeoPoint2D& Get(unsigned i) { return marrayPoints[static_cast<int>(i)]; }
    const QLGeoPoint2D& Get(unsigned i) const { return marrayPoints[static_cast<int>(i)]; }
    void Set(const QLGeoPoint2D& p, unsigned i) {
        marrayPoints[static_cast<int>(i)] = p;
        marrayPoints.SetChanged(true);
    }
    // From point i to point i + 1; i below Size() - 1.
    QLGeoSegment2D GetSegment(unsigned i) const { return QLGeoSegment2D(Get(i), Get(i + 1)); }
    const QLArray<QLGeoPoint2D>& GetPoints() const { return marrayPoints; }

    void AddLast(const QLGeoPoint2D& p) { marrayPoints.InsertLast(p); }
    void AddFirst(const QLGeoPoint2D& p) { Add(p, 0); }
    // Before index i; i = Size() appends.
    void Add(const QLGeoPoint2D& p, unsigned i);
    void AddLast(const QLList<QLGeoPoint2D>& c) { Add(c, Size()); }
    void AddLast(const QLArray<QLGeoPoint2D>& c) { marrayPoints.Insert(c, marrayPoints.Count()); }
    // The first point of c lands at index i.
    void Add(const QLList<QLGeoPoint2D>& c, unsigned i);
    void Add(const QLArray<QLGeoPoint2D>& c, unsigned i) { marrayPoints.Insert(c, static_cast<int>(i)); }
    // Each point goes in front in turn: c0, c1, c2 before x gives c2, c1, c0, x.
    void AddFirst(const QLList<QLGeoPoint2D>& c);
    void AddFirst(const QLArray<QLGeoPoint2D>& c);
    void Delete() { marrayPoints.Destroy(); }
    void DeleteFirst() { marrayPoints.Delete(0); }
    void DeleteLast() { marrayPoints.Delete(marrayPoints.Count() - 1); }
    void Delete(unsigned i) { marrayPoints.Delete(static_cast<int>(i)); }
    // from to to, both included; from = to + 1 removes nothing.
    void Delete(unsigned from, unsigned to);

    QLGeoPolyLine2DArray& operator+=(const QLGeoVector2D& v);

    bool IsIntersecting(const QLGeoLine2D& l) const;
    bool IsIntersecting(const QLGeoHalfLine2D& h) const;
    bool IsIntersecting(const QLGeoSegment2D& s) const;
    bool IsIntersecting(const QLGeoBoundingBox2D& b) const;
    bool IsIntersecting(const QLGeoPolygon2DList& polygon) const;
    bool IsIntersecting(const QLGeoPolygon2DArray& polygon) const;
    bool IsIntersecting(const QLGeoPolyLine2DArray& other) const;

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
    QLArray<QLGeoPoint2D> marrayPoints;
};

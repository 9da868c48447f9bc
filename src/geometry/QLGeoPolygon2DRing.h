// What the two forms of a polygon share, whichever storage holds the ring
// of vertices (the closing edge runs from the last vertex back to vertex
// 0): the cached species (validity, convexity) and orientation (turning
// sense) with an up-to-date flag each, the edits that reset both to "not
// computed" (so a stale "convex" never short-cuts the point test of an
// edited outline), and the queries and clips, which QLGeoChain2D carries
// out on either storage. Built once for each form in the source file.
#pragma once

#include <cstdint>

#include "engine/QLArray.h"
#include "engine/QLList.h"
#include "engine/QLListAutoDelete.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoSegment2D.h"
#include "geometry/QLGeoVector2D.h"

class QLGeoBoundingBox2D;
class QLGeoChain2D;
class QLGeoHalfLine2D;
class QLGeoIntersection2D;
class QLGeoLine2D;
class QLGeoPolyLine2DList;
class QLGeoPolyLine2DArray;
class QLGeoPolygon2DList;
class QLGeoPolygon2DArray;

template <class PolyLine, class Polygon>
class QLGeoPolygon2DRing : public PolyLine {
public:
    // Species values.
    static constexpr int16_t kNotComputed = 0;
    static constexpr int16_t kInvalid = 1;
    static constexpr int16_t kValid = 2;
    static constexpr int16_t kConvex = 3;
    static constexpr int16_t kConcave = 4;
    // Orientation values, as seen on the screen (y down).
    static constexpr int16_t kUndetermined = 0;
    static constexpr int16_t kClockwise = 5;
    static constexpr int16_t kCounterClockwise = 6;
    static constexpr int16_t kOnALine = 7;


    // Read-only: writing a vertex goes through Set, which resets the cache.
    const QLGeoPoint2D& Get(unsigned i) const { return PolyLine::Get(i); }
    // i = Size() - 1 gives the closing edge.
    QLGeoSegment2D GetSegment(unsigned i) const { return QLGeoSegment2D(Get(i), Get(i + 1 == this->Size() ? 0 : i + 1)); }

    void AddLast(const QLGeoPoint2D& p);
    void AddFirst(const QLGeoPoint2D& p);
    void Add(const QLGeoPoint2D& p, unsigned i);
    void AddLast(const QLList<QLGeoPoint2D>& c);
    void AddLast(const QLArray<QLGeoPoint2D>& c);
    void Add(const QLList<QLGeoPoint2D>& c, unsigned i);
    void Add(const QLArray<QLGeoPoint2D>& c, unsigned i);
    void AddFirst(const QLList<QLGeoPoint2D>& c);
    void AddFirst(const QLArray<QLGeoPoint2D>& c);
    void Set(const QLGeoPoint2D& p, unsigned i);
    void Delete();
    void DeleteFirst();
    void DeleteLast();
    void Delete(unsigned i);
    void Delete(unsigned from, unsigned to);
    // A move keeps species and orientation.
    Polygon& operator+=(const QLGeoVector2D& v) {
        PolyLine::operator+=(v);
        return Self();
    }

    int GetSpeciesOfPolygon() const { return mswSpecies; }
    int GetOrientationOfPolygon() const { return mswOrientation; }
    void SetSpeciesOfPolygon(int16_t species);
    void SetOrientationOfPolygon(int16_t orientation);
    bool IsReallyValid();
    bool IsValid();
    int UpdateSpeciesOfPolygon();
    bool IsConvex();
    bool IsConcave();
    bool IsReallyConvex() { return UpdateSpeciesOfPolygon() == kConvex; }
    bool IsReallyConcave() { return UpdateSpeciesOfPolygon() == kConcave; }
    int UpdateOrientationOfPolygon();
    bool IsClockwise();
    bool IsCounterClockwise();
    bool IsOnALine();
    bool IsReallyClockwise() { return UpdateOrientationOfPolygon() == kClockwise; }
    bool IsReallyCounterClockwise() { return UpdateOrientationOfPolygon() == kCounterClockwise; }
    bool IsReallyOnALine() { return UpdateOrientationOfPolygon() == kOnALine; }
    // By the summed turning angles: the sense of the whole ring.
    bool IsClockwiseForConcavePolygons() const;

    // Inside or on the boundary.
    bool IsInside_p(const QLGeoPoint2D& p) const;
    bool IsInside_s(const QLGeoSegment2D& s) const;
    bool IsInside(const QLGeoPolyLine2DList& polyLine);
    bool IsInside(const QLGeoPolyLine2DArray& polyLine);
    bool IsInside(const QLGeoBoundingBox2D& box);
    bool IsInside(const QLGeoPolygon2DList& polygon);
    bool IsInside(const QLGeoPolygon2DArray& polygon);
    bool IsIntersecting(const QLGeoLine2D& l) const;
    bool IsIntersecting(const QLGeoHalfLine2D& h) const;
    bool IsIntersecting(const QLGeoSegment2D& s) const;
    bool IsIntersecting(const QLGeoBoundingBox2D& box) const;
    bool IsIntersecting(const QLGeoPolyLine2DList& polyLine) const;
    bool IsIntersecting(const QLGeoPolyLine2DArray& polyLine) const;
    // Boundaries only: a polygon wholly inside the other does not meet it.
    bool IsIntersecting(const QLGeoPolygon2DList& polygon) const;
    bool IsIntersecting(const QLGeoPolygon2DArray& polygon) const;
    // Distance to the boundary, y scaled by k; 1.7014117e38 when empty.
    float GetApproximativeDistanceToBoundary(const QLGeoPoint2D& p, float k) const;

    // The parts of a straight shape inside the polygon, in its direction.
    QLList<QLGeoSegment2D> Clip(const QLGeoLine2D& l) const;
    QLList<QLGeoSegment2D> Clip(const QLGeoHalfLine2D& h) const;
    QLList<QLGeoSegment2D> Clip(const QLGeoSegment2D& s) const;
    QLList<QLGeoSegment2D> ClipSegmentOrWhatever(const QLGeoLine2D& l, bool boundedFirst, bool boundedSecond) const;
    QLList<QLGeoIntersection2D> ConvertToIntersectionList(const QLList<QLGeoSegment2D>& segments) const;
    QLList<QLGeoIntersection2D> operator^(const QLGeoLine2D& l) const;
    QLList<QLGeoIntersection2D> operator^(const QLGeoHalfLine2D& h) const;
    QLList<QLGeoIntersection2D> operator^(const QLGeoSegment2D& s) const;
    // The fragments of a poly-line inside the polygon, owned by the list
    // given; indices receives the source segment of every point added after
    // the first of a fragment.
    void MyClip(const QLGeoPolyLine2DList& polyLine, QLList<unsigned int>& indices,
                QLListAutoDelete<QLGeoPolyLine2DList*>& fragments) const;
    void Clip(const QLGeoPolyLine2DList& polyLine, QLListAutoDelete<QLGeoPolyLine2DList*>& fragments) const;
    void Clip(const QLGeoPolyLine2DArray& polyLine, QLListAutoDelete<QLGeoPolyLine2DList*>& fragments) const;
    QLList<QLGeoIntersection2D> ConvertToIntersectionList(const QLListAutoDelete<QLGeoPolyLine2DList*>& fragments,
                                                          const QLList<unsigned int>& indices) const;
    QLList<QLGeoIntersection2D> operator^(const QLGeoPolyLine2DList& polyLine) const;
    QLList<QLGeoIntersection2D> operator^(const QLGeoPolyLine2DArray& polyLine) const;
    // No polygon-with-polygon crossing list exists; ClipAttached is the
    // polygon operation. Deleted so a polygon is never taken as a poly-line.
    QLList<QLGeoIntersection2D> operator^(const QLGeoPolygon2DList&) const = delete;
    QLList<QLGeoIntersection2D> operator^(const QLGeoPolygon2DArray&) const = delete;
    // output = the part of input where normal . (X - point) >= 0.
    void ClipPolygonAgainstHalfplane(const QLGeoPolygon2DList& input, const QLGeoVector2D& normal,
                                     const QLGeoPoint2D& point, QLGeoPolygon2DList& output) const;
    // output = this polygon and the subject in common, when one is convex.
    void ClipAttached(const QLGeoPolygon2DList& subject, QLGeoPolygon2DList& output);
    void ClipAttached(const QLGeoPolygon2DArray& subject, QLGeoPolygon2DList& output);
    void ClipAttached(const QLGeoBoundingBox2D& box, QLGeoPolygon2DList& output);

protected:
    friend class QLGeoChain2D;
    QLGeoPolygon2DRing() = default;
    QLGeoPolygon2DRing(const QLGeoPolygon2DRing&) = default;
    explicit QLGeoPolygon2DRing(const PolyLine& polyLine) : PolyLine(polyLine) {}
    // The chain's algorithms take the form itself.
    Polygon& Self() { return static_cast<Polygon&>(*this); }
    const Polygon& Self() const { return static_cast<const Polygon&>(*this); }
    void ResetCache();

    int16_t mswSpecies = kConvex;
    int16_t mswOrientation = kOnALine;
    uint8_t mbSpeciesUpToDate = 1;
    uint8_t mbOrientationUpToDate = 1;
};

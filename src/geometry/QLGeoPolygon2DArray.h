// A closed ring of vertices in the engine's contiguous array (the closing
// edge runs from the last vertex back to vertex 0): the form the level
// keeps for sectors and obstacles. Behaves as QLGeoPolygon2DList, the
// working form, which every clip and conversion here produces.
//
// On top of the ring a polygon caches its species (validity, convexity)
// and orientation (turning sense) with an up-to-date flag each. Every edit
// resets both to "not computed", so a stale "convex" can never short-cut
// the point test of an edited outline; they are computed again when next
// asked for.
#pragma once

#include <cstdint>

#include "geometry/QLGeoPolyLine2DArray.h"
#include "geometry/QLGeoPolygon2DList.h"
#include "engine/QLListAutoDelete.h"

class QLGeoBoundingBox2D;
class QLGeoChain2D;
class QLGeoHalfLine2D;
class QLGeoIntersection2D;
class QLGeoLine2D;
class QLGeoPolyLine2DArray;

class QLGeoPolygon2DArray : public QLGeoPolyLine2DArray {
public:
    // The species and orientation values of the list form.
    static constexpr int16_t kNotComputed = QLGeoPolygon2DList::kNotComputed;
    static constexpr int16_t kInvalid = QLGeoPolygon2DList::kInvalid;
    static constexpr int16_t kValid = QLGeoPolygon2DList::kValid;
    static constexpr int16_t kConvex = QLGeoPolygon2DList::kConvex;
    static constexpr int16_t kConcave = QLGeoPolygon2DList::kConcave;
    static constexpr int16_t kUndetermined = QLGeoPolygon2DList::kUndetermined;
    static constexpr int16_t kClockwise = QLGeoPolygon2DList::kClockwise;
    static constexpr int16_t kCounterClockwise = QLGeoPolygon2DList::kCounterClockwise;
    static constexpr int16_t kOnALine = QLGeoPolygon2DList::kOnALine;

    // No vertices: convex and on a line, both up to date.
    QLGeoPolygon2DArray() = default;
    QLGeoPolygon2DArray(const QLGeoPolygon2DArray& other);
    explicit QLGeoPolygon2DArray(const QLGeoPolygon2DList& other);
    // The poly-line's points; nothing computed.
    explicit QLGeoPolygon2DArray(const QLGeoPolyLine2DList& polyLine);
    explicit QLGeoPolygon2DArray(const QLGeoPolyLine2DArray& polyLine);
    // (max x, min y), (min x, min y), (min x, max y), (max x, max y).
    explicit QLGeoPolygon2DArray(const QLGeoBoundingBox2D& box);

    QLGeoPolygon2DArray& operator=(const QLGeoPolygon2DArray& other) {
        if (this != &other)
            Copy(other);
        return *this;
    }
    QLGeoPolygon2DArray& operator=(const QLGeoPolygon2DList& other) {
        Copy(other);
        return *this;
    }
    // Vertices and cache.
    void Copy(const QLGeoPolygon2DArray& other);
    void Copy(const QLGeoPolygon2DList& other);
    void Destroy() {}

    // Read-only: writing a vertex goes through Set, which resets the cache.
    const QLGeoPoint2D& Get(unsigned i) const { return QLGeoPolyLine2DArray::Get(i); }
    // i = Size() - 1 gives the closing edge.
    QLGeoSegment2D GetSegment(unsigned i) const { return QLGeoSegment2D(Get(i), Get(i + 1 == Size() ? 0 : i + 1)); }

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
    QLGeoPolygon2DArray& operator+=(const QLGeoVector2D& v) {
        QLGeoPolyLine2DArray::operator+=(v);
        return *this;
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
    bool IsInside(const QLGeoPolygon2DArray& polygon);
    bool IsInside(const QLGeoPolygon2DList& polygon);
    bool IsIntersecting(const QLGeoLine2D& l) const;
    bool IsIntersecting(const QLGeoHalfLine2D& h) const;
    bool IsIntersecting(const QLGeoSegment2D& s) const;
    bool IsIntersecting(const QLGeoBoundingBox2D& box) const;
    bool IsIntersecting(const QLGeoPolyLine2DList& polyLine) const;
    bool IsIntersecting(const QLGeoPolyLine2DArray& polyLine) const;
    // Boundaries only: a polygon wholly inside the other does not meet it.
    bool IsIntersecting(const QLGeoPolygon2DArray& polygon) const;
    bool IsIntersecting(const QLGeoPolygon2DList& polygon) const;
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
    QLList<QLGeoIntersection2D> operator^(const QLGeoPolygon2DArray&) const = delete;
    QLList<QLGeoIntersection2D> operator^(const QLGeoPolygon2DList&) const = delete;
    // output = the part of input where normal . (X - point) >= 0.
    void ClipPolygonAgainstHalfplane(const QLGeoPolygon2DList& input, const QLGeoVector2D& normal,
                                     const QLGeoPoint2D& point, QLGeoPolygon2DList& output) const;
    // output = this polygon and the subject in common, when one is convex.
    void ClipAttached(const QLGeoPolygon2DArray& subject, QLGeoPolygon2DList& output);
    void ClipAttached(const QLGeoPolygon2DList& subject, QLGeoPolygon2DList& output);
    void ClipAttached(const QLGeoBoundingBox2D& box, QLGeoPolygon2DList& output);

protected:
    friend class QLGeoChain2D;
    void ResetCache();

    int16_t mswSpecies = kConvex;
    int16_t mswOrientation = kOnALine;
    uint8_t mbSpeciesUpToDate = 1;
    uint8_t mbOrientationUpToDate = 1;
};

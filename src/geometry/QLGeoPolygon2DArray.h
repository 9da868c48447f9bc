// A closed ring of vertices in the engine's contiguous array (the closing
// edge runs from the last vertex back to vertex 0): the form the level
// keeps for sectors and obstacles. Behaves as QLGeoPolygon2DList, the
// working form, which every clip and conversion here produces.
// The cache, the edits and the queries are the ring's (QLGeoPolygon2DRing).
#pragma once

#include <cstdint>

#include "geometry/QLGeoPolyLine2DArray.h"
#include "geometry/QLGeoPolygon2DRing.h"
#include "geometry/QLGeoPolygon2DList.h"

class QLGeoBoundingBox2D;

class QLGeoPolygon2DArray : public QLGeoPolygon2DRing<QLGeoPolyLine2DArray, QLGeoPolygon2DArray> {
public:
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
};

extern template class QLGeoPolygon2DRing<QLGeoPolyLine2DArray, QLGeoPolygon2DArray>;

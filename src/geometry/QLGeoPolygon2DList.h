// A closed ring of vertices in the engine's linked list (the closing edge
// runs from the last vertex back to vertex 0): the working form of view
// cones, clip outputs and intersection results. The level keeps the
// array form, QLGeoPolygon2DArray, which behaves the same.
// The cache, the edits and the queries are the ring's (QLGeoPolygon2DRing).
#pragma once

#include <cstdint>

#include "geometry/QLGeoPolyLine2DList.h"
#include "geometry/QLGeoPolygon2DRing.h"

class QLGeoBoundingBox2D;
class QLGeoPolyLine2DArray;
class QLGeoPolygon2DArray;

class QLGeoPolygon2DList : public QLGeoPolygon2DRing<QLGeoPolyLine2DList, QLGeoPolygon2DList> {
public:
    // No vertices: convex and on a line, both up to date.
    QLGeoPolygon2DList() = default;
    QLGeoPolygon2DList(const QLGeoPolygon2DList& other);
    explicit QLGeoPolygon2DList(const QLGeoPolygon2DArray& other);
    // The poly-line's points; nothing computed.
    explicit QLGeoPolygon2DList(const QLGeoPolyLine2DList& polyLine);
    // (max x, min y), (min x, min y), (min x, max y), (max x, max y).
    explicit QLGeoPolygon2DList(const QLGeoBoundingBox2D& box);

    QLGeoPolygon2DList& operator=(const QLGeoPolygon2DList& other) {
        if (this != &other)
            Copy(other);
        return *this;
    }
    QLGeoPolygon2DList& operator=(const QLGeoPolygon2DArray& other) {
        Copy(other);
        return *this;
    }
    // Vertices and cache.
    void Copy(const QLGeoPolygon2DList& other);
    void Copy(const QLGeoPolygon2DArray& other);
    void Destroy() {}
};

extern template class QLGeoPolygon2DRing<QLGeoPolyLine2DList, QLGeoPolygon2DList>;

// What an intersection of plane shapes yields: nothing, a point, or the
// whole shape along which the operands overlap. Owns a heap copy of that
// shape so it can be returned by value and kept in lists; two 16-bit
// indices tell which segment of each operand it came from.
#pragma once

#include <cstdint>

#include "geometry/QLGeoHalfLine2D.h"
#include "geometry/QLGeoLine2D.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoSegment2D.h"

class QLGeoPolyLine2DArray;
class QLGeoPolyLine2DList;
class QLGeoPolygon2DArray;
class QLGeoPolygon2DList;

class QLGeoIntersection2D {
public:
    static constexpr uint8_t kNone = 0;
    static constexpr uint8_t kPoint = 1;
    static constexpr uint8_t kLine = 2;
    static constexpr uint8_t kHalfLine = 3;
    static constexpr uint8_t kSegment = 4;
    static constexpr uint8_t kPolyLine = 5;
    static constexpr uint8_t kPolygon = 6;

    QLGeoIntersection2D() = default;
    explicit QLGeoIntersection2D(const QLGeoPoint2D& p) { SetPoint(p); }
    explicit QLGeoIntersection2D(const QLGeoLine2D& l) { SetLine(l); }
    explicit QLGeoIntersection2D(const QLGeoHalfLine2D& h) { SetHalfLine(h); }
    explicit QLGeoIntersection2D(const QLGeoSegment2D& s) { SetSegment(s); }
    // Poly-lines and polygons are always held in their list form.
    explicit QLGeoIntersection2D(const QLGeoPolyLine2DList& p) { SetPolyLine(p); }
    explicit QLGeoIntersection2D(const QLGeoPolyLine2DArray& p) { SetPolyLine(p); }
    explicit QLGeoIntersection2D(const QLGeoPolygon2DList& p) { SetPolygon(p); }
    explicit QLGeoIntersection2D(const QLGeoPolygon2DArray& p) { SetPolygon(p); }
    QLGeoIntersection2D(const QLGeoIntersection2D& other) { Copy(other); }
    ~QLGeoIntersection2D() { Destroy(); }

    QLGeoIntersection2D& operator=(const QLGeoIntersection2D& other);
    // Takes a deep copy of other's shape, kind and indices; frees what this
    // result held, after the copy so that other may live inside it.
    QLGeoIntersection2D& Copy(const QLGeoIntersection2D& other);
    // Frees the owned shape; the result is none afterwards.
    void DeleteIntersection();
    void Destroy() { DeleteIntersection(); }

    void SetNone() { DeleteIntersection(); }
    // The setters keep the indices.
    void SetPoint(const QLGeoPoint2D& p);
    void SetLine(const QLGeoLine2D& l);
    void SetHalfLine(const QLGeoHalfLine2D& h);
    void SetSegment(const QLGeoSegment2D& s);
    void SetPolyLine(const QLGeoPolyLine2DList& p);
    void SetPolyLine(const QLGeoPolyLine2DArray& p);
    void SetPolygon(const QLGeoPolygon2DList& p);
    void SetPolygon(const QLGeoPolygon2DArray& p);

    uint8_t GetType() const { return mubType; }
    // The caller tests GetType first; the kind is not checked here.
    const QLGeoPoint2D& GetPoint() const { return *static_cast<const QLGeoPoint2D*>(mpShape); }
    const QLGeoLine2D& GetLine() const { return *static_cast<const QLGeoLine2D*>(mpShape); }
    const QLGeoHalfLine2D& GetHalfLine() const { return *static_cast<const QLGeoHalfLine2D*>(mpShape); }
    const QLGeoSegment2D& GetSegment() const { return *static_cast<const QLGeoSegment2D*>(mpShape); }
    const QLGeoPolyLine2DList& GetPolyLine() const;
    const QLGeoPolygon2DList& GetPolygon() const;

    uint16_t GetFirstIndex() const { return muwFirstIndex; }
    uint16_t GetSecondIndex() const { return muwSecondIndex; }
    void SetFirstIndex(uint16_t index) { muwFirstIndex = index; }
    void SetSecondIndex(uint16_t index) { muwSecondIndex = index; }
    QLGeoIntersection2D& ReverseIndexes();

    // Compares kind and shape, not the indices. Poly-line and polygon
    // results never compare equal, not even to their own copies.
    bool operator==(QLGeoIntersection2D other) const;
    bool operator!=(QLGeoIntersection2D other) const { return !(*this == other); }

    // A point equal to other's point, or to an end of other's segment: how
    // a crossing found twice at a shared vertex is dropped.
    bool BelongsTo(const QLGeoIntersection2D& other) const;

private:
    void Replace(uint8_t type, void* shape);
    static void* CloneShape(uint8_t type, const void* shape);
    static void FreeShape(uint8_t type, void* shape);

    uint8_t mubType = kNone;
    uint16_t muwFirstIndex = 0;
    uint16_t muwSecondIndex = 0;
    void* mpShape = nullptr;
};

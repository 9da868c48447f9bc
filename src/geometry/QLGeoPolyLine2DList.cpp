/*
 * Edits and intersects an open chain of points held in a linked list. Points that arrive in an
 * array are either gathered into a temporary list or put in front one by one. Intersections are
 * passed on as in the array twin: to the other shape when it is a single shape or the box,
 * otherwise to the shared chain helper.
 */
#include "geometry/QLGeoPolyLine2DList.h"

#include <utility>

#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoChain2D.h"
#include "geometry/QLGeoIntersection2D.h"
#include "geometry/QLGeoPolyLine2DArray.h"
#include "geometry/QLGeoPolygon2DArray.h"
#include "geometry/QLGeoPolygon2DList.h"

QLGeoPolyLine2DList::QLGeoPolyLine2DList(const QLGeoPolyLine2DArray& other) { Copy(other); }

void QLGeoPolyLine2DList::Copy(const QLGeoPolyLine2DList& other) {
    if (this != &other)
        mlistPoints = other.mlistPoints;
}

// The new list is built aside and then moved in, so the old points are replaced as a whole and not
// appended to.
void QLGeoPolyLine2DList::Copy(const QLGeoPolyLine2DArray& other) {
    QLList<QLGeoPoint2D> points;
    for (const QLGeoPoint2D& p : other.GetPoints())
        points.InsertLast(p);
    mlistPoints = std::move(points);
}

// Size() is the index one past the last point, which makes the insertion an append.
void QLGeoPolyLine2DList::AddLast(const QLArray<QLGeoPoint2D>& c) { Add(c, Size()); }

void QLGeoPolyLine2DList::Add(const QLArray<QLGeoPoint2D>& c, unsigned i) {
    QLList<QLGeoPoint2D> points;
    for (const QLGeoPoint2D& p : c)
        points.InsertLast(p);
    mlistPoints.Insert(points, static_cast<int>(i));
}

void QLGeoPolyLine2DList::AddFirst(const QLList<QLGeoPoint2D>& c) {
    // Copied first: c may be this poly-line's own points.
    const QLList<QLGeoPoint2D> points(c);
    // Inserting in front while walking the same list would disturb the walk. With the copy, a
    // chain a, b added to itself becomes b, a, a, b.
    for (const QLGeoPoint2D& p : points)
        mlistPoints.InsertFirst(p);
}

// No copy is needed here: the source is an array, so it cannot be this poly-line's own list.
void QLGeoPolyLine2DList::AddFirst(const QLArray<QLGeoPoint2D>& c) {
    for (const QLGeoPoint2D& p : c)
        mlistPoints.InsertFirst(p);
}

// Unlike the array twin, the list is given no change mark after its points are written in place.
QLGeoPolyLine2DList& QLGeoPolyLine2DList::operator+=(const QLGeoVector2D& v) {
    for (QLGeoPoint2D& p : mlistPoints)
        p += v;
    return *this;
}

bool QLGeoPolyLine2DList::IsIntersecting(const QLGeoLine2D& l) const { return l.IsIntersecting(*this); }
bool QLGeoPolyLine2DList::IsIntersecting(const QLGeoHalfLine2D& h) const { return h.IsIntersecting(*this); }
bool QLGeoPolyLine2DList::IsIntersecting(const QLGeoSegment2D& s) const { return s.IsIntersecting(*this); }
bool QLGeoPolyLine2DList::IsIntersecting(const QLGeoBoundingBox2D& b) const { return b.IsIntersecting(*this); }

bool QLGeoPolyLine2DList::IsIntersecting(const QLGeoPolygon2DList& polygon) const {
    return QLGeoChain2D::MeetsOpenChain(polygon, *this);
}

bool QLGeoPolyLine2DList::IsIntersecting(const QLGeoPolygon2DArray& polygon) const {
    return QLGeoChain2D::MeetsOpenChain(polygon, *this);
}

// The other chain goes first and this one second, the same order as in the polygon tests.
bool QLGeoPolyLine2DList::IsIntersecting(const QLGeoPolyLine2DList& other) const {
    return QLGeoChain2D::MeetsOpenChain(other, *this);
}

QLList<QLGeoIntersection2D> QLGeoPolyLine2DList::operator^(const QLGeoLine2D& l) const {
    return QLGeoChain2D::Reversed(l ^ *this);
}

QLList<QLGeoIntersection2D> QLGeoPolyLine2DList::operator^(const QLGeoHalfLine2D& h) const {
    return QLGeoChain2D::Reversed(h ^ *this);
}

QLList<QLGeoIntersection2D> QLGeoPolyLine2DList::operator^(const QLGeoSegment2D& s) const {
    return QLGeoChain2D::Reversed(s ^ *this);
}

QLList<QLGeoIntersection2D> QLGeoPolyLine2DList::operator^(const QLGeoPolyLine2DList& other) const {
    return QLGeoChain2D::Crossings(*this, other);
}

// The helper takes a list and an array together, so neither chain is converted first.
QLList<QLGeoIntersection2D> QLGeoPolyLine2DList::operator^(const QLGeoPolyLine2DArray& other) const {
    return QLGeoChain2D::Crossings(*this, other);
}

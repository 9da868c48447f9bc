/*
 * Edits and intersects an open chain of points held in a contiguous array. Lists are first turned
 * into arrays, so that a whole run of points goes in with one insertion. Intersection work is not
 * done here: single shapes and the box receive this chain as their argument, while chains and
 * polygons go to the shared chain helper.
 */
#include "geometry/QLGeoPolyLine2DArray.h"

#include <utility>

#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoChain2D.h"
#include "geometry/QLGeoIntersection2D.h"
#include "geometry/QLGeoPolyLine2DList.h"
#include "geometry/QLGeoPolygon2DArray.h"
#include "geometry/QLGeoPolygon2DList.h"

namespace {

// Keeps the order of the list; an empty list gives an empty array.
QLArray<QLGeoPoint2D> ToArray(const QLList<QLGeoPoint2D>& c) {
    QLArray<QLGeoPoint2D> points;
    for (const QLGeoPoint2D& p : c)
        points.InsertLast(p);
    return points;
}

}  // namespace

QLGeoPolyLine2DArray::QLGeoPolyLine2DArray(const QLGeoPolyLine2DList& other) { Copy(other); }

void QLGeoPolyLine2DArray::Copy(const QLGeoPolyLine2DList& other) { marrayPoints = ToArray(other.GetPoints()); }

void QLGeoPolyLine2DArray::Copy(const QLGeoPolyLine2DArray& other) {
    if (this != &other)
        marrayPoints = other.marrayPoints;
}

// The point is wrapped in an array of its own before the insertion, so p may refer to a point of
// this poly-line.
void QLGeoPolyLine2DArray::Add(const QLGeoPoint2D& p, unsigned i) {
    QLArray<QLGeoPoint2D> one;
    one.InsertLast(p);
    marrayPoints.Insert(one, static_cast<int>(i));
}

void QLGeoPolyLine2DArray::Add(const QLList<QLGeoPoint2D>& c, unsigned i) {
    marrayPoints.Insert(ToArray(c), static_cast<int>(i));
}

void QLGeoPolyLine2DArray::AddFirst(const QLList<QLGeoPoint2D>& c) {
    QLArray<QLGeoPoint2D> reversed;
    reversed.Resize(c.Count());
    int i = c.Count();
    // The index starts one past the end and is lowered before each write: of three points, c0
    // lands in slot 2, c1 in 1 and c2 in 0.
    for (const QLGeoPoint2D& p : c)
        reversed[--i] = p;
    marrayPoints.Insert(reversed, 0);
}

void QLGeoPolyLine2DArray::AddFirst(const QLArray<QLGeoPoint2D>& c) {
    // Built aside first: c may be this poly-line's own points.
    QLArray<QLGeoPoint2D> reversed;
    reversed.Resize(c.Count());
    for (int i = 0; i < c.Count(); ++i)
        reversed[c.Count() - 1 - i] = c[i];
    marrayPoints.Insert(reversed, 0);
}

void QLGeoPolyLine2DArray::Delete(unsigned from, unsigned to) {
    // Counted in unsigned arithmetic so that from = to + 1 removes nothing,
    // also for Delete(0, Size() - 1) on an empty poly-line.
    const unsigned count = to + 1u - from;
    // Deleting at the same index works because the later points move down: Delete(1, 3) on five
    // points removes index 1 three times and leaves the old points 0 and 4. from must not exceed
    // to + 1, or the count wraps to a huge number.
    for (unsigned i = 0; i < count; ++i)
        marrayPoints.Delete(static_cast<int>(from));
}

QLGeoPolyLine2DArray& QLGeoPolyLine2DArray::operator+=(const QLGeoVector2D& v) {
    for (QLGeoPoint2D& p : marrayPoints)
        p += v;
    // The loop writes the points in place, so the change mark is set by hand, as Set does.
    marrayPoints.SetChanged(true);
    return *this;
}

bool QLGeoPolyLine2DArray::IsIntersecting(const QLGeoLine2D& l) const { return l.IsIntersecting(*this); }
bool QLGeoPolyLine2DArray::IsIntersecting(const QLGeoHalfLine2D& h) const { return h.IsIntersecting(*this); }
bool QLGeoPolyLine2DArray::IsIntersecting(const QLGeoSegment2D& s) const { return s.IsIntersecting(*this); }
bool QLGeoPolyLine2DArray::IsIntersecting(const QLGeoBoundingBox2D& b) const { return b.IsIntersecting(*this); }

bool QLGeoPolyLine2DArray::IsIntersecting(const QLGeoPolygon2DList& polygon) const {
    return QLGeoChain2D::MeetsOpenChain(polygon, *this);
}

bool QLGeoPolyLine2DArray::IsIntersecting(const QLGeoPolygon2DArray& polygon) const {
    return QLGeoChain2D::MeetsOpenChain(polygon, *this);
}

bool QLGeoPolyLine2DArray::IsIntersecting(const QLGeoPolyLine2DArray& other) const {
    return QLGeoChain2D::MeetsOpenChain(other, *this);
}

// The meeting is worked out by the line's operator, so both operand orders rest on the same
// arithmetic.
QLList<QLGeoIntersection2D> QLGeoPolyLine2DArray::operator^(const QLGeoLine2D& l) const {
    return QLGeoChain2D::Reversed(l ^ *this);
}

QLList<QLGeoIntersection2D> QLGeoPolyLine2DArray::operator^(const QLGeoHalfLine2D& h) const {
    return QLGeoChain2D::Reversed(h ^ *this);
}

QLList<QLGeoIntersection2D> QLGeoPolyLine2DArray::operator^(const QLGeoSegment2D& s) const {
    return QLGeoChain2D::Reversed(s ^ *this);
}

// This poly-line goes first because the result is ordered by its segment index; exchanging the
// arguments would change the order.
QLList<QLGeoIntersection2D> QLGeoPolyLine2DArray::operator^(const QLGeoPolyLine2DList& other) const {
    return QLGeoChain2D::Crossings(*this, other);
}

QLList<QLGeoIntersection2D> QLGeoPolyLine2DArray::operator^(const QLGeoPolyLine2DArray& other) const {
    return QLGeoChain2D::Crossings(*this, other);
}

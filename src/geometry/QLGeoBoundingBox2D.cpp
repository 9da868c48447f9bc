/*
 * Implements an axis-aligned box: building and growing it, testing points and shapes against it,
 * and clipping shapes to it. Tests and clips run in stages, with a cheap rejection by the box
 * sides first and exact arithmetic after it; the later stages rely on that rejection having been
 * done. Lines, half-lines and segments share one parametric clip that differs just in the
 * parameter range, and poly-line clipping is built on the segment clip. Polygons take a separate
 * ring algorithm that also emits box corners. Most chain queries are handed to QLGeoChain2D. The
 * mubSomewhere flag decides whether the corners mean anything.
 */
#include "geometry/QLGeoBoundingBox2D.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/QLFileField.h"
#include "geometry/QLGeoChain2D.h"
#include "geometry/QLGeoIntersection2D.h"
#include "geometry/QLGeoPolyLine2DArray.h"
#include "geometry/QLGeoPolyLine2DList.h"
#include "geometry/QLGeoPolygon2DArray.h"
#include "geometry/QLGeoPolygon2DList.h"

namespace {

// Goes with the line number into the failure report of Serialize.
const char* const kSource = "geometry/QLGeoBoundingBox2D";

float Min(float a, float b) { return a < b ? a : b; }
float Max(float a, float b) { return a < b ? b : a; }

// A parameter of the line through p and q as a point: the products in
// double, rounded, then added in single precision.
QLGeoPoint2D At(const QLGeoPoint2D& p, float dx, float dy, double t) {
    return QLGeoPoint2D(p.x + static_cast<float>(t * dx), p.y + static_cast<float>(t * dy));
}

// The largest float, as a double: the parameter range of unbounded ends.
constexpr double kLargest = 3.4028234663852886e38;

// Liang-Barsky polygon clip of a ring of at least one vertex against the
// box, corners included, followed by the removal of the redundant corners
// it leaves. Fewer than three corners left give none.
std::vector<QLGeoPoint2D> ClipRingToBox(const QLGeoBoundingBox2D& box, const std::vector<QLGeoPoint2D>& vertices) {
    const size_t n = vertices.size();
    const QLGeoPoint2D& low = box.GetMin();
    const QLGeoPoint2D& high = box.GetMax();
    std::vector<QLGeoPoint2D> result;
    // A starting size, not a bound: one edge can add three points, an entry, an exit and a corner.
    result.reserve(2 * n);
    // Starting from the last vertex makes the closing edge the first one handled, so the ring
    // needs no special case at its end.
    QLGeoPoint2D p = vertices[n - 1];
    for (const QLGeoPoint2D& c : vertices) {
        const float dx = c.x - p.x;
        const float dy = c.y - p.y;
        // For an edge with no x movement the direction is chosen by position, so that xOut is the
        // side the edge lies beyond. With a box from 0 to 10 in both axes, the edge (12,5) to
        // (12,15) gets xOut = 10, tOutY = 0.5, and so adds the corner (10,10) further down. The y
        // test below works the same way.
        const bool rightward = dx > 0.0f || (dx == 0.0f && p.x > high.x);
        const bool downward = dy > 0.0f || (dy == 0.0f && p.y > high.y);
        const float xIn = rightward ? low.x : high.x;
        const float xOut = rightward ? high.x : low.x;
        const float yIn = downward ? low.y : high.y;
        const float yOut = downward ? high.y : low.y;

        // Parameters run from 0 at p to 1 at c. An edge parallel to an axis never crosses that
        // pair of sides: between them the exit is put at plus kLargest, beside them at minus
        // kLargest, which also avoids dividing by zero.
        double tOutX;
        if (dx != 0.0f)
            tOutX = static_cast<double>((xOut - p.x) / dx);  // this one in single precision
        else
            tOutX = (low.x <= p.x && p.x <= high.x) ? kLargest : -kLargest;
        double tOutY;
        if (dy != 0.0f)
            tOutY = static_cast<double>(yOut - p.y) / dy;
        else
            tOutY = (low.y <= p.y && p.y <= high.y) ? kLargest : -kLargest;
        const double tOut2 = tOutX > tOutY ? tOutX : tOutY;
        // Both exit lines lie at or behind p, so the edge runs on within a corner region and adds
        // nothing. p must still advance before the continue, or the next edge would start at the
        // wrong vertex.
        if (tOut2 <= 0.0) {
            p = c;
            continue;
        }
        const double tInX = dx != 0.0f ? static_cast<double>(xIn - p.x) / dx : -kLargest;
        const double tInY = dy != 0.0f ? static_cast<double>(yIn - p.y) / dy : -kLargest;
        // The edge is inside the box from the later entry, tIn2, to the earlier exit, tOut1. If
        // tIn2 is larger, it misses the box. For the box 0 to 10 and the edge (-5,5) to (5,20),
        // tInX = 0.5 and tOutY = 0.33, so the turning corner (xIn, yOut) = (0,10) is added.
        const double tOut1 = tOutX < tOutY ? tOutX : tOutY;
        const double tIn2 = tInX > tInY ? tInX : tInY;

        if (tIn2 > tOut1) {
            // Passing by the box through a corner region: the turning corner.
            if (0.0 < tOut1 && tOut1 <= 1.0)
                result.push_back(tInX < tInY ? QLGeoPoint2D(xOut, yIn) : QLGeoPoint2D(xIn, yOut));
        } else if (tOut1 > 0.0 && tIn2 <= 1.0) {
            // The edge starts outside, so its entry point is needed. The coordinate on the box
            // side is copied from the box and not computed, because the edge bits further down are
            // found by exact comparison.
            if (tIn2 > 0.0) {
                if (tInX > tInY)
                    result.push_back(QLGeoPoint2D(xIn, p.y + static_cast<float>(tInX * dy)));
                else
                    result.push_back(QLGeoPoint2D(p.x + static_cast<float>(tInY * dx), yIn));
            }
            if (tOut1 < 1.0) {
                if (tOutX < tOutY)
                    result.push_back(QLGeoPoint2D(xOut, p.y + static_cast<float>(tOutX * dy)));
                else
                    result.push_back(QLGeoPoint2D(p.x + static_cast<float>(tOutY * dx), yOut));
            } else {
                // The edge ends inside, so its end vertex is kept as it is. The start vertex is
                // not added here, since the edge before it did that.
                result.push_back(c);
            }
        }
        // The second exit is reached within the edge, so it ends in a corner region and the
        // outline must go round that corner. For the box 0 to 10, the edge (-1,5) to (11,20) gives
        // (0,6.25), (3,10) and then this corner (10,10).
        if (tOut2 <= 1.0)
            result.push_back(QLGeoPoint2D(xOut, yOut));
        p = c;
    }
    if (result.size() < 3)
        return {};

    // Each point with its neighbours in the ring as it shrinks, its edge
    // bits (1 min y, 2 max x, 4 max y, 8 min x; 16 a box corner), and
    // whether it waits to be asked again.
    struct Link {
        uint32_t before;
        uint32_t after;
        uint8_t mask;
        uint8_t queued;
    };
    const size_t count = result.size();
    std::vector<Link> links(count);
    for (size_t i = 0; i < count; ++i) {
        const QLGeoPoint2D& v = result[i];
        // Corners are tested before plain sides, since a corner also satisfies the side tests. A
        // corner carries 16 plus the bits of its two sides: max x with max y is 16 + 2 + 4 = 22. A
        // point on no side keeps 0.
        uint8_t mask = 0;
        if (v.x == low.x && v.y == low.y)
            mask = 25;
        else if (v.x == low.x && v.y == high.y)
            mask = 28;
        else if (v.x == low.x)
            mask = 8;
        else if (v.x == high.x && v.y == low.y)
            mask = 19;
        else if (v.x == high.x && v.y == high.y)
            mask = 22;
        else if (v.x == high.x)
            mask = 2;
        else if (v.y == low.y)
            mask = 1;
        else if (v.y == high.y)
            mask = 4;
        links[i] = {static_cast<uint32_t>(i == 0 ? count - 1 : i - 1), static_cast<uint32_t>(i + 1 == count ? 0 : i + 1),
                    mask, 0};
    }
    // A corner is redundant when repeated, or when it folds back along one
    // box edge. Removals come in the order of a scan that starts again from
    // the first corner after each one; a removal changes only its two
    // neighbours' answers, so only they are asked again, lowest index first.
    auto redundant = [&links](size_t i) {
        const uint8_t mask = links[i].mask;
        const uint8_t before = links[links[i].before].mask;
        const uint8_t after = links[links[i].after].mask;
        return (mask & 16) && (after == mask || (before & after & 15));
    };
    size_t left = count;
    // The lowest index still in the ring, where the final walk begins.
    size_t first = 0;
    size_t scan = 0;  // points from here on are not asked yet
    std::vector<uint32_t> again;  // a min-heap of points below scan to ask again
    for (;;) {
        size_t cur;
        // Points to ask again come before new ones because they lie below scan, which keeps the
        // order lowest index first. A heap entry is still in the ring, since a point is removed
        // only just after it was taken from the heap or the scan.
        if (!again.empty()) {
            std::pop_heap(again.begin(), again.end(), std::greater<>());
            cur = again.back();
            again.pop_back();
            links[cur].queued = 0;
        } else if (scan < count) {
            cur = scan++;
        } else {
            break;
        }
        if (!redundant(cur))
            continue;
        const uint32_t before = links[cur].before;
        const uint32_t after = links[cur].after;
        links[before].after = after;
        links[after].before = before;
        // At least three points remain past this test, so before and after are two different
        // points.
        if (--left < 3)
            return {};
        // Links rise in index except where the ring wraps, so the successor of the lowest point is
        // the next lowest.
        if (cur == first)
            first = after;
        for (const uint32_t neighbour : {before, after}) {
            // Neighbours at or above scan will be reached by the scan anyway, and the queued flag
            // keeps a point from entering the heap twice.
            if (neighbour < scan && !links[neighbour].queued) {
                links[neighbour].queued = 1;
                again.push_back(neighbour);
                std::push_heap(again.begin(), again.end(), std::greater<>());
            }
        }
    }
    // The walk from the first corner left visits rising indices.
    for (size_t i = first, k = 0; k < left; i = links[i].after, ++k)
        result[k] = result[i];
    // The copy above works in place because each point is read from an index at or above the one
    // it is written to.
    result.resize(left);
    return result;
}

template <class Polygon>
void ClipPolygonToBox(const QLGeoBoundingBox2D& box, const Polygon& in, QLGeoPolygon2DList& out) {
    // Read first: out may be the input itself, and is emptied either way.
    const unsigned n = in.Size();
    std::vector<QLGeoPoint2D> vertices;
    vertices.reserve(n);
    for (unsigned i = 0; i < n; ++i)
        vertices.push_back(in.Get(i));
    // ClipRingToBox reads the last vertex at once, so an empty polygon must not reach it. An empty
    // box gives no points either.
    const std::vector<QLGeoPoint2D> clipped =
        box.IsSomewhere() && n > 0 ? ClipRingToBox(box, vertices) : std::vector<QLGeoPoint2D>();
    // Emptied only now, so the freed points are at hand for the new ones.
    out.Delete();
    for (const QLGeoPoint2D& v : clipped)
        out.AddLast(v);
}

// Cuts a poly-line into the runs that lie inside the box. For the box 0 to 10, the points (-5,5),
// (5,5), (15,5) give one fragment (0,5), (5,5), (10,5): the first segment opens it at the side,
// the second ends outside and closes it.
template <class PolyLine>
QLList<QLGeoPolyLine2DList*>* ClipPolyLineToBox(const QLGeoBoundingBox2D& box, const PolyLine& polyLine) {
    auto* pResult = new QLList<QLGeoPolyLine2DList*>;
    const unsigned n = polyLine.Size();
    if (n == 0)
        return pResult;
    // The fragment being built. It is owned here until release passes it to the result list, after
    // which the pointer is null.
    std::unique_ptr<QLGeoPolyLine2DList> current;
    bool previousInside = box.IsInside_p(polyLine.Get(0));
    if (previousInside)
        current = std::make_unique<QLGeoPolyLine2DList>(polyLine.Get(0));
    for (unsigned i = 1; i < n; ++i) {
        const QLGeoIntersection2D clip = box.Clip(QLGeoSegment2D(polyLine.Get(i - 1), polyLine.Get(i)));
        const bool inside = box.IsInside_p(polyLine.Get(i));
        if (clip.GetType() == QLGeoIntersection2D::kSegment) {
            const QLGeoSegment2D& part = clip.GetSegment();
            // Coming from outside, a new fragment starts at the entry point. Coming from inside,
            // the open fragment already ends at the shared vertex.
            if (!previousInside) {
                // A fragment left unfinished by rounding is kept, not lost.
                if (current && current->Size() > 0)
                    pResult->InsertLast(current.release());
                current = std::make_unique<QLGeoPolyLine2DList>(part.p1);
            }
            // A mere touch gives a zero-length part, whose point is not added twice; such a
            // fragment has a single point.
            if (part.p2 != part.p1 && current)
                current->AddLast(part.p2);
            if (!inside && current)
                pResult->InsertLast(current.release());
        }
        previousInside = inside;
    }
    // A poly-line that ends inside has had no exit to close its last fragment.
    if (previousInside && current && current->Size() > 0)
        pResult->InsertLast(current.release());
    return pResult;
}

}  // namespace

// Sorting the two corners allows negative sizes: p = (5,5) with w = -3 and h = 2 gives (2,5) to
// (5,7).
QLGeoBoundingBox2D::QLGeoBoundingBox2D(const QLGeoPoint2D& p, float w, float h)
    : mMin(Min(p.x, p.x + w), Min(p.y, p.y + h)), mMax(Max(p.x, p.x + w), Max(p.y, p.y + h)), mubSomewhere(1) {}

QLGeoBoundingBox2D::QLGeoBoundingBox2D(const QLGeoSegment2D& s)
    : mMin(Min(s.p1.x, s.p2.x), Min(s.p1.y, s.p2.y)),
      mMax(Max(s.p1.x, s.p2.x), Max(s.p1.y, s.p2.y)),
      mubSomewhere(1) {}

bool QLGeoBoundingBox2D::Set(const QLGeoPoint2D& a, const QLGeoPoint2D& b) {
    mMin = a;
    mMax = b;
    mubSomewhere = 1;
    // Equal coordinates count as ordered, so flat and single-point boxes pass.
    return b.x >= a.x && b.y >= a.y;
}

QLGeoBoundingBox2D& QLGeoBoundingBox2D::Expand(const QLGeoPoint2D& p) {
    // The corners of an empty box may be left over from before a Reset, so the first point
    // replaces them instead of being compared with them.
    if (!mubSomewhere) {
        mMin = p;
        mMax = p;
        mubSomewhere = 1;
        return *this;
    }
    if (p.x < mMin.x)
        mMin.x = p.x;
    if (p.x > mMax.x)
        mMax.x = p.x;
    if (p.y < mMin.y)
        mMin.y = p.y;
    if (p.y > mMax.y)
        mMax.y = p.y;
    return *this;
}

QLGeoBoundingBox2D& QLGeoBoundingBox2D::Expand(const QLGeoSegment2D& s) {
    Expand(s.p1);
    return Expand(s.p2);
}

QLGeoBoundingBox2D& QLGeoBoundingBox2D::Expand(const QLGeoBoundingBox2D& o) {
    if (o.mubSomewhere) {
        // Copies first: o may be this box.
        const QLGeoPoint2D low = o.mMin;
        const QLGeoPoint2D high = o.mMax;
        Expand(low);
        Expand(high);
    }
    return *this;
}

// The copy carries the flag over, so a shifted empty box stays empty.
QLGeoBoundingBox2D QLGeoBoundingBox2D::operator+(const QLGeoVector2D& v) const {
    QLGeoBoundingBox2D box(*this);
    box.mMin = mMin + v;
    box.mMax = mMax + v;
    return box;
}

QLGeoBoundingBox2D QLGeoBoundingBox2D::operator-(const QLGeoVector2D& v) const {
    QLGeoBoundingBox2D box(*this);
    box.mMin = mMin - v;
    box.mMax = mMax - v;
    return box;
}

QLGeoBoundingBox2D& QLGeoBoundingBox2D::operator+=(const QLGeoVector2D& v) {
    mMin += v;
    mMax += v;
    return *this;
}

QLGeoBoundingBox2D& QLGeoBoundingBox2D::operator-=(const QLGeoVector2D& v) {
    mMin -= v;
    mMax -= v;
    return *this;
}

// Scales about the origin, so the position changes with the size: (1,1) to (2,3) times 2 becomes
// (2,2) to (4,6). A negative factor turns the order of the corners round, and they are not swapped
// back.
QLGeoBoundingBox2D& QLGeoBoundingBox2D::operator*=(float f) {
    mMin.x *= f;
    mMin.y *= f;
    mMax.x *= f;
    mMax.y *= f;
    return *this;
}

bool QLGeoBoundingBox2D::Serialize(QLFile& file) {
    // The order of these pointers is the order of the fields in the file. The loop stops at the
    // first negative result, with the earlier fields already processed, and mubSomewhere keeps its
    // value.
    float* const fields[4] = {&mMin.x, &mMin.y, &mMax.x, &mMax.y};
    for (float* pField : fields) {
        if (QLSerializeField(file, *pField) < 0) return file.ReportFailure(kSource, __LINE__);
    }
    return true;
}

bool QLGeoBoundingBox2D::IsOnBoundary(const QLGeoPoint2D& p) const {
    if (!mubSomewhere)
        return false;
    if ((p.x == mMin.x || p.x == mMax.x) && mMin.y <= p.y && p.y <= mMax.y)
        return true;
    return (p.y == mMin.y || p.y == mMax.y) && mMin.x <= p.x && p.x <= mMax.x;
}

// Both points strictly beyond the same side. A segment that passes diagonally by a corner is not
// caught: for the box 0 to 10, (-5,8) to (5,20) gets through although it misses. Callers check for
// the empty box themselves.
bool QLGeoBoundingBox2D::SegmentRejected(const QLGeoPoint2D& a, const QLGeoPoint2D& b) const {
    return (a.x < mMin.x && b.x < mMin.x) || (a.x > mMax.x && b.x > mMax.x) || (a.y < mMin.y && b.y < mMin.y) ||
           (a.y > mMax.y && b.y > mMax.y);
}

bool QLGeoBoundingBox2D::IsTriviallyRejected(const QLGeoSegment2D& s) const {
    return !mubSomewhere || SegmentRejected(s.p1, s.p2);
}

bool QLGeoBoundingBox2D::IsTriviallyRejected(const QLGeoHalfLine2D& h) const {
    if (!mubSomewhere)
        return true;
    // A half-line misses when it starts beyond a side and does not head back towards it; running
    // parallel to that side counts as not heading back.
    const QLGeoPoint2D& p = h.p1;
    const QLGeoPoint2D& q = h.p2;
    return (p.x < mMin.x && q.x <= p.x) || (p.x > mMax.x && q.x >= p.x) || (p.y < mMin.y && q.y <= p.y) ||
           (p.y > mMax.y && q.y >= p.y);
}

bool QLGeoBoundingBox2D::IsTriviallyRejected(const QLGeoLine2D& l) const {
    if (!mubSomewhere)
        return true;
    const QLGeoPoint2D& p = l.p1;
    const QLGeoPoint2D& q = l.p2;
    // Without ends, just a line parallel to an axis can be judged by its coordinates. Slanted ones
    // are left to LineMeets or MyClip.
    if (p.x == q.x && (p.x < mMin.x || p.x > mMax.x))
        return true;
    return p.y == q.y && (p.y < mMin.y || p.y > mMax.y);
}

// Treats the other box as the segment from its min to its max corner. For ordered corners this is
// exact in both directions, which the box overload of IsIntersecting depends on.
bool QLGeoBoundingBox2D::IsTriviallyRejected(const QLGeoBoundingBox2D& o) const {
    return !mubSomewhere || !o.mubSomewhere || SegmentRejected(o.mMin, o.mMax);
}

// Compares the side of the first corner with those of the other three, so a line passing exactly
// through a corner counts as meeting. The line is taken as endless; callers must reject first and
// test the ends that exist.
bool QLGeoBoundingBox2D::LineMeets(const QLGeoPoint2D& p, const QLGeoPoint2D& q) const {
    const QLGeoVector2D v = q - p;
    const float first = v.Det(mMin - p);
    if (first == 0.0f)
        return true;
    const QLGeoPoint2D others[3] = {QLGeoPoint2D(mMax.x, mMin.y), mMax, QLGeoPoint2D(mMin.x, mMax.y)};
    for (const QLGeoPoint2D& corner : others) {
        const float d = v.Det(corner - p);
        if (first > 0.0f ? d <= 0.0f : d >= 0.0f)
            return true;
    }
    return false;
}

bool QLGeoBoundingBox2D::IsIntersecting(const QLGeoSegment2D& s) const {
    if (IsTriviallyRejected(s))
        return false;
    if (IsInside_p(s.p1) || IsInside_p(s.p2))
        return true;
    // Testing the endless line is enough here: both ends are outside and not beyond one common
    // side, so if the line meets the box, it does so between them.
    return LineMeets(s.p1, s.p2);
}

bool QLGeoBoundingBox2D::IsIntersecting(const QLGeoLine2D& l) const {
    if (IsTriviallyRejected(l))
        return false;
    return LineMeets(l.p1, l.p2);
}

bool QLGeoBoundingBox2D::IsIntersecting(const QLGeoHalfLine2D& h) const {
    if (IsTriviallyRejected(h))
        return false;
    if (IsInside_p(h.p1))
        return true;
    // The start is outside and the half-line is not heading away from a side it lies beyond, so a
    // meeting of the endless line cannot lie behind the start.
    return LineMeets(h.p1, h.p2);
}

// The flag starts at 0 through its default initializer, so the points grow an empty box.
QLGeoBoundingBox2D::QLGeoBoundingBox2D(const QLGeoPolyLine2DList& polyLine) { QLGeoChain2D::Expand(*this, polyLine); }
QLGeoBoundingBox2D::QLGeoBoundingBox2D(const QLGeoPolyLine2DArray& polyLine) { QLGeoChain2D::Expand(*this, polyLine); }

QLGeoBoundingBox2D& QLGeoBoundingBox2D::Expand(const QLGeoPolyLine2DList& polyLine) {
    QLGeoChain2D::Expand(*this, polyLine);
    return *this;
}

QLGeoBoundingBox2D& QLGeoBoundingBox2D::Expand(const QLGeoPolyLine2DArray& polyLine) {
    QLGeoChain2D::Expand(*this, polyLine);
    return *this;
}

bool QLGeoBoundingBox2D::IsInside(const QLGeoPolyLine2DList& polyLine) const {
    return QLGeoChain2D::BoxContains(*this, polyLine);
}

bool QLGeoBoundingBox2D::IsInside(const QLGeoPolyLine2DArray& polyLine) const {
    return QLGeoChain2D::BoxContains(*this, polyLine);
}

bool QLGeoBoundingBox2D::IsTriviallyRejected(const QLGeoPolyLine2DList& polyLine) const {
    return QLGeoChain2D::BoxRejectsOpen(*this, polyLine);
}

bool QLGeoBoundingBox2D::IsTriviallyRejected(const QLGeoPolyLine2DArray& polyLine) const {
    return QLGeoChain2D::BoxRejectsOpen(*this, polyLine);
}

// Polygons go to the ring versions and poly-lines to the open ones; an overload added here has to
// keep that pairing.
bool QLGeoBoundingBox2D::IsTriviallyRejected(const QLGeoPolygon2DList& polygon) const {
    return QLGeoChain2D::BoxRejectsRing(*this, polygon);
}

bool QLGeoBoundingBox2D::IsTriviallyRejected(const QLGeoPolygon2DArray& polygon) const {
    return QLGeoChain2D::BoxRejectsRing(*this, polygon);
}

bool QLGeoBoundingBox2D::IsIntersecting(const QLGeoPolyLine2DList& polyLine) const {
    return QLGeoChain2D::BoxMeetsOpen(*this, polyLine);
}

bool QLGeoBoundingBox2D::IsIntersecting(const QLGeoPolyLine2DArray& polyLine) const {
    return QLGeoChain2D::BoxMeetsOpen(*this, polyLine);
}

bool QLGeoBoundingBox2D::IsIntersecting(const QLGeoPolygon2DList& polygon) const {
    return QLGeoChain2D::BoxMeetsRing(*this, polygon);
}

bool QLGeoBoundingBox2D::IsIntersecting(const QLGeoPolygon2DArray& polygon) const {
    return QLGeoChain2D::BoxMeetsRing(*this, polygon);
}

void QLGeoBoundingBox2D::MyIntersectionIndexList(const QLGeoPolyLine2DList& polyLine, QLList<unsigned int>& indices) const {
    QLGeoChain2D::BoxIndexList(*this, polyLine, false, indices);
}

void QLGeoBoundingBox2D::MyIntersectionIndexList(const QLGeoPolyLine2DArray& polyLine, QLList<unsigned int>& indices) const {
    QLGeoChain2D::BoxIndexList(*this, polyLine, false, indices);
}

QLList<unsigned int> QLGeoBoundingBox2D::IntersectionIndexList(const QLGeoPolyLine2DList& polyLine) const {
    QLList<unsigned int> indices;
    MyIntersectionIndexList(polyLine, indices);
    return indices;
}

QLList<unsigned int> QLGeoBoundingBox2D::IntersectionIndexList(const QLGeoPolyLine2DArray& polyLine) const {
    QLList<unsigned int> indices;
    MyIntersectionIndexList(polyLine, indices);
    return indices;
}

QLList<unsigned int> QLGeoBoundingBox2D::IntersectionIndexList(const QLGeoPolygon2DList& polygon) const {
    QLList<unsigned int> indices;
    // The true asks for the closing edge as well: four vertices give edges 0 to 3 in a polygon,
    // but segments 0 to 2 in a poly-line, which passes false.
    QLGeoChain2D::BoxIndexList(*this, polygon, true, indices);
    return indices;
}

QLList<unsigned int> QLGeoBoundingBox2D::IntersectionIndexList(const QLGeoPolygon2DArray& polygon) const {
    QLList<unsigned int> indices;
    QLGeoChain2D::BoxIndexList(*this, polygon, true, indices);
    return indices;
}

QLGeoBoundingBox2D QLGeoBoundingBox2D::Clip(const QLGeoBoundingBox2D& o) const {
    QLGeoBoundingBox2D box;
    if (!mubSomewhere || !o.mubSomewhere || IsTriviallyRejected(o))
        return box;
    // Boxes that just touch survive the rejection and give a flat but non-empty overlap: (0,0) to
    // (10,10) with (10,5) to (20,15) gives (10,5) to (10,10).
    box.Set(QLGeoPoint2D(Max(mMin.x, o.mMin.x), Max(mMin.y, o.mMin.y)),
            QLGeoPoint2D(Min(mMax.x, o.mMax.x), Min(mMax.y, o.mMax.y)));
    return box;
}

QLGeoIntersection2D QLGeoBoundingBox2D::Clip(const QLGeoLine2D& l) const {
    if (IsTriviallyRejected(l))
        return QLGeoIntersection2D();
    // The range says how far the shape runs, with p1 at 0 and p2 at 1: unbounded both ways for a
    // line, from 0 on for a half-line, 0 to 1 for a segment.
    return MyClip(l, -kLargest, kLargest);
}

QLGeoIntersection2D QLGeoBoundingBox2D::Clip(const QLGeoHalfLine2D& h) const {
    if (IsTriviallyRejected(h))
        return QLGeoIntersection2D();
    return MyClip(h, 0.0, kLargest);
}

QLGeoIntersection2D QLGeoBoundingBox2D::Clip(const QLGeoSegment2D& s) const {
    if (IsTriviallyRejected(s))
        return QLGeoIntersection2D();
    return MyClip(s, 0.0, 1.0);
}

// Narrows the range from tMin to tMax to the part inside the box. The shape must have passed
// IsTriviallyRejected first, because the two axis-parallel branches return a segment without
// checking for a miss.
QLGeoIntersection2D QLGeoBoundingBox2D::MyClip(const QLGeoLine2D& l, double tMin, double tMax) const {
    const QLGeoPoint2D& p = l.p1;
    const QLGeoPoint2D& q = l.p2;
    // Whether the shape runs on beyond p and beyond q.
    const bool loOpen = tMin < 0.0;
    const bool hiOpen = tMax > 1.0;
    const float dx = q.x - p.x;
    const float dy = q.y - p.y;

    if (dx == 0.0f) {
        // Trivial rejection has removed vertical shapes beside the box.
        QLGeoPoint2D a = p;
        QLGeoPoint2D b = q;
        // An open end goes to the side it comes from, which keeps the direction. For the box 0 to
        // 10, the line through (5,8) and (5,3) gives a.y = 10 and b.y = 0.
        if ((loOpen && p.y < q.y) || p.y < mMin.y)
            a.y = mMin.y;
        else if (p.y > mMax.y || (loOpen && p.y > q.y))
            a.y = mMax.y;
        if ((hiOpen && q.y < p.y) || q.y < mMin.y)
            b.y = mMin.y;
        else if (q.y > mMax.y || (hiOpen && q.y > p.y))
            b.y = mMax.y;
        return QLGeoIntersection2D(QLGeoSegment2D(a, b));
    }
    // The same as the vertical case with x and y exchanged.
    if (dy == 0.0f) {
        QLGeoPoint2D a = p;
        QLGeoPoint2D b = q;
        if ((loOpen && p.x < q.x) || p.x < mMin.x)
            a.x = mMin.x;
        else if (p.x > mMax.x || (loOpen && p.x > q.x))
            a.x = mMax.x;
        if ((hiOpen && q.x < p.x) || q.x < mMin.x)
            b.x = mMin.x;
        else if (q.x > mMax.x || (hiOpen && q.x > p.x))
            b.x = mMax.x;
        return QLGeoIntersection2D(QLGeoSegment2D(a, b));
    }

    // t0 rises to the latest entry and t1 falls to the earliest exit.
    double t0 = tMin;
    double t1 = tMax;
    auto enter = [&t0](float distance, float d) {
        const double t = static_cast<double>(distance) / d;
        if (t > t0)
            t0 = t;
    };
    auto leave = [&t1](float distance, float d) {
        const double t = static_cast<double>(distance) / d;
        if (t < t1)
            t1 = t;
    };
    if (dx > 0.0f) {
        // A bounded end that is not beyond the side needs no division, and a start inside the box
        // keeps t0 at 0, which reproduces p exactly.
        if (loOpen || p.x < mMin.x)
            enter(mMin.x - p.x, dx);
        // Once t0 has passed t1 the miss is settled, and the remaining steps are skipped.
        if (!(t0 > t1) && (hiOpen || q.x > mMax.x))
            leave(mMax.x - p.x, dx);
    } else {
        if (loOpen || p.x > mMax.x)
            enter(mMax.x - p.x, dx);
        if (!(t0 > t1) && (hiOpen || q.x < mMin.x))
            leave(mMin.x - p.x, dx);
    }
    if (dy > 0.0f) {
        if (!(t0 > t1) && (loOpen || p.y < mMin.y))
            enter(mMin.y - p.y, dy);
        if (!(t0 > t1) && (hiOpen || q.y > mMax.y))
            leave(mMax.y - p.y, dy);
    } else {
        if (!(t0 > t1) && (loOpen || p.y > mMax.y))
            enter(mMax.y - p.y, dy);
        if (!(t0 > t1) && (hiOpen || q.y < mMin.y))
            leave(mMin.y - p.y, dy);
    }
    // Equality is kept as a touch. For the box 0 to 10, the segment (-5,5) to (5,15) enters at x =
    // 0 and leaves at y = 10, both at 0.5, and gives the zero-length segment at (0,10).
    if (t0 > t1)
        return QLGeoIntersection2D();
    return QLGeoIntersection2D(QLGeoSegment2D(At(p, dx, dy, t0), At(p, dx, dy, t1)));
}

QLList<QLGeoPolyLine2DList*>* QLGeoBoundingBox2D::Clip(const QLGeoPolyLine2DList& polyLine) const {
    return ClipPolyLineToBox(*this, polyLine);
}

QLList<QLGeoPolyLine2DList*>* QLGeoBoundingBox2D::Clip(const QLGeoPolyLine2DArray& polyLine) const {
    return ClipPolyLineToBox(*this, polyLine);
}

// What out held before is gone afterwards, even when nothing of the polygon lies in the box.
void QLGeoBoundingBox2D::ClipAttached(const QLGeoPolygon2DList& in, QLGeoPolygon2DList& out) const {
    ClipPolygonToBox(*this, in, out);
}

void QLGeoBoundingBox2D::ClipAttached(const QLGeoPolygon2DArray& in, QLGeoPolygon2DList& out) const {
    ClipPolygonToBox(*this, in, out);
}

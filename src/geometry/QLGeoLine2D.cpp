/*
 * Computes how an endless line meets other shapes, and supplies the intersection routine that rays
 * and segments share. The yes-or-no tests work with signs of determinants, while operator^ goes
 * through Intersect. That function turns both operands into slope form, solves for the crossing of
 * the two carriers and then lets Accepts check that the point lies within each shape. Operands on
 * one carrier go to Collinear instead, which returns the overlap as a shape. Kind tags travel with
 * the operands because their parameters are typed as plain lines.
 */
#include "geometry/QLGeoLine2D.h"

#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoChain2D.h"
#include "geometry/QLGeoPolyLine2DArray.h"
#include "geometry/QLGeoPolyLine2DList.h"
#include "geometry/QLGeoPolygon2DArray.h"
#include "geometry/QLGeoPolygon2DList.h"
#include "geometry/QLGeoHalfLine2D.h"
#include "geometry/QLGeoIntersection2D.h"
#include "geometry/QLGeoSegment2D.h"

namespace {

// The single-precision value of 1e-9, widened: range tests are widened by
// it so that a crossing exactly at an end is not lost in the last bits.
constexpr double kTolerance = static_cast<double>(1e-9f);

constexpr int kLine = QLGeoIntersection2D::kLine;
constexpr int kHalfLine = QLGeoIntersection2D::kHalfLine;
constexpr int kSegment = QLGeoIntersection2D::kSegment;

// Slope form of a non-vertical carrier: differences in single precision,
// the rest in double.
struct Carrier {
    // When this is set, m and c are zero placeholders and must not be used.
    bool vertical;
    double m;
    double c;
};

Carrier CarrierOf(const QLGeoLine2D& l) {
    const float dx = l.p2.x - l.p1.x;
    // Two coinciding points also end up here and are treated as vertical, which keeps the division
    // below away from zero.
    if (dx == 0.0f)
        return {true, 0.0, 0.0};
    const float dy = l.p2.y - l.p1.y;
    const double m = static_cast<double>(dy) / static_cast<double>(dx);
    // Solves y = m * x + c for c at p1: points (1,3) and (3,7) give m = 2 and c = 3 - 1 * 2 = 1.
    return {false, m, static_cast<double>(l.p1.y) - static_cast<double>(l.p1.x) * m};
}

// The coordinate a shape measures along: y when vertical, else x.
float U(const QLGeoPoint2D& p, bool vertical) { return vertical ? p.y : p.x; }

// Expects (x, y) to lie on the shape's carrier already, so comparing a single coordinate is
// enough.
bool Accepts(const QLGeoLine2D& shape, int kind, bool vertical, double x, double y) {
    if (kind == kLine)
        return true;
    const double u = vertical ? y : x;
    const double a = U(shape.p1, vertical);
    const double b = U(shape.p2, vertical);
    // The second point only gives the direction. A ray from (2,0) through (5,0) accepts u = 2 and
    // u = 9 but not u = 1.9.
    if (kind == kHalfLine)
        return b > a ? u >= a - kTolerance : u <= a + kTolerance;
    const double low = a < b ? a : b;
    const double high = a < b ? b : a;
    return u >= low - kTolerance && u <= high + kTolerance;
}

// Both shapes lie on one carrier; ends are compared by u as floats.
QLGeoIntersection2D Collinear(const QLGeoLine2D& r, int rKind, const QLGeoLine2D& a, int aKind, bool vertical) {
    // A line covers the whole carrier, so the overlap is all of a. The casts rely on aKind naming
    // a's real class. The branches below never test a for being a line: a ray receiver expects a
    // ray or segment, a segment receiver expects a segment, so the less bounded shape must come
    // first.
    if (rKind == kLine) {
        if (aKind == kLine)
            return QLGeoIntersection2D(r);
        if (aKind == kHalfLine)
            return QLGeoIntersection2D(static_cast<const QLGeoHalfLine2D&>(a));
        return QLGeoIntersection2D(static_cast<const QLGeoSegment2D&>(a));
    }

    if (rKind == kHalfLine) {
        const float o = U(r.p1, vertical);
        const bool forward = U(r.p2, vertical) > o;
        // Strictly ahead of the receiver's origin, towards its second point.
        auto ahead = [&](float u) { return forward ? u > o : u < o; };
        // Strict like ahead, so a point level with the origin is neither ahead nor behind.
        auto behind = [&](float u) { return forward ? u < o : u > o; };

        if (aKind == kHalfLine) {
            const float ao = U(a.p1, vertical);
            const bool aForward = U(a.p2, vertical) > ao;
            // Rays running the same way overlap from the later origin on: with origins at 0 and 3,
            // both forward, the result is the ray from 3.
            if (aForward == forward) {
                // The origin further ahead; the receiver when level.
                if (ahead(ao))
                    return QLGeoIntersection2D(static_cast<const QLGeoHalfLine2D&>(a));
                return QLGeoIntersection2D(static_cast<const QLGeoHalfLine2D&>(r));
            }
            // Opposite rays from here on. A shared origin is their only common point; otherwise
            // they either face each other and share the stretch between the origins, or point
            // apart and share nothing.
            if (ao == o)
                return QLGeoIntersection2D(r.p1);
            if (ahead(ao))  // they face each other
                return QLGeoIntersection2D(QLGeoSegment2D(r.p1, a.p1));
            return QLGeoIntersection2D();
        }

        const float e1 = U(a.p1, vertical);
        const float e2 = U(a.p2, vertical);
        if (behind(e1) && behind(e2))
            return QLGeoIntersection2D();
        // An end exactly at the origin still counts as covered. Past this test exactly one end is
        // behind.
        if (!behind(e1) && !behind(e2))
            return QLGeoIntersection2D(static_cast<const QLGeoSegment2D&>(a));
        if (ahead(e1))
            return QLGeoIntersection2D(QLGeoSegment2D(r.p1, a.p1));
        // The part behind is cut off at the origin: a forward ray from 0 and a segment from -2 to
        // 3 give the segment from 0 to 3.
        if (ahead(e2))
            return QLGeoIntersection2D(QLGeoSegment2D(r.p1, a.p2));
        // One end at the origin, the other behind it.
        return QLGeoIntersection2D(r.p1);
    }

    // Segment with segment: order each one's ends by u; for equal u the
    // first end is the high one.
    const QLGeoSegment2D& rs = static_cast<const QLGeoSegment2D&>(r);
    const QLGeoSegment2D& as = static_cast<const QLGeoSegment2D&>(a);
    const bool rFirstLow = U(r.p1, vertical) < U(r.p2, vertical);
    const QLGeoPoint2D& rl = rFirstLow ? r.p1 : r.p2;
    const QLGeoPoint2D& rh = rFirstLow ? r.p2 : r.p1;
    const bool aFirstLow = U(a.p1, vertical) < U(a.p2, vertical);
    const QLGeoPoint2D& al = aFirstLow ? a.p1 : a.p2;
    const QLGeoPoint2D& ah = aFirstLow ? a.p2 : a.p1;
    const float rlu = U(rl, vertical);
    const float rhu = U(rh, vertical);
    const float alu = U(al, vertical);
    const float ahu = U(ah, vertical);
    // Strict comparisons let segments that merely touch go on: 0 to 2 and 2 to 5 yield a segment
    // whose ends both have u = 2, not a point.
    if (ahu < rlu || rhu < alu)
        return QLGeoIntersection2D();
    // Here a starts lower, so the overlap starts at r's low end. With r from 2 to 6, a from 0 to 4
    // gives 2 to 4, and a from 0 to 8 gives r itself.
    if (alu < rlu)
        return rhu <= ahu ? QLGeoIntersection2D(rs) : QLGeoIntersection2D(QLGeoSegment2D(rl, ah));
    if (rlu < alu)
        return ahu <= rhu ? QLGeoIntersection2D(as) : QLGeoIntersection2D(QLGeoSegment2D(al, rh));
    // With level low ends the shorter segment is the overlap, and r is returned when both are
    // equally long.
    return rhu <= ahu ? QLGeoIntersection2D(rs) : QLGeoIntersection2D(as);
}

}  // namespace

// Scales the run by the share of the rise covered: for (1,1) to (3,5), y = 3 gives 1 + 2 * 2 / 4 =
// 2. Except for the vertical shortcut the rise must not be zero, as it is the divisor.
float QLGeoLine2D::EvalX(float y) const {
    const float dx = p2.x - p1.x;
    if (dx == 0.0f)
        return p1.x;
    const float dyFromStart = y - p1.y;
    const float denominator = p2.y - p1.y;
    return static_cast<float>(static_cast<double>(p1.x) +
                              static_cast<double>(dyFromStart) * static_cast<double>(dx) / static_cast<double>(denominator));
}

float QLGeoLine2D::EvalY(float x) const {
    const float dy = p2.y - p1.y;
    // A horizontal line has the same y everywhere, so x is not needed.
    if (dy == 0.0f)
        return p1.y;
    const float dxFromStart = x - p1.x;
    const float denominator = p2.x - p1.x;
    return static_cast<float>(static_cast<double>(p1.y) +
                              static_cast<double>(dxFromStart) * static_cast<double>(dy) / static_cast<double>(denominator));
}

bool QLGeoLine2D::operator==(const QLGeoLine2D& other) const {
    if ((p2 - p1).Det(other.p2 - other.p1) != 0.0f)
        return false;
    // Parallel lines still need a common position. Vertical ones have no intercept and compare x;
    // the others compare y at x = 0. The line through (0,1) and (1,2) equals the one through (2,3)
    // and (4,5), as both give 1.
    if (IsVertical() && other.IsVertical())
        return p1.x == other.p1.x;
    return EvalY(0.0f) == other.EvalY(0.0f);
}

bool QLGeoLine2D::IsIntersecting(const QLGeoLine2D& other) const {
    const QLGeoVector2D d = p2 - p1;
    if (d.Det(other.p2 - other.p1) != 0.0f)
        return true;
    // Parallel lines meet only when they coincide, which one point of the other settles.
    return d.Det(other.p1 - p1) == 0.0f;
}

bool QLGeoLine2D::IsIntersecting(const QLGeoHalfLine2D& h) const {
    const QLGeoVector2D d = p2 - p1;
    const float b = d.Det(h.p1 - p1);
    if (b == 0.0f)
        return true;
    // The origin is off the line, so the ray must head back towards it. Against the x axis, a ray
    // from (0,2) through (1,1) has b = 2 and turn = -1 and meets it; a parallel ray has turn 0 and
    // does not.
    const float turn = d.Det(h.p2 - h.p1);
    return b > 0.0f ? turn < 0.0f : turn > 0.0f;
}

bool QLGeoLine2D::IsIntersecting(const QLGeoSegment2D& s) const {
    if (!QLGeoBoundingBox2D(s).IsIntersecting(*this))
        return false;
    const QLGeoVector2D d = p2 - p1;
    const float a = d.Det(s.p1 - p1);
    const float b = d.Det(s.p2 - p1);
    // The ends must lie on opposite sides; an end on the line itself counts as meeting it.
    return (a >= 0.0f && b <= 0.0f) || (a <= 0.0f && b >= 0.0f);
}

QLGeoIntersection2D QLGeoLine2D::operator^(const QLGeoLine2D& other) const { return Intersect(*this, kLine, other, kLine); }
QLGeoIntersection2D QLGeoLine2D::operator^(const QLGeoHalfLine2D& h) const { return Intersect(*this, kLine, h, kHalfLine); }
QLGeoIntersection2D QLGeoLine2D::operator^(const QLGeoSegment2D& s) const { return Intersect(*this, kLine, s, kSegment); }

// Each tag must name the real class of its operand, since Accepts picks its limits and Collinear
// its casts from it.
QLGeoIntersection2D QLGeoLine2D::Intersect(const QLGeoLine2D& r, int rKind, const QLGeoLine2D& a, int aKind) {
    const Carrier cr = CarrierOf(r);
    const Carrier ca = CarrierOf(a);
    double x;
    double y;
    if (!cr.vertical && !ca.vertical) {
        // Equal slopes must not reach the division below. Both slope and intercept are compared
        // exactly, without the tolerance that Accepts uses.
        if (cr.m == ca.m) {
            if (cr.c != ca.c)
                return QLGeoIntersection2D();
            return Collinear(r, rKind, a, aKind, false);
        }
        // For y = x and y = -x + 2 this gives x = (2 - 0) / (1 + 1) = 1 and y = 1.
        x = (ca.c - cr.c) / (cr.m - ca.m);
        y = cr.c + cr.m * x;
    } else if (!cr.vertical) {
        // A vertical operand has no slope, so its x is taken directly and the other carrier
        // supplies y.
        x = a.p1.x;
        y = cr.m * x + cr.c;
    } else if (!ca.vertical) {
        x = r.p1.x;
        y = x * ca.m + (static_cast<double>(a.p1.y) - static_cast<double>(a.p1.x) * ca.m);
    } else {
        if (r.p1.x != a.p1.x)
            return QLGeoIntersection2D();
        return Collinear(r, rKind, a, aKind, true);
    }
    // Each shape is checked along its own axis and still in double; narrowing to float first could
    // push a crossing at an end out of range.
    if (!Accepts(r, rKind, cr.vertical, x, y) || !Accepts(a, aKind, ca.vertical, x, y))
        return QLGeoIntersection2D();
    return QLGeoIntersection2D(QLGeoPoint2D(static_cast<float>(x), static_cast<float>(y)));
}

bool QLGeoLine2D::IsIntersecting(const QLGeoPolyLine2DList& polyLine) const { return QLGeoChain2D::MeetsOpenChain(*this, polyLine); }
bool QLGeoLine2D::IsIntersecting(const QLGeoPolyLine2DArray& polyLine) const { return QLGeoChain2D::MeetsOpenChain(*this, polyLine); }
bool QLGeoLine2D::IsIntersecting(const QLGeoPolygon2DList& polygon) const { return QLGeoChain2D::MeetsRing(*this, polygon); }
bool QLGeoLine2D::IsIntersecting(const QLGeoPolygon2DArray& polygon) const { return QLGeoChain2D::MeetsRing(*this, polygon); }

QLList<QLGeoIntersection2D> QLGeoLine2D::operator^(const QLGeoPolyLine2DList& polyLine) const {
    return QLGeoChain2D::ListOpenChain(*this, polyLine, true);
}
QLList<QLGeoIntersection2D> QLGeoLine2D::operator^(const QLGeoPolyLine2DArray& polyLine) const {
    return QLGeoChain2D::ListOpenChain(*this, polyLine, true);
}
QLList<QLGeoIntersection2D> QLGeoLine2D::operator^(const QLGeoPolygon2DList& polygon) const {
    return QLGeoChain2D::ListRing(*this, polygon);
}
QLList<QLGeoIntersection2D> QLGeoLine2D::operator^(const QLGeoPolygon2DArray& polygon) const {
    return QLGeoChain2D::ListRing(*this, polygon);
}

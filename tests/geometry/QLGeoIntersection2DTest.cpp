// Where straight shapes meet (double precision, widened range tests) and
// the owned result value that carries the answer.
#include "geometry/QLGeoIntersection2D.h"

#include <gtest/gtest.h>

#include "GeometryTestUtil.h"

namespace {

using P = QLGeoPoint2D;
using S = QLGeoSegment2D;
using H = QLGeoHalfLine2D;
using L = QLGeoLine2D;

::testing::AssertionResult IsPoint(const QLGeoIntersection2D& r, float x, float y) {
    if (r.GetType() != QLGeoIntersection2D::kPoint)
        return ::testing::AssertionFailure() << "kind " << int(r.GetType()) << " instead of a point";
    return SamePoint(r.GetPoint(), x, y);
}

// Segment results keep their direction: the ends are checked in order.
::testing::AssertionResult IsSegment(const QLGeoIntersection2D& r, P a, P b) {
    if (r.GetType() != QLGeoIntersection2D::kSegment)
        return ::testing::AssertionFailure() << "kind " << int(r.GetType()) << " instead of a segment";
    const S& s = r.GetSegment();
    // p1 must match p1 and p2 must match p2. The result's own == is looser: ResultValueSemantics
    // shows it accepting a segment with its ends swapped.
    if (s.p1 == a && s.p2 == b)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << s.p1.x << "," << s.p1.y << ")-(" << s.p2.x << "," << s.p2.y << ")";
}

TEST(QLGeoIntersection, CrossingsOfStraightShapes) {
    EXPECT_TRUE(IsPoint(S(P(0, 0), P(10, 10)) ^ S(P(0, 10), P(10, 0)), 5, 5));
    // Ends belong to the segment: (5, 5) closes the first and opens the second, and the touch
    // counts as a point.
    EXPECT_TRUE(IsPoint(S(P(0, 0), P(5, 5)) ^ S(P(5, 5), P(10, 0)), 5, 5));
    EXPECT_EQ((S(P(0, 5), P(10, 5)) ^ S(P(100, 0), P(100, 10))).GetType(), QLGeoIntersection2D::kNone);
    EXPECT_TRUE(IsPoint(S(P(0, 5), P(10, 5)) ^ S(P(5, 0), P(5, 10)), 5, 5));
    // At x = 3 the line y = x + 1 gives y = 4, whichever operand comes first.
    EXPECT_TRUE(IsPoint(S(P(3, 0), P(3, 10)) ^ L(P(0, 1), P(1, 2)), 3, 4));
    EXPECT_TRUE(IsPoint(L(P(0, 1), P(1, 2)) ^ S(P(3, 0), P(3, 10)), 3, 4));
    // Half-lines accept only what lies ahead of their origin.
    EXPECT_TRUE(IsPoint(H(P(0, 0), P(1, 1)) ^ L(P(0, 4), P(1, 4)), 4, 4));
    // The carriers still meet at (4, 4), but the ray now heads for (-1, -1), so that point lies
    // behind its origin.
    EXPECT_EQ((H(P(0, 0), P(-1, -1)) ^ L(P(0, 4), P(1, 4))).GetType(), QLGeoIntersection2D::kNone);
    // Both rays have to reach the point: (2, -3) is 3 below the first origin and 2 to the right of
    // the second. Turning the first ray upwards, as in the next check, leaves the point behind it.
    EXPECT_TRUE(IsPoint(H(P(2, 0), P(2, -1)) ^ H(P(0, -3), P(1, -3)), 2, -3));
    EXPECT_EQ((H(P(2, 0), P(2, 1)) ^ H(P(0, -3), P(1, -3))).GetType(), QLGeoIntersection2D::kNone);
    EXPECT_EQ((L(P(0, 0), P(1, 1)) ^ L(P(0, 1), P(1, 2))).GetType(), QLGeoIntersection2D::kNone);
    EXPECT_EQ((S(P(1, 0), P(1, 4)) ^ S(P(2, 0), P(2, 4))).GetType(), QLGeoIntersection2D::kNone);
}

TEST(QLGeoIntersection, RangeTestsAreWidenedBySinglePrecisionOneE9) {
    const S vertical(P(0, -1), P(0, 1));
    // The segment stops 5e-10 short of x = 0, inside the 1e-9 margin, so the crossing counts. A
    // gap of 1e-6, a thousand times the margin, does not.
    EXPECT_TRUE(IsPoint(S(P(-1, 0), P(-5e-10f, 0)) ^ vertical, 0, 0));
    EXPECT_EQ((S(P(-1, 0), P(-1e-6f, 0)) ^ vertical).GetType(), QLGeoIntersection2D::kNone);
    EXPECT_TRUE(IsPoint(H(P(5e-10f, 3), P(1, 3)) ^ L(P(0, 0), P(0, 1)), 0, 3));
}

TEST(QLGeoIntersection, CollinearSegments) {
    EXPECT_TRUE(IsSegment(S(P(0, 0), P(10, 0)) ^ S(P(5, 0), P(15, 0)), P(5, 0), P(10, 0)));
    EXPECT_TRUE(IsSegment(S(P(0, 0), P(10, 0)) ^ S(P(0, 0), P(10, 0)), P(0, 0), P(10, 0)));
    EXPECT_TRUE(IsSegment(S(P(0, 0), P(10, 0)) ^ S(P(0, 0), P(4, 0)), P(0, 0), P(4, 0)));
    // Collinear segments that merely touch give a segment of zero length, not a point, so code
    // that looks for kPoint alone misses this contact.
    EXPECT_TRUE(IsSegment(S(P(0, 0), P(5, 0)) ^ S(P(5, 0), P(9, 0)), P(5, 0), P(5, 0)));
    EXPECT_TRUE(IsSegment(S(P(5, 0), P(9, 0)) ^ S(P(0, 0), P(5, 0)), P(5, 0), P(5, 0)));
    // The inner segment comes back with its own direction, even against an outer one that runs
    // from 10 down to 0, and whichever side of the operator it is on.
    EXPECT_TRUE(IsSegment(S(P(2, 0), P(3, 0)) ^ S(P(10, 0), P(0, 0)), P(2, 0), P(3, 0)));
    EXPECT_TRUE(IsSegment(S(P(10, 0), P(0, 0)) ^ S(P(2, 0), P(3, 0)), P(2, 0), P(3, 0)));
    EXPECT_EQ((S(P(0, 0), P(4, 0)) ^ S(P(5, 0), P(9, 0))).GetType(), QLGeoIntersection2D::kNone);
    // Vertical carriers compare y.
    EXPECT_TRUE(IsSegment(S(P(1, 8), P(1, 0)) ^ S(P(1, 5), P(1, 12)), P(1, 5), P(1, 8)));
    EXPECT_TRUE(IsSegment(S(P(1, 0), P(1, 5)) ^ S(P(1, 3), P(1, 4)), P(1, 3), P(1, 4)));
}

TEST(QLGeoIntersection, CollinearHalfLines) {
    const H ray(P(0, 0), P(1, 0));
    EXPECT_EQ((ray ^ S(P(-5, 0), P(-1, 0))).GetType(), QLGeoIntersection2D::kNone);
    // Unlike two segments touching at an end, a segment that meets the ray at its origin alone
    // gives a point.
    EXPECT_TRUE(IsPoint(ray ^ S(P(-5, 0), P(0, 0)), 0, 0));
    EXPECT_TRUE(IsSegment(ray ^ S(P(-5, 0), P(3, 0)), P(0, 0), P(3, 0)));
    EXPECT_TRUE(IsSegment(ray ^ S(P(3, 0), P(-5, 0)), P(0, 0), P(3, 0)));
    EXPECT_TRUE(IsSegment(ray ^ S(P(2, 0), P(3, 0)), P(2, 0), P(3, 0)));
    EXPECT_TRUE(IsSegment(ray ^ S(P(0, 0), P(3, 0)), P(0, 0), P(3, 0)));
    EXPECT_TRUE(IsSegment(S(P(-5, 0), P(3, 0)) ^ ray, P(0, 0), P(3, 0)));

    // Rays facing each other share the stretch between their origins, 0 to 4. Back to back they
    // share the common origin or nothing.
    EXPECT_TRUE(IsSegment(ray ^ H(P(4, 0), P(3, 0)), P(0, 0), P(4, 0)));
    EXPECT_TRUE(IsPoint(ray ^ H(P(0, 0), P(-1, 0)), 0, 0));
    EXPECT_EQ((ray ^ H(P(-4, 0), P(-5, 0))).GetType(), QLGeoIntersection2D::kNone);
    // Same way: the origin further ahead wins, the receiver when level.
    const QLGeoIntersection2D same = ray ^ H(P(3, 0), P(9, 0));
    ASSERT_EQ(same.GetType(), QLGeoIntersection2D::kHalfLine);
    EXPECT_TRUE(SamePoint(same.GetHalfLine().p1, 3, 0));
    const QLGeoIntersection2D behind = ray ^ H(P(-3, 0), P(9, 0));
    ASSERT_EQ(behind.GetType(), QLGeoIntersection2D::kHalfLine);
    EXPECT_TRUE(SamePoint(behind.GetHalfLine().p1, 0, 0));

    // A line with a collinear half-line gives the half-line, vertical or not.
    for (const H& h : {H(P(2, 2), P(3, 3)), H(P(4, 1), P(4, -6))}) {
        // The line shares just p2 with the half-line's defining points and runs the opposite way:
        // for (2, 2), (3, 3) it goes from (3, 3) to (1, 1). The checks on p1 and p2 thus show that
        // the result holds the half-line's points, not the line's.
        const L carrier(h.p2, h.p1 + (h.p1 - h.p2));
        const QLGeoIntersection2D r = carrier ^ h;
        ASSERT_EQ(r.GetType(), QLGeoIntersection2D::kHalfLine);
        EXPECT_TRUE(SamePoint(r.GetHalfLine().p1, h.p1.x, h.p1.y));
        EXPECT_TRUE(SamePoint(r.GetHalfLine().p2, h.p2.x, h.p2.y));
        EXPECT_EQ((h ^ carrier).GetType(), QLGeoIntersection2D::kHalfLine);
    }
    const QLGeoIntersection2D lines = L(P(0, 0), P(1, 1)) ^ L(P(5, 5), P(2, 2));
    ASSERT_EQ(lines.GetType(), QLGeoIntersection2D::kLine);
    // Coincident lines return the receiver: p1 is (0, 0), not the argument's (5, 5).
    EXPECT_TRUE(SamePoint(lines.GetLine().p1, 0, 0));
}

TEST(QLGeoIntersection2D, ResultValueSemantics) {
    QLGeoIntersection2D none;
    EXPECT_EQ(none.GetType(), QLGeoIntersection2D::kNone);
    // The indices start at 0, which is also a valid segment number, so they cannot tell an empty
    // result from a hit.
    EXPECT_EQ(none.GetFirstIndex(), 0);
    EXPECT_EQ(none.GetSecondIndex(), 0);
    EXPECT_EQ(none, QLGeoIntersection2D());

    QLGeoIntersection2D a;
    a.SetSegment(S(P(2, 3), P(5, 7)));
    QLGeoIntersection2D b;
    b.SetSegment(S(P(5, 7), P(2, 3)));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, QLGeoIntersection2D(P(2, 3)));  // kinds differ

    a.SetFirstIndex(3);
    a.SetSecondIndex(9);
    a.ReverseIndexes();
    EXPECT_EQ(a.GetFirstIndex(), 9);
    EXPECT_EQ(a.GetSecondIndex(), 3);
    a.SetPoint(P(1, 1));  // a setter keeps the indices
    EXPECT_EQ(a.GetFirstIndex(), 9);

    // Copies are deep: changing the copy leaves the original.
    QLGeoIntersection2D copy(a);
    copy.SetPoint(P(4, 4));
    EXPECT_TRUE(IsPoint(a, 1, 1));
    copy = a;
    EXPECT_TRUE(IsPoint(copy, 1, 1));
    EXPECT_EQ(copy.GetFirstIndex(), 9);
    // Assigned to itself, through a reference as aliasing code does.
    const QLGeoIntersection2D& itself = copy;
    copy = itself;
    EXPECT_TRUE(IsPoint(copy, 1, 1));
    // Copy over a held shape frees it (the sanitizer build sees a leak).
    copy.Copy(QLGeoIntersection2D(S(P(0, 0), P(1, 0))));
    // The source was a temporary that is gone by now, so the copy must hold a segment of its own.
    EXPECT_TRUE(IsSegment(copy, P(0, 0), P(1, 0)));
    // An explicit delete leaves a result the destructor can still free.
    copy.DeleteIntersection();
    EXPECT_EQ(copy.GetType(), QLGeoIntersection2D::kNone);
    copy.SetNone();
}

TEST(QLGeoIntersection2D, BelongsToOnlyForAPointOnAPointOrASegmentEnd) {
    const QLGeoIntersection2D point(P(1, 1));
    EXPECT_TRUE(point.BelongsTo(QLGeoIntersection2D(S(P(1, 1), P(4, 4)))));
    EXPECT_TRUE(point.BelongsTo(QLGeoIntersection2D(S(P(4, 4), P(1, 1)))));
    EXPECT_TRUE(point.BelongsTo(QLGeoIntersection2D(P(1, 1))));
    // (1, 1) is the middle of this segment, but the test compares the two ends, so lying on a
    // segment is not enough.
    EXPECT_FALSE(point.BelongsTo(QLGeoIntersection2D(S(P(0, 0), P(2, 2)))));
    EXPECT_FALSE(point.BelongsTo(QLGeoIntersection2D(P(1, 2))));
    // The relation is one-way: a segment as receiver gives false here, even against an equal
    // segment.
    EXPECT_FALSE(QLGeoIntersection2D(S(P(1, 1), P(4, 4))).BelongsTo(point));
    EXPECT_FALSE(QLGeoIntersection2D(S(P(1, 1), P(4, 4))).BelongsTo(QLGeoIntersection2D(S(P(1, 1), P(4, 4)))));
}

}  // namespace

// Lines, half-lines and segments: evaluation, equality and the meeting
// predicates, which are exact and count touching as meeting.
#include "geometry/QLGeoSegment2D.h"

#include <gtest/gtest.h>

#include "GeometryTestUtil.h"
#include "geometry/QLGeoHalfLine2D.h"
#include "geometry/QLGeoLine2D.h"

namespace {

using P = QLGeoPoint2D;

// Each pair is asked in both directions because the two roles can differ: in the row with (4,
// 0)-(6, 3), an end of b lies on a, but no end of a lies on b.
TEST(QLGeoSegment2D, SegmentPairsMeetWhenTheyCrossTouchOrOverlap) {
    // In the last row both ends of b lie on the same side of a's carrier y = x: x - y is 1 at (6,
    // 5) and 10 at (10, 0). Overlapping boxes therefore can't be taken for a meeting without a
    // side test.
    struct Case {
        QLGeoSegment2D a, b;
        bool meet;
        const char* what;
    } cases[] = {
        {{P(0, 0), P(10, 10)}, {P(0, 10), P(10, 0)}, true, "crossing"},
        {{P(0, 0), P(5, 5)}, {P(5, 5), P(10, 0)}, true, "shared end"},
        {{P(0, 0), P(10, 0)}, {P(4, 0), P(6, 3)}, true, "end on the other segment"},
        {{P(0, 0), P(10, 0)}, {P(5, 0), P(15, 0)}, true, "collinear overlap"},
        {{P(0, 0), P(4, 0)}, {P(5, 0), P(9, 0)}, false, "collinear gap"},
        {{P(0, 0), P(4, 4)}, {P(0, 1), P(4, 5)}, false, "parallel"},
        {{P(0, 0), P(10, 10)}, {P(6, 5), P(10, 0)}, false, "boxes overlap, no meeting"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.IsIntersecting(c.b), c.meet) << c.what;
        EXPECT_EQ(c.b.IsIntersecting(c.a), c.meet) << c.what << " (swapped)";
    }
}

// IsIntersecting needs the point to be on the segment itself, while IsBetween looks at the foot of
// its perpendicular and ignores the distance.
TEST(QLGeoSegment2D, PointOnSegmentAndFootBetweenEnds) {
    const QLGeoSegment2D diagonal(P(0, 0), P(1, 1));
    EXPECT_TRUE(diagonal.IsIntersecting(P(0, 0)));
    EXPECT_TRUE(diagonal.IsIntersecting(P(1, 1)));
    // 0.5 has an exact float form, so this point lies exactly on the carrier and needs no
    // tolerance.
    EXPECT_TRUE(diagonal.IsIntersecting(P(0.5f, 0.5f)));
    EXPECT_FALSE(diagonal.IsIntersecting(P(2, 2)));        // on the carrier, out of the box
    EXPECT_FALSE(diagonal.IsIntersecting(P(0.5f, 0.6f)));  // in the box, off the carrier

    const QLGeoSegment2D base(P(0, 0), P(10, 0));
    // The foot of (5, 100) is (5, 0), inside 0..10, so the height of 100 doesn't matter.
    EXPECT_TRUE(base.IsBetween(P(5, 100)));
    // The foot falls on the end (10, 0) itself: the ends are included.
    EXPECT_TRUE(base.IsBetween(P(10, -3)));
    // This point is on the carrier, but its foot is at 11, past the end at 10.
    EXPECT_FALSE(base.IsBetween(P(11, 0)));
}

TEST(QLGeoLine2D, LinesAndHalfLinesMeet) {
    const QLGeoLine2D xAxis(P(0, 0), P(1, 0));
    // A half-line from a point of the line meets it whatever its direction.
    EXPECT_TRUE(xAxis.IsIntersecting(QLGeoHalfLine2D(P(5, 0), P(5, 7))));
    // The directions are parallel here, so a parallel test alone can't mean "no meeting"; the
    // origin has to be checked against the line too.
    EXPECT_TRUE(xAxis.IsIntersecting(QLGeoHalfLine2D(P(5, 0), P(9, 0))));
    EXPECT_FALSE(xAxis.IsIntersecting(QLGeoHalfLine2D(P(0, 2), P(5, 2))));   // parallel, off it
    // From (0, 2) along (1, -1) the ray reaches y = 0 at (2, 0), past its second point, which
    // gives a direction and no end.
    EXPECT_TRUE(xAxis.IsIntersecting(QLGeoHalfLine2D(P(0, 2), P(1, 1))));    // heading to it
    EXPECT_FALSE(xAxis.IsIntersecting(QLGeoHalfLine2D(P(0, 2), P(1, 3))));   // heading away
    EXPECT_TRUE(QLGeoHalfLine2D(P(0, -2), P(1, -1)).IsIntersecting(xAxis));

    // The lines meet at (1.5, 0), outside both defining pairs of points, as a line has no ends.
    EXPECT_TRUE(xAxis.IsIntersecting(QLGeoLine2D(P(3, 3), P(4, 5))));
    // The same carrier given by other points in the opposite direction counts as meeting.
    EXPECT_TRUE(xAxis.IsIntersecting(QLGeoLine2D(P(7, 0), P(-2, 0))));
    EXPECT_FALSE(xAxis.IsIntersecting(QLGeoLine2D(P(7, 1), P(-2, 1))));

    EXPECT_TRUE(xAxis.IsIntersecting(QLGeoSegment2D(P(3, -1), P(3, 1))));
    // One end on the line is enough; the next case has both ends above it, at y = 1 and 2.
    EXPECT_TRUE(xAxis.IsIntersecting(QLGeoSegment2D(P(3, 0), P(3, 1))));
    EXPECT_FALSE(xAxis.IsIntersecting(QLGeoSegment2D(P(3, 1), P(3, 2))));
    EXPECT_TRUE(QLGeoSegment2D(P(3, -1), P(4, 1)).IsIntersecting(xAxis));

    const QLGeoHalfLine2D ray(P(0, 0), P(1, 1));
    EXPECT_TRUE(ray.IsIntersecting(QLGeoSegment2D(P(5, 0), P(5, 10))));
    // The carrier y = x would cross this segment at (-5, -5), so it is the ray's origin that rules
    // the meeting out.
    EXPECT_FALSE(ray.IsIntersecting(QLGeoSegment2D(P(-5, 0), P(-5, -10))));  // behind the origin
    EXPECT_TRUE(QLGeoSegment2D(P(5, 0), P(5, 10)).IsIntersecting(ray));
}

// Converging rays meet at (5, 5), well past their second points. In the diverging row b's carrier
// does reach the x axis, at (0, 0), but that lies behind b's origin (5, 5).
TEST(QLGeoHalfLine2D, HalfLinePairsMeetOnlyWhereTheyReallyDo) {
    struct Case {
        QLGeoHalfLine2D a, b;
        bool meet;
        const char* what;
    } cases[] = {
        {{P(0, 0), P(1, 1)}, {P(10, 0), P(9, 1)}, true, "converging"},
        {{P(0, 0), P(1, 1)}, {P(10, 0), P(11, 1)}, false, "parallel"},
        {{P(0, 0), P(-1, -1)}, {P(10, 0), P(11, 1)}, false, "parallel, apart"},
        {{P(0, 0), P(1, 0)}, {P(5, 5), P(6, 6)}, false, "diverging"},
        {{P(0, 0), P(1, 0)}, {P(4, 0), P(3, 0)}, true, "collinear, facing"},
        {{P(0, 0), P(1, 0)}, {P(-4, 0), P(-5, 0)}, false, "collinear, back to back"},
        {{P(0, 0), P(1, 0)}, {P(0, 0), P(0, 1)}, true, "shared origin"},
    };
    // Unlike the segment table, this one runs each row in the listed order alone; a case that
    // depends on the swap needs a row of its own.
    for (const Case& c : cases)
        EXPECT_EQ(c.a.IsIntersecting(c.b), c.meet) << c.what;
}

TEST(QLGeoLine2D, EqualityAndEvaluation) {
    // Vertical lines have no finite slope, so equality has to tell x = 1 from x = 2 without one.
    EXPECT_NE(QLGeoLine2D(P(1, 0), P(1, 5)), QLGeoLine2D(P(2, 0), P(2, 5)));
    EXPECT_EQ(QLGeoLine2D(P(1, 0), P(1, 5)), QLGeoLine2D(P(1, 9), P(1, 2)));
    // All four points satisfy y = x + 1, so the order and choice of points don't count; the next
    // pair has the same slope but offsets 1 and 2.
    EXPECT_EQ(QLGeoLine2D(P(0, 1), P(2, 3)), QLGeoLine2D(P(5, 6), P(-1, 0)));
    EXPECT_NE(QLGeoLine2D(P(0, 1), P(2, 3)), QLGeoLine2D(P(0, 2), P(2, 4)));

    // Opposite rays from one origin are equal; segments compare their ends.
    EXPECT_EQ(QLGeoHalfLine2D(P(1, 1), P(2, 2)), QLGeoHalfLine2D(P(1, 1), P(0, 0)));
    // Both rays run along y = x, and the differing origins alone make them unequal.
    EXPECT_NE(QLGeoHalfLine2D(P(1, 1), P(2, 2)), QLGeoHalfLine2D(P(0, 0), P(2, 2)));
    EXPECT_EQ(QLGeoSegment2D(P(2, 3), P(5, 7)), QLGeoSegment2D(P(5, 7), P(2, 3)));
    // Negation keeps the origin and mirrors the second point through it: (1, 1) - (1, 2) = (0,
    // -1).
    const QLGeoHalfLine2D back = -QLGeoHalfLine2D(P(1, 1), P(2, 3));
    EXPECT_TRUE(SamePoint(back.p1, 1, 1));
    EXPECT_TRUE(SamePoint(back.p2, 0, -1));

    EXPECT_EQ(QLGeoLine2D(P(0, 3), P(10, 3)).EvalY(5), 3.0f);
    EXPECT_EQ(QLGeoLine2D(P(2, 0), P(2, 10)).EvalX(7), 2.0f);
    // The line is y = 1 + 2x, so x = 1 gives 3 and, on the next line, y = 3 gives 1; these small
    // values are exact in float.
    EXPECT_EQ(QLGeoLine2D(P(0, 1), P(2, 5)).EvalY(1), 3.0f);
    EXPECT_EQ(QLGeoLine2D(P(0, 1), P(2, 5)).EvalX(3), 1.0f);

    QLGeoLine2D l(P(1, 1), QLGeoVector2D(2, 0));
    EXPECT_TRUE(SamePoint(l.p2, 3, 1));
    // SetVector keeps p1 and moves p2 to p1 + vector: (1 + 0, 1 + 4).
    l.SetVector(QLGeoVector2D(0, 4));
    EXPECT_TRUE(SamePoint(l.p2, 1, 5));
}

}  // namespace

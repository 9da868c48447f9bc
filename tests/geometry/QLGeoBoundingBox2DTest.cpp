// The box: its empty state, growing and moving, its record on disk and its
// tests against points, boxes and straight shapes.
#include "geometry/QLGeoBoundingBox2D.h"

#include <gtest/gtest.h>

#include "GeometryTestUtil.h"
#include "engine/QLFile.h"
#include "DataFolderTest.h"

namespace {

using P = QLGeoPoint2D;
using B = QLGeoBoundingBox2D;

// The flag decides, not the corners: the point, segment, line and box tests answer false and
// trivial rejection answers true, including when the empty box is the argument. IsOK still holds,
// so it does not tell whether the box is somewhere.
TEST(QLGeoBoundingBox2D, AnEmptyBoxTakesPartInNothing) {
    const B empty;
    EXPECT_FALSE(empty.IsSomewhere());
    EXPECT_TRUE(empty.IsOK());
    EXPECT_FALSE(empty.IsInside_p(P(0, 0)));
    EXPECT_FALSE(empty.IsIntersecting(P(0, 0)));
    EXPECT_FALSE(empty.IsBoxed(P(0, 0)));
    EXPECT_FALSE(empty.IsOnBoundary(P(0, 0)));
    EXPECT_FALSE(empty.IsInside_s(QLGeoSegment2D(P(0, 0), P(0, 0))));
    EXPECT_FALSE(empty.IsInside_b(B(0, 0)));
    EXPECT_FALSE(B(-1, -1, 1, 1).IsInside_b(empty));
    EXPECT_FALSE(empty.IsIntersecting(QLGeoSegment2D(P(-1, 0), P(1, 0))));
    EXPECT_FALSE(empty.IsIntersecting(QLGeoLine2D(P(-1, 0), P(1, 0))));
    EXPECT_FALSE(empty.IsIntersecting(QLGeoHalfLine2D(P(0, 0), P(1, 0))));
    EXPECT_FALSE(empty.IsIntersecting(B(0, 0)));
    EXPECT_FALSE(B(0, 0).IsIntersecting(empty));
    EXPECT_TRUE(empty.IsTriviallyRejected(QLGeoSegment2D(P(0, 0), P(0, 0))));
    EXPECT_TRUE(empty.IsTriviallyRejected(QLGeoLine2D(P(-1, 1), P(1, 0))));
    EXPECT_TRUE(empty.IsTriviallyRejected(QLGeoHalfLine2D(P(0, 0), P(1, 0))));
    EXPECT_TRUE(empty.IsTriviallyRejected(B(0, 0)));
    EXPECT_TRUE(B(0, 0).IsTriviallyRejected(empty));

    // Moving keeps the flag; copying an empty box copies only the flag.
    EXPECT_FALSE((empty + QLGeoVector2D(1, 1)).IsSomewhere());
    B target(1, 2, 3, 4);
    target = empty;
    EXPECT_FALSE(target.IsSomewhere());
    // The old corners survive the assignment, so the corners of an empty box can be stale; ask
    // IsSomewhere before using them.
    EXPECT_TRUE(SamePoint(target.GetMin(), 1, 2));
    EXPECT_TRUE(SamePoint(target.GetMax(), 3, 4));
}

TEST(QLGeoBoundingBox2D, ConstructionKeepsCornersAsGiven) {
    // The two-point constructor does not sort. With min (5, 5) above max (1, 1) IsOK fails, and
    // (3, 3), though between the two, is not inside.
    const B unordered(P(5, 5), P(1, 1));
    EXPECT_TRUE(SamePoint(unordered.GetMin(), 5, 5));
    EXPECT_TRUE(SamePoint(unordered.GetMax(), 1, 1));
    EXPECT_FALSE(unordered.IsOK());
    EXPECT_FALSE(unordered.IsInside_p(P(3, 3)));

    // A corner with signed extents does get sorted: x runs from 10 - 4 = 6 to 10, y from 10 to 10
    // + 6 = 16.
    const B spanned(P(10, 10), -4, 6);
    EXPECT_TRUE(spanned.IsSomewhere());
    EXPECT_TRUE(SamePoint(spanned.GetMin(), 6, 10));
    EXPECT_TRUE(SamePoint(spanned.GetMax(), 10, 16));

    const B fromSegment(QLGeoSegment2D(P(4, 1), P(2, 3)));
    EXPECT_TRUE(SamePoint(fromSegment.GetMin(), 2, 1));
    EXPECT_TRUE(SamePoint(fromSegment.GetMax(), 4, 3));
    EXPECT_TRUE(SamePoint(fromSegment.GetCenter(), 3, 2));

    B box;
    // Set answers whether the corners are in order, which 3 > 1 in x breaks here, but it raises
    // the flag either way.
    EXPECT_FALSE(box.Set(P(3, 0), P(1, 1)));
    EXPECT_TRUE(box.IsSomewhere());
    EXPECT_TRUE(box.Set(P(0, 0), P(1, 1)));
    box.Reset();
    EXPECT_FALSE(box.IsSomewhere());
    EXPECT_TRUE(SamePoint(box.GetMax(), 1, 1));
}

TEST(QLGeoBoundingBox2D, GrowingMovingAndScaling) {
    B box;
    box.Expand(P(3, 4));
    EXPECT_TRUE(box.IsSomewhere());
    EXPECT_TRUE(SamePoint(box.GetMin(), 3, 4));
    EXPECT_TRUE(SamePoint(box.GetMax(), 3, 4));
    box.Expand(QLGeoSegment2D(P(1, 9), P(5, 6)));
    EXPECT_TRUE(SamePoint(box.GetMin(), 1, 4));
    EXPECT_TRUE(SamePoint(box.GetMax(), 5, 9));
    box.Expand(box);
    EXPECT_TRUE(SamePoint(box.GetMax(), 5, 9));

    B empty;
    empty.Expand(B());
    EXPECT_FALSE(empty.IsSomewhere());
    box.Expand(B());
    EXPECT_TRUE(SamePoint(box.GetMin(), 1, 4));

    box += QLGeoVector2D(1, -1);
    EXPECT_TRUE(SamePoint(box.GetMin(), 2, 3));
    box -= QLGeoVector2D(2, 3);
    EXPECT_TRUE(SamePoint(box.GetMin(), 0, 0));
    // Scaling multiplies both corners without swapping them, so a negative factor leaves max at
    // (-4, -5), below min, and IsOK turns false.
    box *= -1.0f;
    EXPECT_TRUE(SamePoint(box.GetMax(), -4, -5));
    EXPECT_FALSE(box.IsOK());
    EXPECT_TRUE(SamePoint((B(0, 0, 1, 1) - QLGeoVector2D(1, 1)).GetMin(), -1, -1));
}

// IsInside_p takes in the upper borders; IsBoxed takes in the lower ones but not the upper, so
// boxes laid side by side claim a shared border point once. IsOnBoundary needs the point within
// the box as well: (10, 6) has the right x but lies above y = 5.
TEST(QLGeoBoundingBox2D, PointTestsOnTheBorders) {
    const B box(0, 0, 10, 5);
    EXPECT_TRUE(box.IsInside_p(P(10, 5)));
    EXPECT_FALSE(box.IsBoxed(P(10, 5)));
    EXPECT_FALSE(box.IsBoxed(P(10, 2)));
    EXPECT_TRUE(box.IsBoxed(P(0, 0)));
    EXPECT_TRUE(box.IsOnBoundary(P(10, 2)));
    EXPECT_TRUE(box.IsOnBoundary(P(4, 0)));
    EXPECT_FALSE(box.IsOnBoundary(P(4, 2)));
    EXPECT_FALSE(box.IsOnBoundary(P(10, 6)));
    EXPECT_TRUE(box.IsInside_s(QLGeoSegment2D(P(0, 0), P(10, 5))));
    EXPECT_FALSE(box.IsInside_s(QLGeoSegment2D(P(0, 0), P(11, 5))));
    EXPECT_TRUE(box.IsInside_b(B(1, 1, 10, 5)));
    EXPECT_FALSE(box.IsInside_b(B(1, 1, 10, 6)));
}

// Bounds are compared inclusively, so a shared edge at x = 10 or a shared corner at (10, 10) is
// enough, while a gap of 0.5 in y already means rejection.
TEST(QLGeoBoundingBox2D, BoxesThatTouchIntersect) {
    const B box(0, 0, 10, 10);
    EXPECT_TRUE(box.IsIntersecting(B(10, 0, 20, 10)));
    EXPECT_FALSE(box.IsTriviallyRejected(B(10, 0, 20, 10)));
    EXPECT_TRUE(box.IsIntersecting(B(10, 10, 20, 20)));
    EXPECT_TRUE(box.IsIntersecting(B(2, 2, 3, 3)));
    EXPECT_FALSE(box.IsIntersecting(B(11, 0, 20, 10)));
    EXPECT_TRUE(box.IsTriviallyRejected(B(0, 10.5f, 10, 20)));
}

TEST(QLGeoBoundingBox2D, StraightShapesAgainstTheBox) {
    const B small(2, 2, 3, 3);
    EXPECT_TRUE(small.IsIntersecting(QLGeoLine2D(P(0, 0), P(1, 1))));
    EXPECT_TRUE(small.IsIntersecting(QLGeoLine2D(P(5, -1), P(-1, 5))));  // only the corner (2, 2)
    EXPECT_FALSE(small.IsIntersecting(QLGeoLine2D(P(5, -1.5f), P(-1, 4.5f))));
    EXPECT_TRUE(B(0, 0, 4, 4).IsTriviallyRejected(QLGeoLine2D(P(5, 0), P(5, 1))));
    // The line y = x - 5 misses the box too, being at y = -1 for x = 4, but the cheap test does
    // not find out: false from IsTriviallyRejected is no proof of a meeting.
    EXPECT_FALSE(B(0, 0, 4, 4).IsTriviallyRejected(QLGeoLine2D(P(5, 0), P(6, 1))));

    const B box(0, 0, 10, 10);
    EXPECT_TRUE(box.IsIntersecting(QLGeoSegment2D(P(-1, 5), P(11, 5))));
    EXPECT_TRUE(box.IsIntersecting(QLGeoSegment2D(P(5, 5), P(50, 50))));
    // At x = 0 this segment is at about y = 10.7, above the corner (0, 10), although its bounding
    // box overlaps the box.
    EXPECT_FALSE(box.IsIntersecting(QLGeoSegment2D(P(-5, 8), P(8, 15))));
    EXPECT_FALSE(box.IsIntersecting(QLGeoSegment2D(P(-5, -1), P(15, -1))));
    EXPECT_TRUE(QLGeoSegment2D(P(-1, 5), P(11, 5)).IsIntersecting(box));

    EXPECT_TRUE(box.IsIntersecting(QLGeoHalfLine2D(P(-5, 5), P(-4, 5))));
    // Same start, opposite direction: the half-line leads away from the box, where a full line
    // would cross it.
    EXPECT_FALSE(box.IsIntersecting(QLGeoHalfLine2D(P(-5, 5), P(-6, 5))));
    EXPECT_TRUE(box.IsTriviallyRejected(QLGeoHalfLine2D(P(5, 20), P(5, 30))));
    EXPECT_FALSE(box.IsIntersecting(QLGeoHalfLine2D(P(-5, 5), P(-4, -6))));  // passes below
    EXPECT_TRUE(box.IsIntersecting(QLGeoHalfLine2D(P(5, 5), P(5, 6))));
}

class QLGeoBoundingBox2DFile : public DataFolderTest {};

TEST_F(QLGeoBoundingBox2DFile, RecordIsFourFloatsWithoutTheFlag) {
    {
        QLFile out("box.bin", QLFile::kWrite);
        B box(1, 2, 3, 4);
        EXPECT_TRUE(box.Serialize(out));
    }
    // The length is given because the data holds NUL bytes; its 16 bytes are min x, min y, max x
    // and max y.
    EXPECT_EQ(ReadFile("box.bin"), std::string("\x00\x00\x80\x3f\x00\x00\x00\x40\x00\x00\x40\x40\x00\x00\x80\x40", 16));
    QLFile in("box.bin", QLFile::kRead);
    B read;
    EXPECT_TRUE(read.Serialize(in));
    EXPECT_FALSE(read.IsSomewhere());  // reading leaves the flag
    EXPECT_TRUE(SamePoint(read.GetMin(), 1, 2));
    EXPECT_TRUE(SamePoint(read.GetMax(), 3, 4));
}

TEST_F(QLGeoBoundingBox2DFile, TruncatedRecordStopsAtTheFailingField) {
    WriteFile("short.bin", std::string("\x00\x00\x80\x3f\x00\x00\x00\x40\x00\x00\x40\x40", 12));
    // Must be in place before the read, or the error report goes uncaught.
    LogCapture log;
    QLFile in("short.bin", QLFile::kRead);
    B box(9, 9, 9, 9);
    EXPECT_FALSE(box.Serialize(in));
    EXPECT_TRUE(box.IsSomewhere());
    // Twelve bytes hold three floats: min x, min y and max x are replaced, max y keeps its 9, and
    // the flag stays as it was.
    EXPECT_TRUE(SamePoint(box.GetMin(), 1, 2));
    EXPECT_TRUE(SamePoint(box.GetMax(), 3, 9));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("short.bin, file, offset 12: 4 bytes wanted, 0 left"), std::string::npos)
        << log.Lines()[0];
}

}  // namespace

/*
 * Checks the conversion between screen coordinates and a layout frame, which has its own origin
 * and a direction for each axis. Points and boxes hold layout coordinates together with a pointer
 * to their layout, and convert when they are built from or cast to screen types. Boxes sort their
 * corners after a conversion, since a reversed axis swaps minimum and maximum.
 */
#include "ui/fonts/QLLayout.h"

#include <gtest/gtest.h>

#include "ui/fonts/QLLayoutBox.h"
#include "ui/fonts/QLLayoutPoint.h"

namespace {

TEST(QLLayout, MapsEachAxisByItsOrientation) {
    QLLayout mirrored(QLGeoBoundingBox2D(0, 0, 200, 100), QLGeoPoint2D(100, 50), QLLayout::RightToLeft,
                      QLLayout::BottomToTop);
    // A reversed axis counts from the origin towards lower screen values: 100 - 90 = 10 and 50 -
    // 40 = 10. The plain layout below gives 90 - 100 = -10.
    QLLayoutPoint point(&mirrored, QLGeoPoint2D(90, 40));
    EXPECT_EQ(point.x, 10.0f);
    EXPECT_EQ(point.y, 10.0f);
    EXPECT_EQ(static_cast<QLGeoPoint2D>(point), QLGeoPoint2D(90, 40));

    QLLayout plain(QLGeoBoundingBox2D(0, 0, 200, 100), QLGeoPoint2D(100, 50), QLLayout::LeftToRight,
                   QLLayout::TopToBottom);
    float x = 90;
    plain.HorizontalMapTo(x, QLLayout::ScreenToLayout);
    EXPECT_EQ(x, -10.0f);
    plain.HorizontalMapTo(x, QLLayout::LayoutToScreen);
    EXPECT_EQ(x, 90.0f);
    // A map type outside the enumeration leaves the value as it was.
    plain.VerticalMapTo(x, static_cast<QLLayout::MapType>(7));
    EXPECT_EQ(x, 90.0f);

    // The screen box taken into the frame, corners sorted.
    const QLLayoutBox& box = mirrored.GetBoundingBox();
    EXPECT_EQ(box.mpointMin.x, -100.0f);
    EXPECT_EQ(box.mpointMin.y, -50.0f);
    EXPECT_EQ(box.mpointMax.x, 100.0f);
    EXPECT_EQ(box.mpointMax.y, 50.0f);
}

TEST(QLLayout, PointsAndBoxes) {
    QLLayout layout(QLGeoBoundingBox2D(0, 0, 200, 100), QLGeoPoint2D(100, 50), QLLayout::RightToLeft,
                    QLLayout::TopToBottom);
    QLLayoutPoint a(&layout, 5, 5);
    EXPECT_TRUE(a.IsInsideLayout());
    a += QLGeoVector2D(100, 0);  // past the left edge of the screen box
    EXPECT_FALSE(a.IsInsideLayout());
    EXPECT_TRUE(QLLayoutPoint(&layout, 100, 50).IsInsideLayout());  // borders count
    EXPECT_TRUE(QLLayoutPoint(&layout, 2, 2) > QLLayoutPoint(&layout, 1, 1));
    // Greater means greater on both axes; equal y is enough to make it false.
    EXPECT_FALSE(QLLayoutPoint(&layout, 2, 1) > QLLayoutPoint(&layout, 1, 1));
    a = QLGeoPoint2D(90, 60);
    EXPECT_EQ(a.x, 10.0f);
    EXPECT_EQ(a.y, 10.0f);
    EXPECT_EQ(a.GetLayout(), &layout);

    // Negative sizes extend the box towards lower values: from (10, 20) to (6, 12), then sorted.
    const QLLayoutBox box(QLLayoutPoint(&layout, 10, 20), -4, -8);
    EXPECT_EQ(box.mpointMin.x, 6.0f);
    EXPECT_EQ(box.mpointMin.y, 12.0f);
    EXPECT_EQ(box.mpointMax.GetLayout(), &layout);
    // The mirrored x swaps the corners again: 100 - 10 = 90 and 100 - 6 = 94, while y gives 50 +
    // 12 = 62 and 50 + 20 = 70.
    const QLGeoBoundingBox2D screen = box;
    EXPECT_EQ(screen.GetMin(), QLGeoPoint2D(90, 62));
    EXPECT_EQ(screen.GetMax(), QLGeoPoint2D(94, 70));

    const QLLayoutBox clipped = box.Clip(QLLayoutBox(&layout, 8, 0, 30, 15));
    EXPECT_EQ(clipped.mpointMin.x, 8.0f);
    EXPECT_EQ(clipped.mpointMax.y, 15.0f);
    const QLLayoutBox apart = box.Clip(QLLayoutBox(&layout, 50, 50, 60, 60));
    // Boxes that do not meet give an inverted result, minimum 50 over maximum 10, by which callers
    // can tell it is empty.
    EXPECT_GT(apart.mpointMin.x, apart.mpointMax.x);

    QLLayoutBox moved(&layout, QLGeoBoundingBox2D(90, 40, 95, 45));
    EXPECT_EQ(moved.mpointMin.x, 5.0f);
    EXPECT_EQ(moved.mpointMax.x, 10.0f);
    // The vector is added in layout units: y ran from -10 to -5, so its maximum becomes -4.
    moved += QLGeoVector2D(1, 1);
    EXPECT_EQ(moved.mpointMax.y, -4.0f);
    EXPECT_TRUE(moved.IsInsideLayout());

    // Without a frame a point maps to itself.
    const QLLayoutPoint loose;
    EXPECT_EQ(static_cast<QLGeoPoint2D>(loose), QLGeoPoint2D(0, 0));
    EXPECT_FALSE(loose.IsInsideLayout());
}

}  // namespace

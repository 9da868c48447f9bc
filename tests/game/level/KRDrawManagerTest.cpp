// The game's drawing layer: translucent polygons given in map points are
// clipped to the view, placed relative to its corner and scaled by the zoom.
#include "game/level/KRDrawManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "../../engine/DrawTestSupport.h"
#include "engine/QLDrawViewport.h"
#include "game/spatial/KRSector.h"
#include "geometry/QLGeoPolygon2DList.h"
#include "geometry/QLGeoSegment2D.h"

namespace {

// A 32 x 32 surface shows the map square from (100, 100) to (131, 131), so at zoom 1 a map point
// minus 100 is its pixel. The probe positions in the tests are worked out that way.
class KRDrawManagerTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        mSurface = Solid(32, 32, 0);
        mDraw.mulTargetSurface = mSurface;
        mDraw.mViewBox = QLGeoBoundingBox2D(100, 100, 131, 131);
    }

    // Adds the corners in order round the outline without repeating the first, so the closing edge
    // from (x0, y1) back to (x0, y0) is implied.
    static QLGeoPolygon2DList Square(float x0, float y0, float x1, float y1) {
        QLGeoPolygon2DList square;
        for (const QLGeoPoint2D& p : {QLGeoPoint2D(x0, y0), QLGeoPoint2D(x1, y0), QLGeoPoint2D(x1, y1),
                                      QLGeoPoint2D(x0, y1)})
            square.AddLast(p);
        return square;
    }

    // Constructing it is enough to register it in both static manager pointers, which the first
    // test checks.
    KRDrawManager mDraw{&mManager};
    uint32_t mSurface = 0;
};

TEST_F(KRDrawManagerTest, APolygonIsFilledWhereTheViewShowsIt) {
    EXPECT_EQ(KRDrawManager::mpDrawManager, &mDraw);
    EXPECT_EQ(KRDrawManagerInterface::mpDrawManagerInterface, &mDraw);
    // Corners 104 and 112 land on pixels 4 and 12, so (8, 8) is well inside and (20, 20) well
    // outside.
    mDraw.DrawAlphaConstantPolygon(Square(104, 104, 112, 112), 0xFFFFFF, 255, false);
    EXPECT_NE(Pixel(mSurface, 8, 8), 0);
    EXPECT_EQ(Pixel(mSurface, 20, 20), 0);

    // Nothing is cleared between the two draws. The first square ended at pixel 12, so ink at (26,
    // 26) can only come from this one, which spans (110 - 100) x 2 = 20 to 28.
    mDraw.mfZoom = 2.0f;
    mDraw.DrawAlphaConstantPolygon(Square(110, 110, 114, 114), 0xFFFFFF, 255, false);
    EXPECT_NE(Pixel(mSurface, 26, 26), 0) << "(13 - 0) x 2";
}

// A translucent fill blends each pixel once: no part of the polygon shows a
// second colour. The L is concave; its notch stays bare.
TEST_F(KRDrawManagerTest, ATranslucentPolygonShowsOneColour) {
    // On the surface the arms run from 2 to 26 and are 8 pixels thick. The bare notch is the area
    // beyond 10 in both x and y.
    QLGeoPolygon2DList ell;
    for (const QLGeoPoint2D& p : {QLGeoPoint2D(102, 102), QLGeoPoint2D(126, 102), QLGeoPoint2D(126, 110),
                                  QLGeoPoint2D(110, 110), QLGeoPoint2D(110, 126), QLGeoPoint2D(102, 126)})
        ell.AddLast(p);
    struct Case {
        const char* what;
        QLGeoPolygon2DList polygon;
    };
    for (const Case& c : {Case{"square", Square(102, 102, 126, 126)}, Case{"L", ell}}) {
        SCOPED_TRACE(c.what);
        // Each shape needs a fresh black surface, since blending over the previous shape would
        // give a different colour.
        mSurface = Solid(32, 32, 0);
        mDraw.mulTargetSurface = mSurface;
        mDraw.DrawAlphaConstantPolygon(c.polygon, 0xFF0000, 128, false);
        // Taken from the corner that both shapes cover. The other pixels are compared with it
        // instead of a fixed value, so the rounding of the blend does not matter.
        const uint16_t ink = Pixel(mSurface, 4, 4);
        EXPECT_NE(ink, 0);
        // These points lie in both shapes: along each arm, beside the corner and near the arm
        // ends. A fill made of overlapping pieces would blend some of them twice.
        for (const auto& [x, y] : {std::pair{20, 4}, std::pair{4, 20}, std::pair{6, 3}, std::pair{3, 6},
                                   std::pair{23, 7}, std::pair{7, 23}})
            EXPECT_EQ(Pixel(mSurface, x, y), ink) << x << ", " << y;
        // The square has four points and the L six, so the size tells which shape should cover
        // (20, 20).
        EXPECT_EQ(Pixel(mSurface, 20, 20), c.polygon.Size() == 4 ? ink : 0) << "the L's notch";
    }
}

TEST_F(KRDrawManagerTest, APolygonClippedToFewerThanThreePointsDrawsNothing) {
    const std::vector<uint16_t> blank = Read(mSurface);
    // The square lies wholly beyond the view's far edge at 131, so clipping leaves no points at
    // all.
    mDraw.DrawAlphaConstantPolygon(Square(200, 200, 220, 220), 0xFFFFFF, 255, false);
    QLGeoPolygon2DList line;  // two points: nothing to fill
    line.AddLast(QLGeoPoint2D(105, 105));
    line.AddLast(QLGeoPoint2D(120, 120));
    mDraw.DrawAlphaConstantPolygon(line, 0xFFFFFF, 255, false);
    EXPECT_EQ(Read(mSurface), blank);
}

TEST_F(KRDrawManagerTest, ASectorIsFilledThroughTheDrawingLayer) {
    KRSector sector;
    for (const QLGeoPoint2D& p : {QLGeoPoint2D(102, 102), QLGeoPoint2D(110, 102), QLGeoPoint2D(110, 110),
                                  QLGeoPoint2D(102, 110)})
        sector.AddLast(p);
    // The sector is handed no manager, yet its fill must land on mDraw's surface. Its corners 102
    // and 110 become pixels 2 and 10.
    sector.DisplayAlpha(0xFFFFFF, 255, false);
    EXPECT_NE(Pixel(mSurface, 5, 5), 0);
    EXPECT_EQ(Pixel(mSurface, 15, 15), 0);
}

// A viewport over memory with a guard band around it: plotting must keep
// inside the width, height and pitch it is given.
struct GuardedViewport {
    // The pitch is 4 pixels wider than the view, which leaves a guard strip to the right of each
    // row. With 4 guard rows above and below, the block is 20 x 20 pixels.
    static constexpr uint16_t kWidth = 16, kHeight = 12, kPitchPixels = 20, kGuardRows = 4;
    // The pitch is given in bytes, hence 20 x 2 = 40. The view points into this object's own
    // memory, so a copied GuardedViewport would still draw into the original's.
    GuardedViewport() : memory((kHeight + 2 * kGuardRows) * kPitchPixels, 0) {
        view.musWidth = kWidth;
        view.musHeight = kHeight;
        view.mulPitch = kPitchPixels * 2;
        view.mpPixels = memory.data() + kGuardRows * kPitchPixels;
    }
    // Takes view coordinates and also reaches the guards: y may run from -4 to 15 and x from 0 to
    // 19. For example (5, 6) is word (6 + 4) x 20 + 5 = 205.
    uint16_t At(int x, int y) const { return memory[(y + kGuardRows) * kPitchPixels + x]; }
    // Counts non-zero pixels, so a test has to plot in a non-zero colour.
    int CountInside() const {
        int count = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) count += At(x, y) != 0;
        return count;
    }
    // A write just left of a row is caught too, because x = -1 is column 19 of the row above,
    // which is guard strip.
    bool GuardsClean() const {
        for (int y = -kGuardRows; y < kHeight + kGuardRows; ++y)
            for (int x = 0; x < kPitchPixels; ++x)
                if ((y < 0 || y >= kHeight || x >= kWidth) && At(x, y) != 0) return false;
        return true;
    }
    std::vector<uint16_t> memory;
    QLDrawViewport view;
};

TEST_F(KRDrawManagerTest, ARadiusOfZeroPlotsTheCentreOnly) {
    GuardedViewport port;
    mDraw.DrawEllipse(port.view, QLGeoPoint2D(105, 106), 0, 0xFFFF);
    EXPECT_EQ(port.CountInside(), 1);
    EXPECT_EQ(port.At(5, 6), 0xFFFF);
    // A second viewport is used because the ellipse's pixel would otherwise hide a circle that
    // plots nothing.
    GuardedViewport circle;
    mDraw.DrawCircle(circle.view, QLGeoPoint2D(105, 106), 0, 0xFFFF);
    EXPECT_EQ(circle.CountInside(), 1);
}

TEST_F(KRDrawManagerTest, EllipsesAndCirclesAreSymmetricAndFlattenedOnTheGround) {
    GuardedViewport circle;
    mDraw.DrawCircle(circle.view, QLGeoPoint2D(108, 106), 4, 1);
    // The centre is (8, 6) and the radius 4, so these are the outermost points right, left, below
    // and above.
    for (auto [x, y] : {std::pair{12, 6}, {4, 6}, {8, 10}, {8, 2}}) EXPECT_EQ(circle.At(x, y), 1) << x << "," << y;
    // Only the outline is plotted, so the centre stays bare.
    EXPECT_EQ(circle.At(8, 6), 0);
    GuardedViewport ellipse;
    mDraw.DrawEllipse(ellipse.view, QLGeoPoint2D(108, 106), 4, 1);
    // b = 4 x 0.5736: the top and bottom rows are 2 from the centre.
    EXPECT_EQ(ellipse.At(8, 8), 1);
    EXPECT_EQ(ellipse.At(8, 4), 1);
    EXPECT_EQ(ellipse.At(12, 6), 1);
    // Row 9 is 3 from the centre row. An ellipse that was not flattened would cross it on its way
    // down to row 10.
    for (int x = 0; x < GuardedViewport::kWidth; ++x) EXPECT_EQ(ellipse.At(x, 9), 0);
}

TEST_F(KRDrawManagerTest, ShapesPartlyOrFarOutsideWriteNothingOutsideTheViewport) {
    // The first two centres are opposite corner pixels of the viewport and the third lies 5 pixels
    // left of it. The last two are beyond the range of 16 bits, so narrowing them could bring a
    // far shape back into view.
    for (const QLGeoPoint2D& centre : {QLGeoPoint2D(100, 100), QLGeoPoint2D(115, 111), QLGeoPoint2D(95, 108),
                                       QLGeoPoint2D(1e9f, -1e9f), QLGeoPoint2D(-40000, 40000)}) {
        GuardedViewport port;
        mDraw.DrawEllipse(port.view, centre, 9, 0xFFFF);
        mDraw.DrawCircle(port.view, centre, 9, 0xFFFF);
        EXPECT_TRUE(port.GuardsClean()) << centre.x << "," << centre.y;
    }
    GuardedViewport port;
    // The centre is pixel (0, 0), so three quarters of the circle fall outside. Dropping a whole
    // shape because part of it is outside would fail here.
    mDraw.DrawCircle(port.view, QLGeoPoint2D(100, 100), 5, 0xFFFF);
    EXPECT_GT(port.CountInside(), 0) << "the visible quarter is drawn";
}

TEST_F(KRDrawManagerTest, TheZoomScalesTheCentreAndTheRadius) {
    GuardedViewport port;
    mDraw.mfZoom = 2.0f;
    mDraw.DrawCircle(port.view, QLGeoPoint2D(104, 103), 2, 1);  // centre (8, 6), radius 4
    // 8 + 4 = 12 across and 6 - 4 = 2 up. With an unscaled radius of 2 both pixels would be
    // missed.
    EXPECT_EQ(port.At(12, 6), 1);
    EXPECT_EQ(port.At(8, 2), 1);
}

TEST_F(KRDrawManagerTest, AGaugeFillsItsFractionOverTheBackground) {
    // The view starts at the map's origin, so here map points and pixels are the same numbers.
    mDraw.mViewBox = QLGeoBoundingBox2D(0, 0, 100, 30);
    uint32_t wide = Solid(100, 30, 0);
    mDraw.mulTargetSurface = wide;
    struct Case {
        float fraction;
        int barPixels;
    };
    for (const Case& c : {Case{0.0f, 0}, Case{0.5f, 32}, Case{1.0f, 64}}) {
        // Each fraction starts from black, or the longer bar of one case would remain under the
        // next.
        mManager.Fill(wide, nullptr, 0, 0);
        mDraw.DisplayGauge(QLGeoPoint2D(10, 5), c.fraction, 0x0001, 0xF800);
        const std::vector<uint16_t> pixels = Read(wide);
        // The gauge starts at row 5 and is 14 rows high, covering rows 5 to 18. Row 10 cuts
        // through it, and row 19 is the first one below.
        const int row = 10 * 100;
        // The gauge is 64 pixels wide, so 0.5 gives 32 of bar and 32 of background. The background
        // colour is 1 and not 0 so that it can be told from the cleared surface.
        EXPECT_EQ(std::count(pixels.begin() + row, pixels.begin() + row + 100, 0xF800), c.barPixels) << c.fraction;
        EXPECT_EQ(std::count(pixels.begin() + row, pixels.begin() + row + 100, 0x0001), 64 - c.barPixels);
        EXPECT_EQ(Pixel(wide, 10, 19), 0) << "14 rows high";
    }
}

TEST_F(KRDrawManagerTest, ColoursPackAndPointsAreCheckedAgainstTheSurface) {
    // Eight bits a channel become 5 for red, 6 for green and 5 for blue, with red on top: 0xFF0000
    // keeps its upper five bits as 0xF800.
    EXPECT_EQ(KRDrawManager::GetPackedColor(0xFFFFFF), 0xFFFFu);
    EXPECT_EQ(KRDrawManager::GetPackedColor(0xFF0000), 0xF800u);
    EXPECT_EQ(KRDrawManager::GetPackedColor(0x00FF00), 0x07E0u);
    EXPECT_EQ(KRDrawManager::GetPackedColor(0x0000FF), 0x001Fu);
    // The last two arguments are the width and height, and they are exclusive: on a 1 x 1 surface
    // only (0, 0) passes.
    EXPECT_TRUE(KRDrawManager::CheckPointForDrawing(0, 0, 1, 1));
    EXPECT_FALSE(KRDrawManager::CheckPointForDrawing(1, 0, 1, 1));
    EXPECT_FALSE(KRDrawManager::CheckPointForDrawing(-1, 0, 4, 4));
}

TEST_F(KRDrawManagerTest, ASegmentIsClippedToTheView) {
    // Along the middle of pixel row 10, from beyond the view on both sides.
    mDraw.DrawSegment(QLGeoSegment2D(QLGeoPoint2D(90, 110.5f), QLGeoPoint2D(140, 110.5f)), 0xFFFF);
    EXPECT_NE(Pixel(mSurface, 1, 10), 0);
    EXPECT_NE(Pixel(mSurface, 29, 10), 0);
    EXPECT_EQ(Pixel(mSurface, 15, 12), 0);
    // The row drawn above stays on the surface, so the segment outside the view is checked against
    // this copy and not against black.
    const std::vector<uint16_t> before = Read(mSurface);
    mDraw.DrawSegment(QLGeoSegment2D(QLGeoPoint2D(0, 0), QLGeoPoint2D(50, 0)), 0xFFFF);
    EXPECT_EQ(Read(mSurface), before);
}

}  // namespace

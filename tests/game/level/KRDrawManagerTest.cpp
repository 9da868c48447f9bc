// The game's drawing layer: translucent polygons given in map points are
// clipped to the view, placed relative to its corner and scaled by the zoom.
#include "game/level/KRDrawManager.h"

#include <gtest/gtest.h>

#include "../../engine/DrawTestSupport.h"
#include "game/spatial/KRSector.h"
#include "geometry/QLGeoPolygon2DList.h"

namespace {

class KRDrawManagerTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        mSurface = Solid(32, 32, 0);
        mDraw.mulTargetSurface = mSurface;
        mDraw.mViewBox = QLGeoBoundingBox2D(100, 100, 131, 131);
    }

    static QLGeoPolygon2DList Square(float x0, float y0, float x1, float y1) {
        QLGeoPolygon2DList square;
        for (const QLGeoPoint2D& p : {QLGeoPoint2D(x0, y0), QLGeoPoint2D(x1, y0), QLGeoPoint2D(x1, y1),
                                      QLGeoPoint2D(x0, y1)})
            square.AddLast(p);
        return square;
    }

    KRDrawManager mDraw{&mManager};
    uint32_t mSurface = 0;
};

TEST_F(KRDrawManagerTest, APolygonIsFilledWhereTheViewShowsIt) {
    EXPECT_EQ(KRDrawManager::mpDrawManager, &mDraw);
    EXPECT_EQ(KRDrawManagerInterface::mpDrawManagerInterface, &mDraw);
    mDraw.DrawAlphaConstantPolygon(Square(104, 104, 112, 112), 0xFFFFFF, 255, false);
    EXPECT_NE(Pixel(mSurface, 8, 8), 0);
    EXPECT_EQ(Pixel(mSurface, 20, 20), 0);

    mDraw.mfZoom = 2.0f;
    mDraw.DrawAlphaConstantPolygon(Square(110, 110, 114, 114), 0xFFFFFF, 255, false);
    EXPECT_NE(Pixel(mSurface, 26, 26), 0) << "(13 - 0) x 2";
}

TEST_F(KRDrawManagerTest, APolygonClippedToFewerThanThreePointsDrawsNothing) {
    const std::vector<uint16_t> blank = Read(mSurface);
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
    sector.DisplayAlpha(0xFFFFFF, 255, false);
    EXPECT_NE(Pixel(mSurface, 5, 5), 0);
    EXPECT_EQ(Pixel(mSurface, 15, 15), 0);
}

}  // namespace

// The engine's view surface: made at the screen's size without a profile,
// made again by Resize, which keeps the view's centre, and released with
// the engine. Needs a display.
#include "game/level/KREngine.h"

#include <gtest/gtest.h>

#include "../../engine/DrawTestSupport.h"
#include "LogCapture.h"

namespace {

class KREngineViewTest : public DrawTest {
protected:
    size_t Surfaces() const { return mManager.mmapSurfaces.size(); }
};

TEST_F(KREngineViewTest, ResizeMakesTheViewAgainAroundTheSameCentre) {
    LogCapture log;
    const size_t before = Surfaces();
    {
        KREngine engine(&mManager);
        ASSERT_NE(engine.mulViewSurface, 0u);
        EXPECT_EQ(engine.mvViewSize.x, mManager.musScreenWidth);
        EXPECT_EQ(mManager.GetWidth(engine.mulViewSurface), mManager.musScreenWidth);
        EXPECT_EQ(engine.mDialogue.mulViewSurface, engine.mulViewSurface);
        engine.mvMapSize = QLGeoVector2D(4000.0f, 3000.0f);
        engine.mpointView = QLGeoPoint2D(800.0f, 500.0f);
        EXPECT_TRUE(engine.Resize());
        EXPECT_NE(engine.mulViewSurface, 0u);
        EXPECT_EQ(mManager.GetHeight(engine.mulViewSurface), mManager.musScreenHeight);
        EXPECT_EQ(engine.mpointView.x, 800.0f);
        EXPECT_EQ(engine.mpointView.y, 500.0f);
        EXPECT_EQ(engine.mbViewValid, 1);
        EXPECT_EQ(Surfaces(), before + 1) << "the old view surface went";
        engine.mulLevelPictureSurface = mManager.CreateSurface(8, 8, 16);
        engine.mulZoomFinalSurface = mManager.CreateSurface(8, 8, 16);
    }
    EXPECT_EQ(Surfaces(), before) << "no surface left behind";
}

TEST_F(KREngineViewTest, TheCameraCornerStaysOnTheMap) {
    LogCapture log;
    KREngine engine(&mManager);
    engine.mvViewSize = QLGeoVector2D(1024.0f, 768.0f);
    engine.mvMapSize = QLGeoVector2D(3000.0f, 2000.0f);
    struct Case {
        float zoom, x, y, cornerX, cornerY;
    };
    for (const Case& c : {Case{1.0f, 1000, 1000, 488, 616}, Case{1.0f, 10, 10, 0, 0},
                          Case{1.0f, 2990, 1990, 3000 - 1024, 2000 - 728}, Case{0.5f, 1801, 1201, 776, 432},
                          Case{2.0f, 1000, 1000, 744, 808}}) {
        engine.mfZoom = c.zoom;
        const QLGeoPoint2D corner = KRScript::CheckLocationIsValidForCamera(QLGeoPoint2D(c.x, c.y));
        EXPECT_EQ(corner.x, c.cornerX) << c.zoom << " " << c.x;
        EXPECT_EQ(corner.y, c.cornerY) << c.zoom << " " << c.y;
    }
    engine.mvMapSize = QLGeoVector2D(500.0f, 2000.0f);
    engine.mfZoom = 2.0f;
    const QLGeoPoint2D corner = KRScript::CheckLocationIsValidForCamera(QLGeoPoint2D(100, 1000));
    EXPECT_EQ(corner.x, 0.0f) << "a map narrower than the view";
    EXPECT_EQ(corner.y, 0.0f);
    EXPECT_EQ(engine.mfZoom, 1.0f);
}

}  // namespace

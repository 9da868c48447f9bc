// The engine's view surface: made at the screen's size without a profile,
// made again by Resize, which keeps the view's centre, and released with
// the engine; the gunpowder trail's pictures among the static marks'.
// Needs a display.
#include "game/level/KREngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "../../engine/DrawTestSupport.h"
#include "LogCapture.h"
#include "ResourceWriter.h"
#include "engine/QLFile.h"
#include "engine/QLResourceManager.h"
#include "game/VardelloWinMain.h"
#include "game/objects/KRPowderMark.h"
#include "game/sprite/KRSprite.h"
#include "game/viewcone/KRShadowPolygon.h"

namespace {

// Works on the draw manager that DrawTest provides. Comparing Surfaces() before an engine is made
// and after it is gone shows whether the engine released its surfaces.
class KREngineViewTest : public DrawTest {
protected:
    size_t Surfaces() const { return mManager.mmapSurfaces.size(); }
};

TEST_F(KREngineViewTest, ResizeMakesTheViewAgainAroundTheSameCentre) {
    LogCapture log;
    const size_t before = Surfaces();
    {
        // The engine lives in an inner block so that its destructor has run before the last count.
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
        // The screen keeps its size here, so the same centre means the same corner.
        EXPECT_EQ(engine.mpointView.x, 800.0f);
        EXPECT_EQ(engine.mpointView.y, 500.0f);
        EXPECT_EQ(engine.mbViewValid, 0) << "the new view surface is drawn whole at the next frame";
        EXPECT_EQ(Surfaces(), before + 1) << "the old view surface went";
        // Two more surfaces handed to the engine by number. The final count matches the first only
        // if its destructor releases these as well as the view.
        engine.mulLevelPictureSurface = mManager.CreateSurface(8, 8, 16);
        engine.mulZoomFinalSurface = mManager.CreateSurface(8, 8, 16);
    }
    EXPECT_EQ(Surfaces(), before) << "no surface left behind";
}

// At zoom 1 the corner lies half a view, 512 by 384, from the point: (1000, 1000) gives (488,
// 616). Zoom 0.5 doubles that distance and zoom 2 halves it. The corner stops at 0 and at the far
// edge, where the height counts as 728, not 768. At zoom 0.5, 1801 - 1024 = 777 and 1201 - 768 =
// 433 come out as the even numbers below, 776 and 432.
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
    // At zoom 2 the view still covers 512 of the map's 500 columns. Then both coordinates become
    // 0, though the map is high enough, and the zoom goes back to 1.
    engine.mvMapSize = QLGeoVector2D(500.0f, 2000.0f);
    engine.mfZoom = 2.0f;
    const QLGeoPoint2D corner = KRScript::CheckLocationIsValidForCamera(QLGeoPoint2D(100, 1000));
    EXPECT_EQ(corner.x, 0.0f) << "a map narrower than the view";
    EXPECT_EQ(corner.y, 0.0f);
    EXPECT_EQ(engine.mfZoom, 1.0f);
}

TEST_F(KREngineViewTest, TheTrailsPicturesLoadWithTheStaticMarksAndGoWithTheEngine) {
    namespace fs = std::filesystem;
    // The random suffix keeps runs at the same time, or leftovers of an earlier one, out of each
    // other's folder.
    const fs::path folder = fs::temp_directory_path() / ("vardello-marks-" + std::to_string(std::random_device()()));
    fs::create_directories(folder);
    // The current folder belongs to the whole process, so it is remembered here and restored at
    // the end for the tests that follow.
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    QLFile::AddAlternatePath("");
    auto solid = [](uint16_t width, uint16_t height) {
        PictureSixteenWriter picture(width, height);
        picture.Pixels().assign(static_cast<size_t>(width) * height, 0x1234);
        return picture;
    };
    ResourceWriter writer;
    // Four frames, the second wider and lower than the others, so that the largest width and the
    // largest height come from different frames.
    ASSERT_TRUE(writer.AddCollection(KRPowderMark::kCollection, {solid(6, 4), solid(8, 2), solid(6, 4), solid(6, 4)}));
    ASSERT_TRUE(writer.WriteTo("marks.res"));

    LogCapture log;
    // Done before the engine is made, so that its constructor finds the creators; they are
    // unregistered after the engine is gone.
    VardelloRegisterEngineCreators();
    QLResourceManager resources;
    ASSERT_TRUE(resources.AttachResourceFile("marks.res"));
    const size_t before = Surfaces();
    {
        KREngine engine(&mManager);
        EXPECT_TRUE(engine.LoadStaticElementFromResource(&resources));
        const KRPowderMark& trail = *KRPowderMark::mpPowderMark;
        ASSERT_EQ(trail.mpSprite->GetRows().Count(), 1);
        EXPECT_EQ(trail.mpSprite->GetNumberOfFrameForSprite(0), 4);
        ASSERT_NE(trail.mulDrawSurface, KRPowderMark::kNoSurface);
        // The width 8 comes from the second frame and the height 4 from the others: the surface
        // must hold each frame, though no single one is 8 by 4.
        EXPECT_EQ(mManager.GetWidth(trail.mulDrawSurface), 8) << "the largest frame";
        EXPECT_EQ(mManager.GetHeight(trail.mulDrawSurface), 4);
        // The box and the hot spot are half of 6 by 4, the first frame's size, and not half of the
        // 8 by 4 surface.
        EXPECT_EQ(trail.mpSprite->mMoveBox.GetMax().x, 3.0f);
        EXPECT_EQ(trail.mpSprite->mMoveBox.GetMin().y, -2.0f);
        EXPECT_EQ(trail.mpSprite->mHotSpot, QLGeoVector2D(3.0f, 2.0f));

        EXPECT_TRUE(engine.Resize());
        const auto* cones = dynamic_cast<const KRShadowPolygon*>(engine.mpShadowPolygon.get());
        ASSERT_NE(cones, nullptr);
        EXPECT_EQ(cones->mulStencilPitch, mManager.musScreenWidth) << "the cones' stencil follows the screen";
    }
    EXPECT_EQ(Surfaces(), before) << "no surface left behind";
    KRManagerFactory::UnregisterAll();
    QLFile::mvectorAlternatePath.clear();
    // The test leaves the folder before removing it, since some systems refuse to delete the
    // current folder. The error code keeps a failed removal from throwing.
    fs::current_path(previous);
    std::error_code ec;
    fs::remove_all(folder, ec);
}

}  // namespace

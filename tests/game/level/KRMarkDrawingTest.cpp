// The selection mark and the watch beacon drawn over a level with a
// foreground mask: the mark is cut where the mask covers it, the beacon
// draws and advances only on screen and outlines itself when asked.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "../../ui/WidgetTestSupport.h"
#include "LevelDescription.h"
#include "engine/QLRecordReader.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRGridHunks.h"
#include "game/spatial/KRPathFinder.h"
#include "game/sprite/KRSprite.h"

namespace {

using namespace widgets;

// Draws the engine's selection mark and beacon onto an off-screen 200 x 200 surface and checks
// single pixels of the result. The fixture supplies plain coloured pictures, builds an engine from
// them and reads a small level text into the grid and the engine's element list. With the view at
// the level's origin and a scale of 1, level coordinates are also surface pixels. Each test clears
// the surface before it draws again, so a check sees the latest drawing alone.
constexpr uint16_t kRed = 0xF800;

// One layer, a mask over x 90 to 100 in front of everything above y 300.
const char kLevel[] = R"(
hunk MOVE
layer
area 0,0 0,400 400,400 400,0
hunk MASK
layer
mask 1 box=90,80,10,40
character 0,300 400,300
)";

class KRMarkDrawingTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        ResourceWriter writer;
        writer.AddCollection(81, {Plain(20, 20, 0xFFFF), Plain(20, 20, kRed)});
        for (unsigned collection = 83; collection <= 93; ++collection)
            writer.AddCollection(collection, std::vector<PictureSixteenWriter>(3, Plain(10, 10, kRed)));
        // The resources have to be attached before the engine exists, because
        // LoadStaticElementFromResource takes the mark's and the beacon's pictures from them.
        ASSERT_TRUE(Attach(writer));
        mEngine.emplace(&mManager);
        mEngine->LoadStaticElementFromResource(&*mResources);
        // ReadHunks is handed the grid and the element list but no path finder, so this one must
        // already exist when the MOVE area is read.
        mPathFinder.emplace();
        mGrid.emplace();
        mGrid->SizeMap(8, 8);
        Bytes bytes;
        std::string error;
        ASSERT_TRUE(LevelDescription::Parse(kLevel, bytes, &error)) << error;
        QLRecordReader file(bytes.data(), bytes.size(), "level.krd", "level");
        ASSERT_TRUE(KRGridHunks::ReadHunks(file, *mGrid, mEngine->marrayElements));
        // Finalize comes after the hunks are read and before anything is drawn against the mask.
        ASSERT_TRUE(mGrid->Finalize());
        mTarget = Solid(200, 200, 0);
    }
    void TearDown() override {
        // The engine holds a pointer to the base fixture's mManager, so it goes before the base is
        // torn down.
        mEngine.reset();
        mGrid.reset();
        mPathFinder.reset();
        WidgetTest::TearDown();
    }

    void Fill(uint32_t surface) { mManager.Fill(surface, nullptr, 0, 0); }

    std::optional<KREngine> mEngine;
    std::optional<KRPathFinder> mPathFinder;  // takes the motion areas
    std::optional<KRFastFindGrid> mGrid;
    uint32_t mTarget = 0;
    const QLGeoBoundingBox2D mView{0.0f, 0.0f, 200.0f, 200.0f};
};

TEST_F(KRMarkDrawingTest, TheSelectionMarkIsCutWhereAMaskCoversIt) {
    // The mark is 20 pixels wide, so centred on x 100 it spans 90 to 109. The mask hides 90 to 99:
    // pixel 95 stays black, 105 is red and 111 lies outside the mark.
    mEngine->mSelectionMark.DrawAt(mTarget, 1.0f, mView, QLGeoPoint2D(100, 100), 0, false);
    EXPECT_EQ(Pixel(mTarget, 95, 100), 0) << "behind the mask";
    EXPECT_TRUE(Near565(Pixel(mTarget, 105, 100), 31, 0, 0)) << "beside it";
    EXPECT_EQ(Pixel(mTarget, 111, 100), 0) << "centred on its point";
    // In front of the mask (below its outline) the mark is whole.
    const QLGeoBoundingBox2D lower(0.0f, 250.0f, 200.0f, 450.0f);
    Fill(mTarget);
    // This view starts at y 250, so level y 350 lands on surface row 100 again and the same pixel,
    // 95, can be compared.
    mEngine->mSelectionMark.DrawAt(mTarget, 1.0f, lower, QLGeoPoint2D(100, 350), 0, false);
    EXPECT_TRUE(Near565(Pixel(mTarget, 95, 100), 31, 0, 0));
}

TEST_F(KRMarkDrawingTest, TheBeaconDrawsAndAdvancesOnlyOnScreen) {
    KRBeacon& beacon = mEngine->mBeacon;
    beacon.Move(QLGeoVector3D(150, 60, 0), 0, nullptr);
    const QLGeoBoundingBox2D away(1000.0f, 1000.0f, 1200.0f, 1200.0f);
    // The sprite's wait counter stands for the animation's progress: the off-screen draw must
    // leave it alone, the on-screen one must change it.
    const uint16_t wait = beacon.mpSprite->muwWait;
    beacon.Draw(mTarget, 1.0f, away);
    EXPECT_EQ(beacon.mpSprite->muwWait, wait);
    EXPECT_EQ(Read(mTarget), std::vector<uint16_t>(200u * 200u, 0));
    beacon.Draw(mTarget, 1.0f, mView);
    EXPECT_NE(beacon.mpSprite->muwWait, wait) << "the animation moved on";
    EXPECT_TRUE(Near565(Pixel(mTarget, 150, 55), 31, 0, 0));
    beacon.SetActive(false);
    Fill(mTarget);
    beacon.Draw(mTarget, 1.0f, mView);
    EXPECT_EQ(Pixel(mTarget, 150, 55), 0) << "hidden";
}

TEST_F(KRMarkDrawingTest, TheBeaconOutlinesItselfOnceWhenAsked) {
    KRBeacon& beacon = mEngine->mBeacon;
    beacon.Move(QLGeoVector3D(150, 60, 0), 0, nullptr);
    // Draw uses the request up: it outlines once and sets the flag back to 0.
    beacon.mbOutlineRequested = 1;
    beacon.Draw(mTarget, 1.0f, mView);
    EXPECT_EQ(beacon.mbOutlineRequested, 0);
    // A copy of the box the first Draw left in the sprite. The frame is 10 pixels high, so 5 rows
    // below its top is well inside it.
    const QLGeoBoundingBox2D box = beacon.mpSprite->mboxScreen;
    const int y = static_cast<int>(box.GetMin().y) + 5;
    // Runs reaching the frame's right edge have no right outline.
    EXPECT_EQ(Pixel(mTarget, static_cast<int>(box.GetMin().x) - 1, y), KRBeacon::kOutlineColour);
    // The outline is two pixels thick on the left: columns -1 and -2 have its colour, and column 0
    // is already the red picture.
    EXPECT_EQ(Pixel(mTarget, static_cast<int>(box.GetMin().x) - 2, y), KRBeacon::kOutlineColour);
    EXPECT_TRUE(Near565(Pixel(mTarget, static_cast<int>(box.GetMin().x), y), 31, 0, 0));
    beacon.Draw(mTarget, 1.0f, mView);
    Fill(mTarget);
    beacon.Draw(mTarget, 1.0f, mView);
    EXPECT_EQ(Pixel(mTarget, static_cast<int>(box.GetMin().x) - 1, y), 0) << "only when asked";
}

}  // namespace

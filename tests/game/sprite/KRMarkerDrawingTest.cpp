// Marker icons and ground marks drawn from a resource file of icons: the
// rows stars pick and the blending strengths of order icons and ground
// marks.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "../../ui/WidgetTestSupport.h"
#include "MarkerTestSupport.h"
#include "game/level/KREngine.h"
#include "game/sprite/KRFrameHolder.h"
#include "game/sprite/KRGroundMark.h"
#include "game/sprite/KRTitbits.h"
#include "LevelDescription.h"
#include "TwoLayerGridLevel.h"
#include "engine/QLRecordReader.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRGridHunks.h"
#include "game/spatial/KRPathFinder.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint3D.h"

namespace {

using namespace widgets;

// Icons of the shadow key darken what lies under them by the strength asked.
constexpr uint16_t kShadowKey = KRFrameHolder::kShadowKey;
// Full strength in 565: red 31, green 63, blue 31. The darkened colours expected below are
// fractions of these.
constexpr uint16_t kWhite = 0xFFFF;

// Each test gets an engine whose markers and ground marks load plain 8 by 8 shadow icons, and a
// white 200 by 200 surface to draw on. Since the icons only darken, a pixel that is still white
// was not drawn on, and the shade of any other gives the blending strength.
class KRMarkerDrawingTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        ResourceWriter writer;
        for (unsigned collection : KRTitbits::kCollections)
            writer.AddCollection(collection, std::vector<PictureSixteenWriter>(4, Plain(8, 8, kShadowKey)));
        writer.AddCollection(KRGroundMark::kCollection, {Plain(8, 8, kShadowKey)});
        ASSERT_TRUE(Attach(writer));
        // The engine sits in an optional so that it can be built after the resources are attached
        // and destroyed at a chosen moment in TearDown.
        mEngine.emplace(&mManager);
        mEngine->mTitbits.LoadFromResource(&*mResources);
        mEngine->mGroundMark.LoadFromResource(&*mResources);
        mTarget = Solid(200, 200, kWhite);
        mCharacter = new MarkerCharacter(KRelementTypePC);
        mHuman = new MarkerHuman(KRelementTypeNPC);
        mEngine->marrayElements.InsertLast(mCharacter);
        mEngine->marrayElements.InsertLast(mHuman);
    }
    void TearDown() override {
        // The engine was given a pointer to mManager, so it goes before the base class takes its
        // part down.
        mEngine.reset();
        WidgetTest::TearDown();
    }
    KRTitbits& Markers() { return mEngine->mTitbits; }
    void Fill(uint32_t surface) { mManager.Fill(surface, nullptr, kWhite, 0); }
    void DrawPass() {
        Markers().PrepareRefresh();
        Markers().Refresh(mTarget, 1.0f, mView, 1.0e6f, 1000);
    }

    std::optional<KREngine> mEngine;
    uint32_t mTarget = 0;
    MarkerCharacter* mCharacter = nullptr;
    MarkerHuman* mHuman = nullptr;
    const QLGeoBoundingBox2D mView{0.0f, 0.0f, 200.0f, 200.0f};
};

TEST_F(KRMarkerDrawingTest, StarsPickTheirRowByTheirValueOrTheStunCountdown) {
    KRTitbits& m = Markers();
    struct AtPoint {
        uint16_t value, row;
    };
    // The values 16, 19 and 40 share row 5, so the row stops rising with the value.
    for (const AtPoint& c : {AtPoint{16, 5}, AtPoint{19, 5}, AtPoint{40, 5}, AtPoint{3, 1}, AtPoint{8, 3}}) {
        // The list is emptied for each value, so that Refresh finds the new marker at index 0.
        m.mlistTitbits.Destroy();
        ASSERT_TRUE(m.AddTitbit(QLGeoPoint3D(100, 100, 0), 0, KRtitbitStars, nullptr, c.value, nullptr, false, 0));
        EXPECT_TRUE(m.Refresh(mTarget, 1.0f, mView, 0));
        EXPECT_EQ(m.mpSprite->muwRow, c.row) << c.value;
    }
    // The marker on the human is added with the point 0,0,0, so the human itself needs a place
    // inside the view, with all its point forms computed.
    mHuman->mpSprite->SetPositionMap(QLGeoPoint2D(100, 100));
    mHuman->mpSprite->ComputePositionAll();
    mHuman->meIdleAnimation = 26;  // an action over which stars show
    mHuman->mbUnconscious = 1;
    m.mlistTitbits.Destroy();
    struct OnHuman {
        uint16_t countdown, row;
    };
    // The row stays within 1 to 5 here: 300 gives no more than 200 does, and a countdown of 0
    // still shows row 1.
    for (const OnHuman& c : {OnHuman{300, 5}, OnHuman{200, 5}, OnHuman{120, 3}, OnHuman{49, 1}, OnHuman{0, 1}}) {
        mHuman->muwConcussion = c.countdown;
        ASSERT_TRUE(m.AddTitbit(QLGeoPoint3D(0, 0, 0), 0, KRtitbitStars, mHuman, 0, nullptr, false, 0));
        // Stars are added to the same human on each pass without emptying the list, and there must
        // still be only one marker.
        ASSERT_EQ(m.mlistTitbits.Count(), 1);
        EXPECT_TRUE(m.Refresh(mTarget, 1.0f, mView, 0));
        EXPECT_EQ(m.mlistTitbits[0].muwRow, c.row) << c.countdown;
    }
    mHuman->meIdleAnimation = 3;
    // The human is still unconscious; the action alone decides that nothing is shown.
    EXPECT_FALSE(m.Refresh(mTarget, 1.0f, mView, 0)) << "an action without stars";
}

TEST_F(KRMarkerDrawingTest, AnOrderIconBlendsAtTheFrameStoresStrengthForASelectedCharacter) {
    ASSERT_TRUE(Markers().AddTitbit(QLGeoPoint3D(100, 100, 0), 0, KRtitbitQuickAction, nullptr, 5, mCharacter, false, 0));
    DrawPass();
    EXPECT_EQ(Pixel(mTarget, 100, 96), kWhite) << "not drawn while the character is not selected";
    EXPECT_FALSE(Markers().Refresh(mTarget, 1.0f, mView, 0));
    mEngine->mlistSelection.InsertLast(mCharacter);
    struct Case {
        uint16_t strength;
        int red, green, blue;  // white darkened by that much
    };
    // At 40 percent 0.6 of white is left, 31 * 0.6 = 18.6 and 63 * 0.6 = 37.8; at 80 percent 6.2
    // and 12.6. The comparison allows 2 for rounding.
    for (const Case& c : {Case{40, 19, 38, 19}, Case{80, 6, 13, 6}}) {
        // Back to white, or the second strength would darken an already darkened pixel.
        Fill(mTarget);
        // The marker was added before the strength is set, so the strength must be read when
        // drawing.
        mEngine->mFrameHolder.muwQuickActionStrength = c.strength;
        DrawPass();
        EXPECT_TRUE(Near565(Pixel(mTarget, 100, 96), c.red, c.green, c.blue, 2)) << c.strength;
        EXPECT_EQ(Pixel(mTarget, 100, 101), kWhite) << "the icon stands on its point";
    }
}

TEST_F(KRMarkerDrawingTest, AGroundMarkBlendsAtItsStrengthAndAWeakOneAtTwenty) {
    KRGroundMark& marks = mEngine->mGroundMark;
    marks.AddGroundMark(QLGeoPoint2D(100, 100), 0);
    marks.RefreshMark(mTarget, 1.0f, mView);
    // The first drawing uses the full 75, before the fading: 31 * 0.25 = 7.75 and 63 * 0.25 =
    // 15.75.
    EXPECT_TRUE(Near565(Pixel(mTarget, 100, 100), 8, 16, 8, 2)) << "75 percent";
    // Eight pixels centred on 100 run from 96 to 103, so 95 is the first one outside.
    EXPECT_EQ(Pixel(mTarget, 95, 100), kWhite) << "centred on its point";
    Fill(mTarget);
    KRGroundInfo weak;
    weak.mPoint = QLGeoPoint2D(20, 20);
    // A strength of 5 would hardly show, so it is raised to 20 for drawing: 31 * 0.8 = 24.8 and 63
    // * 0.8 = 50.4. The fading still counts from 5, which removes the mark at once.
    weak.muwAlpha = 5;
    marks.mlistMarks.Destroy();
    marks.mlistMarks.InsertLast(weak);
    marks.RefreshMark(mTarget, 1.0f, mView);
    // This mark did not pass through AddGroundMark, so its point is the picture's corner and the
    // picture covers 20 to 27. Centred on 20 it would end at 23 and miss this pixel.
    EXPECT_TRUE(Near565(Pixel(mTarget, 24, 24), 25, 50, 25, 2)) << "20 percent";
    EXPECT_TRUE(marks.mlistMarks.IsEmpty());
}

// An order icon put on a spot, not on an element, asks the masks that cover
// points in space with the icon's own point: behind the two-layer level's
// projectile mask (box 30,30 to 46,34, outline at y 38) it is hidden.
TEST_F(KRMarkerDrawingTest, AnOrderIconOnASpotIsHiddenByTheMaskOverItsPoint) {
    KRPathFinder pathFinder;
    KRFastFindGrid grid;
    grid.SizeMap(8, 8);
    Bytes bytes;
    std::string error;
    ASSERT_TRUE(LevelDescription::Parse(kTwoLayerGridLevel, bytes, &error)) << error;
    QLRecordReader file(bytes.data(), bytes.size(), "fixture.krd", "level");
    ASSERT_TRUE(KRGridHunks::ReadHunks(file, grid, mEngine->marrayElements));
    // The grid is sized, then filled from the hunks, then finalized, all before the drawing asks
    // it for masks.
    ASSERT_TRUE(grid.Finalize());
    // Without the selection the icon would not be drawn at all, and the check for a hidden pixel
    // would prove nothing.
    mEngine->mlistSelection.InsertLast(mCharacter);
    // y 36 lies above the outline at 38, so the point is behind the mask. The icon stands on it
    // and covers y 28 to 35: the mask's box hides it down to 34, and row 35 stays visible.
    ASSERT_TRUE(Markers().AddTitbit(QLGeoPoint3D(38, 36, 0), 0, KRtitbitQuickAction, nullptr, 2, mCharacter, false, 0));
    DrawPass();
    EXPECT_EQ(Pixel(mTarget, 38, 31), kWhite) << "behind the mask";
    EXPECT_NE(Pixel(mTarget, 38, 35), kWhite) << "below the mask's box the icon shows";
}

}  // namespace

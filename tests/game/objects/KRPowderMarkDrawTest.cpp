// The gunpowder trail drawn from its pictures: live and burning marks show
// at their points with their state's frame, burnt ones not at all.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "../../ui/WidgetTestSupport.h"
#include "game/level/KREngine.h"
#include "game/objects/KRPowderMark.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint3D.h"

namespace {

using namespace widgets;

constexpr uint16_t kTrailGround = 0xFFFF;
// The four frames of the trail's collection: live, then three flames.
constexpr uint16_t kFrames[] = {0x2104, 0xF800, 0xFC00, 0xFFE0};

class KRPowderMarkDrawTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        ResourceWriter writer;
        std::vector<PictureSixteenWriter> frames;
        for (uint16_t colour : kFrames) frames.push_back(Plain(8, 8, colour));
        writer.AddCollection(KRPowderMark::kCollection, frames);
        ASSERT_TRUE(Attach(writer));
        mEngine.emplace(&mManager);
        mTrail.emplace();
        EXPECT_EQ(mTrail->LoadFromResource(&*mResources), 0);
        mTarget = Solid(200, 200, kTrailGround);
    }
    void TearDown() override {
        mTrail.reset();
        mEngine.reset();
        WidgetTest::TearDown();
    }
    // A mark exactly at the point (the jitter taken back out).
    void Mark(float x, float y, uint16_t state) {
        mTrail->AddPowderMark(QLGeoPoint3D(x, y, 0.0f), nullptr, 0, true);
        KRPowderMark::Mark& mark = *mTrail->mlistMarks[mTrail->mlistMarks.Count() - 1];
        mark.mPoint = QLGeoPoint2D(x, y);
        mark.muwState = state;
    }

    std::optional<KREngine> mEngine;
    std::optional<KRPowderMark> mTrail;
    uint32_t mTarget = 0;
    const QLGeoBoundingBox2D mView{0.0f, 0.0f, 200.0f, 200.0f};
};

TEST_F(KRPowderMarkDrawTest, LiveAndBurningMarksShowTheirFrameAndBurntOnesNothing) {
    Mark(40, 40, 0);
    Mark(100, 100, 2);
    Mark(160, 160, 4);
    Mark(40, 160, 3);
    EXPECT_EQ(mTrail->RefreshMark(mTarget, 1.0f, mView), 1);
    EXPECT_NE(Pixel(mTarget, 40, 40), kTrailGround) << "the live mark";
    EXPECT_EQ(Pixel(mTarget, 100, 100), kFrames[2]) << "burning, frame 2";
    EXPECT_EQ(Pixel(mTarget, 40, 160), kFrames[3]) << "burning, frame 3";
    EXPECT_EQ(Pixel(mTarget, 160, 160), kTrailGround) << "burnt";
    EXPECT_EQ(Pixel(mTarget, 100, 110), kTrailGround) << "centred on its point";
    EXPECT_EQ(mTrail->muwEndMark, 3) << "the last visible mark";
}

}  // namespace

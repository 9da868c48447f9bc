// An NPC drawn on surfaces read back through memory locks: its picture,
// the outline of an NPC the pointer designates, its outline through the
// walls of a building, and the fading outline while it is out of sight.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../../engine/DrawTestSupport.h"
#include "TestBrainNPC.h"
#include "game/level/KRDrawManager.h"
#include "game/level/KRrawInput.h"
#include "game/spatial/KRSector.h"
#include "game/sprite/KRFrameHolder.h"
#include "game/sprite/KRSprite.h"

namespace {

constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kWhite = 0xFFFF;
constexpr uint16_t kOutline = 0x07E0;  // green
constexpr uint16_t T = KRFrameHolder::kTransparent;

const KRrawInput& NoInput() {
    static const KRrawInput input{};
    return input;
}

class NPCDrawTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        mHolder = std::make_unique<KRFrameHolder>();
        // An 8 x 8 frame: a red square of 4 x 4 in its middle.
        std::vector<uint16_t> words;
        for (int y = 0; y < 8; ++y) {
            words.push_back(0);
            words.push_back(7);
            for (int x = 0; x < 8; ++x) words.push_back(x >= 2 && x < 6 && y >= 2 && y < 6 ? kRed : T);
        }
        auto* frame = new KRpackedSprite;
        frame->muwWidth = 8;
        frame->muwHeight = 8;
        frame->mulSize = static_cast<uint32_t>(words.size() * 2);
        frame->mpuwData = new uint16_t[words.size()];
        std::copy(words.begin(), words.end(), frame->mpuwData);
        mHolder->marrayFrames.InsertLast(frame);
        mLayer = std::make_unique<KRDrawManager>(&mManager);

        mNPC = std::make_unique<TestBrainNPC>();
        mNPC->mulType = KRelementTypeVillain;
        KRSprite& sprite = *mNPC->mpSprite;
        QLArray<QLGeoVector2D> offsets;
        offsets.InsertLast(QLGeoVector2D());
        sprite.InitializeScriptFromLoadedFrame(0, 1, 2, 0, offsets);
        sprite.muwRow = 0;
        sprite.muwFrame = 0;
        sprite.SetPositionMap(QLGeoPoint2D(100, 50));
        sprite.ComputePositionAll();
        mNPC->mulDrawSurface = mManager.CreateSurface(8, 8, 16);
        mNPC->mulDrawSurface2 = mManager.CreateSurface(12, 8, 16);
        mNPC->muwMinimapColour1 = kOutline;
        mNPC->mbAlphaKeying = 0;
    }
    void TearDown() override {
        mNPC.reset();
        mLayer.reset();
        mHolder.reset();
        DrawTest::TearDown();
    }

    // Refreshes onto a white target of the view (96, 46) .. (116, 66),
    // which the drawing layer also takes as its target, and returns it.
    uint32_t Draw() {
        const uint32_t target = Solid(20, 20, kWhite);
        mLayer->mulTargetSurface = target;
        mNPC->Refresh(target, 1.0f, View(), NoInput(), 0);
        return target;
    }
    static QLGeoBoundingBox2D View() { return QLGeoBoundingBox2D(96, 46, 116, 66); }
    // The outline columns just outside the square's left and right edges,
    // on one of its rows.
    int OutlinePixels(uint32_t target, uint16_t colour) {
        int count = 0;
        for (int x : {4, 5, 10, 11}) count += Pixel(target, x, 7) == colour ? 1 : 0;
        return count;
    }

    std::unique_ptr<KRFrameHolder> mHolder;
    std::unique_ptr<KRDrawManager> mLayer;
    std::unique_ptr<TestBrainNPC> mNPC;
};

TEST_F(NPCDrawTest, ADesignatedNPCIsOutlinedOnceInItsColour) {
    uint32_t target = Draw();
    EXPECT_EQ(Pixel(target, 7, 7), kRed) << "the picture";
    EXPECT_EQ(OutlinePixels(target, kOutline), 0) << "not designated, no outline";

    mNPC->MarkForDeath();
    target = Draw();
    EXPECT_EQ(OutlinePixels(target, kOutline), 4);
    EXPECT_EQ(Pixel(target, 7, 7), kRed) << "over the picture";
    EXPECT_EQ(Pixel(target, 12, 7), kWhite);
    EXPECT_EQ(mNPC->mbMarkedForDeath, 0);
    target = Draw();
    EXPECT_EQ(OutlinePixels(target, kOutline), 0) << "drawn once per designation";

    // A designation made while the NPC is off the view is not kept for
    // when it comes back into it.
    mNPC->MarkForDeath();
    const uint32_t elsewhere = Solid(20, 20, kWhite);
    mNPC->Refresh(elsewhere, 1.0f, QLGeoBoundingBox2D(400, 400, 420, 420), NoInput(), 0);
    EXPECT_EQ(mNPC->mbMarkedForDeath, 0);
    EXPECT_EQ(OutlinePixels(Draw(), kOutline), 0);
}

TEST_F(NPCDrawTest, WhileItsOutlineRunsTheNPCIsOutlinedAtItsAlpha) {
    mNPC->mslHulkTicksLeft = 5;
    mNPC->mulHulkTicksTotal = 20;
    mNPC->mswHulkAlpha = 100;
    uint32_t target = Draw();
    EXPECT_EQ(OutlinePixels(target, kOutline), 4);
    EXPECT_EQ(Pixel(target, 7, 7), kRed);
    mNPC->mswHulkAlpha = 40;
    target = Draw();
    EXPECT_TRUE(Near565(Pixel(target, 4, 7), 19, 63, 19, 2)) << "40 % green over white";
    EXPECT_EQ(mNPC->mslHulkTicksLeft, 5) << "only the hidden NPC's drawing runs the countdown";
}

TEST_F(NPCDrawTest, InsideABuildingOnlyItsWholeOutlineShowsUnlessCarriedIn) {
    KRSector building;
    building.mulType = KRsectorTypeBuilding;
    mNPC->mpSprite->mpSector = &building;
    uint32_t target = Draw();
    EXPECT_EQ(OutlinePixels(target, kOutline), 4);
    EXPECT_EQ(Pixel(target, 7, 7), kWhite) << "no picture inside";

    // Carried, a body idles in its carrier's pose: 108 on Brannock's
    // shoulder, 109 and 110 on Quintaro's back.
    for (uint32_t pose : {108u, 109u, 110u}) {
        mNPC->meIdleAnimation = pose;
        target = Draw();
        EXPECT_EQ(OutlinePixels(target, kOutline), 0) << "a body carried in, pose " << pose;
        EXPECT_EQ(Pixel(target, 7, 7), kWhite);
    }
    mNPC->meIdleAnimation = 0;
    EXPECT_EQ(OutlinePixels(Draw(), kOutline), 4) << "put down";
    mNPC->mpSprite->mpSector = nullptr;
}

TEST_F(NPCDrawTest, OutOfSightOnlyTheFadingOutlineShowsWhileItRuns) {
    for (int hidden = 0; hidden < 2; ++hidden) {
        // Hidden in a house, or out of play.
        mNPC->mbShown = hidden == 0 ? 0 : 1;
        mNPC->mbInPlay = hidden == 0 ? 1 : 0;
        mNPC->mslHulkTicksLeft = 0;
        uint32_t target = Draw();
        EXPECT_EQ(Pixel(target, 7, 7), kWhite) << hidden;
        EXPECT_EQ(OutlinePixels(target, kOutline), 0) << "no outline running " << hidden;

        // Fading out from 20 ticks: each drawing counts one down.
        mNPC->mslHulkTicksLeft = 20;
        mNPC->mulHulkTicksTotal = 20;
        mNPC->mbHulkFading = 1;
        target = Draw();
        EXPECT_EQ(mNPC->mslHulkTicksLeft, 19);
        EXPECT_EQ(mNPC->mswHulkAlpha, 97);
        EXPECT_TRUE(Near565(Pixel(target, 4, 7), 1, 63, 1, 1)) << hidden;
        EXPECT_EQ(Pixel(target, 7, 7), kWhite) << "no picture " << hidden;
        // Its last tick ends it without drawing.
        mNPC->mslHulkTicksLeft = 1;
        target = Draw();
        EXPECT_EQ(mNPC->mslHulkTicksLeft, 0);
        EXPECT_EQ(OutlinePixels(target, kOutline), 0) << hidden;
        mNPC->mbShown = 1;
        mNPC->mbInPlay = 1;
    }
}

}  // namespace

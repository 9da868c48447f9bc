// The UI mouse: click and double-click passes, held buttons, the pointer box,
// and the animation of its own cursors.
#include <gtest/gtest.h>

#include <vector>

#include "ui/input/QLUIMouse.h"
#include "UITestSupport.h"

namespace {

// Feeds hand-made button and motion states to a QLUIMouse, one InputLoop call per pass, and
// compares the flag word, position or cursor frame it leaves. Time is counted in passes, not by a
// clock, so the double-click cases turn on how many calls lie between two releases. Passes drives
// the fixture's own mouse, whose button history carries over from call to call; within a test the
// expectations therefore depend on their order.
class UIMouseTest : public InputTest {
protected:
    // Runs `passes` passes with the given buttons; the flags of the last.
    uint16_t Passes(int passes, uint8_t left, uint8_t right = 0, uint8_t middle = 0) {
        QLInputMouseState state;
        state.mubLeft = left;
        state.mubRight = right;
        state.mubMiddle = middle;
        for (int i = 0; i < passes; ++i) mMouse.InputLoop(state);
        return mMouse.GetClickFlags();
    }

    QLUIMouse mMouse;
};

TEST_F(UIMouseTest, ASecondReleaseWithin14PassesIsADoubleClick) {
    struct Case {
        int gap;  // passes from one release to the next
        uint16_t flags;
    } cases[] = {{2, 0x0008}, {10, 0x0008}, {14, 0x0008}, {15, 0x0001}, {30, 0x0001}};
    for (const Case& c : cases) {
        QLUIMouse mouse;
        QLInputMouseState down;
        down.mubLeft = 1;
        const QLInputMouseState up;
        mouse.InputLoop(down);
        mouse.InputLoop(up);
        ASSERT_EQ(mouse.GetClickFlags(), 0x0001);
        // The button goes down in the pass right after the first release, so gap - 1 held passes
        // and the release below make up the gap. A gap of 14 is 13 held passes and a release, the
        // last that still counts as a double click.
        for (int i = 0; i < c.gap - 1; ++i) mouse.InputLoop(down);
        mouse.InputLoop(up);
        EXPECT_EQ(mouse.GetClickFlags(), c.flags) << "gap " << c.gap;
    }
}

TEST_F(UIMouseTest, ADoubleClickDoesNotRestartTheCountdown) {
    EXPECT_EQ(Passes(1, 1), 0x0040);
    EXPECT_EQ(Passes(1, 0), 0x0001);
    EXPECT_EQ(Passes(9, 1), 0x0040);
    EXPECT_EQ(Passes(1, 0), 0x0008) << "10 passes later";
    EXPECT_EQ(Passes(3, 1), 0x0040);
    // This release comes 10 + 3 + 1 = 14 passes after the first click, the last pass of its
    // window.
    EXPECT_EQ(Passes(1, 0), 0x0008) << "still within the first click's window";
    EXPECT_EQ(Passes(19, 1), 0x0040);
    EXPECT_EQ(Passes(1, 0), 0x0001) << "20 passes after the double click";
    EXPECT_EQ(Passes(1, 0), 0x0000);
}

TEST_F(UIMouseTest, ButtonsReportHeldClickAndPressOnTheirOwnBits) {
    EXPECT_EQ(Passes(3, 1, 1), 0x00C0);
    // The left click, 0x0001, and the right button still held, 0x0080, arrive in one word.
    EXPECT_EQ(Passes(1, 0, 1), 0x0081);
    EXPECT_EQ(Passes(1, 0, 0), 0x0002);
    EXPECT_EQ(Passes(1, 0, 0, 1), 0x0100);
    EXPECT_EQ(Passes(1, 0, 0, 1), 0x0000) << "the middle button reports its press once";
    EXPECT_EQ(Passes(1, 0, 0, 0), 0x0004);
    EXPECT_EQ(Passes(1, 0, 0, 1), 0x0100);
    EXPECT_EQ(Passes(1, 0, 0, 0), 0x0020);
    EXPECT_EQ(Passes(2, 0, 1), 0x0080);
    // The first right release was 8 passes ago, with only middle button passes and the new press
    // between, so this is a double click: each button has its own countdown.
    EXPECT_EQ(Passes(1, 0, 0), 0x0010);
}

TEST_F(UIMouseTest, ResetClearsFlagsAndCountdowns) {
    Passes(1, 1);
    Passes(1, 0);
    mMouse.Reset();
    EXPECT_EQ(mMouse.GetClickFlags(), 0);
    // This release comes two passes after the one before the reset and would be a double click if
    // the countdown had survived.
    Passes(1, 1);
    EXPECT_EQ(Passes(1, 0), 0x0001) << "no double click after a reset";
}

TEST_F(UIMouseTest, MotionIsScaledAndTheBoxConfinesIt) {
    vardello_mouse_factor = 0.5f;
    mMouse.Create(QLGeoPoint2D(1000, 10), QLGeoVector2D(0, 0));
    mMouse.SetClippingBox(QLGeoBoundingBox2D(0, 0, 1024, 768));
    QLInputMouseState state;
    state.mswX = 40;
    state.mswY = -8;
    mMouse.InputLoop(state);
    // Half of the motion is applied: 1000 + 20 and 10 - 4.
    EXPECT_EQ(mMouse.mpointPosition, QLGeoPoint2D(1020, 6));
    for (int i = 0; i < 5; ++i) mMouse.InputLoop(state);
    // Five more passes would lead to (1120, -14). The box's right edge is exclusive, so x stops at
    // 1023.
    EXPECT_EQ(mMouse.mpointPosition, QLGeoPoint2D(1023, 0));
}

TEST_F(UIMouseTest, CursorsAnimateFrameByFrameAndRefuseShortLengthLists) {
    EXPECT_TRUE(mMouse.CalculateFrame()) << "no cursor: nothing to step";
    EXPECT_EQ(mMouse.GetCurrentFrame(), 0);

    QLList<unsigned int> surfaces;
    QLList<unsigned int> lengths;
    for (unsigned s : {5u, 6u, 7u}) surfaces.InsertLast(s);
    for (unsigned l : {1u, 3u}) lengths.InsertLast(l);
    // Two lengths for three surfaces are refused, and the count of 2 below shows that nothing was
    // kept of the attempt.
    EXPECT_FALSE(mMouse.AddShadowCursor(surfaces, lengths, 31, 50));
    lengths.InsertLast(2);
    ASSERT_TRUE(mMouse.AddNormalCursor(surfaces, lengths));
    ASSERT_TRUE(mMouse.AddShadowCursor(surfaces, 4, 31, 50));
    EXPECT_EQ(mMouse.GetNumberOfCursors(), 2);

    std::vector<int> frames;
    for (int i = 0; i < 7; ++i) {
        mMouse.CalculateFrame();
        frames.push_back(mMouse.GetCurrentFrame());
    }
    // Frame 0 lasts one pass, frame 1 three and frame 2 two, so the first step already leads to
    // frame 1 and the sixth wraps to 0. The shadow's uniform length of 4 plays no part here.
    EXPECT_EQ(frames, (std::vector<int>{1, 1, 1, 2, 2, 0, 1}));
}

}  // namespace

// The toolkit on a real draw manager: rectangles restored from the
// background, the whole-screen restore, the UI mouse confined to the screen
// and drawing its own cursor. Needs a display.
#include <gtest/gtest.h>

#include <memory>

#include "DrawTestSupport.h"
#include "ui/widgets/QLFrameWnd.h"
#include "ui/widgets/QLUI.h"
#include "ui/input/QLUIMouse.h"
#include "TestWidget.h"
#include "platform/zarsdlfw.h"

namespace {

// Drives QLUI and QLUIMouse on a draw manager and judges them by the pixels read back from surface
// 1. The fixture clears that surface to 0 and gives the UI one 640 x 480 window, so a non-zero
// pixel comes from the call under test. Where a test restores, it sets the background surface
// before calling RefreshLoop or Restore.
constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kGreen = 0x07E0;

class UIDrawTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        // The factor is a global shared with other tests, so TearDown has to put the saved value
        // back.
        mFactor = vardello_mouse_factor;
        vardello_mouse_factor = 1.0f;
        mManager.Fill(1, nullptr, 0, 0);
        mWindow.Create(L"window", QLGeoBoundingBox2D(0, 0, 640, 480), 1, 0, nullptr);
        mUI.AttachToDisplay(0);
        mUI.AddWindow(&mWindow);
    }
    void TearDown() override {
        vardello_mouse_factor = mFactor;
        DrawTest::TearDown();
    }

    float mFactor = 0.0f;
    QLFrameWnd mWindow;
    QLUI mUI;
};

TEST_F(UIDrawTest, TheRefreshLoopRestoresOnlyTheProbedRectangles) {
    mUI.mulBackgroundSurface = Solid(640, 480, kRed);
    TestWidget restored(QLGeoBoundingBox2D(10, 10, 30, 20));
    TestWidget untouched(QLGeoBoundingBox2D(100, 100, 120, 120));
    restored.mulProbeKind = QLUIRefreshRecord::KindRestoreAndRedraw;
    untouched.mulProbeKind = QLUIRefreshRecord::KindRedraw;
    mWindow.AddWidget(&restored);
    mWindow.AddWidget(&untouched);

    mUI.RefreshLoop(0);
    EXPECT_EQ(restored.miRefreshes, 1);
    EXPECT_EQ(untouched.miRefreshes, 1);
    const std::vector<uint16_t> screen = Read(1);
    // Pixels lie row by row, 640 to a row: (29, 19) is element 19 * 640 + 29 = 12189.
    auto at = [&](int x, int y) { return screen[static_cast<size_t>(y) * 640 + static_cast<size_t>(x)]; };
    EXPECT_EQ(at(10, 10), kRed);
    EXPECT_EQ(at(29, 19), kRed);
    EXPECT_EQ(at(30, 15), 0) << "the box's max edge is outside";
    EXPECT_EQ(at(9, 15), 0);
    EXPECT_EQ(at(110, 110), 0) << "a redraw alone restores nothing";
}

TEST_F(UIDrawTest, RestoreFillsTheScreenFromTheBackgroundAndRestoresEveryWidget) {
    mUI.mulBackgroundSurface = Solid(640, 480, kGreen);
    TestWidget widget(QLGeoBoundingBox2D(0, 0, 5, 5));
    mWindow.AddWidget(&widget);
    EXPECT_TRUE(mUI.Restore());
    EXPECT_EQ(widget.miRestores, 1);
    EXPECT_EQ(Pixel(1, 0, 0), kGreen);
    EXPECT_EQ(Pixel(1, 639, 479), kGreen);
}

TEST_F(UIDrawTest, TheUIMouseIsConfinedToTheScreen) {
    QLInputMouseState mouse;
    QLInputKeyboardState keys;
    // Both movements overshoot a 640 x 480 screen, so x stops at 639, the last column, and y at 0.
    mouse.mswX = 5000;
    mouse.mswY = -5000;
    mUI.InputLoop(mouse, keys, true);
    ASSERT_NE(mUI.GetMouse(), nullptr);
    EXPECT_EQ(mUI.GetMouse()->mpointPosition, QLGeoPoint2D(639, 0));
}

TEST_F(UIDrawTest, TheUIMouseDrawsItsCursorClippedAtTheEdge) {
    QLUIMouse mouse;
    // The picture's corner is the position less the hot spot: 636 - 2 = 634 and 10 - 2 = 8. Its 8
    // x 8 pixels would cover columns 634 to 641, of which 634 to 639 fit, and rows 8 to 15.
    mouse.Create(QLGeoPoint2D(636, 10), QLGeoVector2D(2, 2));
    mouse.AttachToDisplay(0);
    QLList<unsigned int> frames;
    frames.InsertLast(Solid(8, 8, kGreen));
    ASSERT_TRUE(mouse.AddNormalCursor(frames, 1));
    EXPECT_TRUE(mouse.Refresh());
    EXPECT_EQ(Pixel(1, 634, 8), kGreen) << "drawn at the position less the hot spot";
    EXPECT_EQ(Pixel(1, 639, 15), kGreen);
    EXPECT_EQ(Pixel(1, 633, 8), 0);
    EXPECT_EQ(Pixel(1, 634, 16), 0);
}

}  // namespace

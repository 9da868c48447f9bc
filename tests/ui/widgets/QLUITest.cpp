// The UI manager, frame windows and the widget base: chains of reports,
// window and widget lists, the refresh loop's choices.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ui/widgets/QLFrameWnd.h"
#include "ui/widgets/QLUI.h"
#include "ui/input/QLUIMouse.h"
#include "ui/widgets/QLUIMsg.h"
#include "ui/widgets/QLWidget.h"
#include "TestWidget.h"
#include "UITestSupport.h"

namespace {

// Tests how QLUI passes input and refreshes through its windows to their widgets, mostly without
// drawing. InputLoop returns a linked chain of events, which Reports flattens into message and
// source pairs that compare as vectors. The fixture runs one pass first because that creates the
// mouse; PointAt and Click then steer the following passes. TestWidget counts the calls it
// receives, so a test can also show that a widget was passed over.
struct Report {
    uint32_t message;
    void* source;
    bool operator==(const Report&) const = default;
};

// Stops after 100 records, so a chain that loops back on itself fails a comparison instead of
// hanging the test. A null chain gives an empty list.
std::vector<Report> Reports(const QLUIEvent* chain) {
    std::vector<Report> reports;
    for (; chain != nullptr && reports.size() < 100; chain = chain->mpNext)
        reports.push_back({chain->mulMessage, chain->mpSource});
    return reports;
}

class UITest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        // PointAt and the tests dereference GetMouse without a check, so this pass and the
        // assertion after it must come before them.
        mUI.InputLoop(mMouse, mKeys, true);
        ASSERT_NE(mUI.GetMouse(), nullptr) << "the first pass makes the mouse";
    }

    // The test owns the window through the returned pointer; the UI is handed only a raw pointer
    // to it.
    std::unique_ptr<QLFrameWnd> MakeWindow(const QLGeoBoundingBox2D& box) {
        auto window = std::make_unique<QLFrameWnd>();
        window->Create(L"window", box, 1, 0, nullptr);
        return window;
    }

    // Sets the position directly rather than through mouse movement, so neither the speed factor
    // nor the position before it matters.
    void PointAt(float x, float y) { mUI.GetMouse()->mpointPosition = QLGeoPoint2D(x, y); }

    // A left press and release at the pointer; the chain of the release.
    QLUIEvent* Click() {
        // It takes two passes: the first sees the button go down, the second sees it come up and
        // reports the click.
        mMouse.mubLeft = 1;
        mUI.InputLoop(mMouse, mKeys, false);
        mMouse.mubLeft = 0;
        return mUI.InputLoop(mMouse, mKeys, false);
    }

    QLUI mUI;
    QLInputMouseState mMouse;
    QLInputKeyboardState mKeys;
};

TEST_F(UITest, AClickChainsBothWindowsRecordsThenTheButtons) {
    auto first = MakeWindow(QLGeoBoundingBox2D(0, 0, 400, 300));
    auto second = MakeWindow(QLGeoBoundingBox2D(100, 100, 500, 400));
    TestWidget button(QLGeoBoundingBox2D(0, 0, 50, 20));
    TestWidget elsewhere(QLGeoBoundingBox2D(300, 0, 350, 20));
    ASSERT_EQ(first->AddWidget(&elsewhere), 0);
    ASSERT_EQ(second->AddWidget(&button), 0);
    EXPECT_EQ(button.mboxWidget.GetMin(), QLGeoPoint2D(100, 100)) << "moved to the window's origin";
    ASSERT_TRUE(mUI.AddWindow(first.get()));
    ASSERT_TRUE(mUI.AddWindow(second.get()));

    // Adding the button to the second window moved its box to (100, 100)-(150, 120). The point
    // lies inside that and inside both windows, but outside the other widget.
    PointAt(120, 110);
    // Window records come first, in the order the windows were added, and widget records follow.
    // Code that walks the chain can rely on this order.
    EXPECT_EQ(Reports(Click()), (std::vector<Report>{
                                    {QLUIMsgWindow, first.get()},
                                    {QLUIMsgWindow, second.get()},
                                    {QLUIMsgClick, &button},
                                }));

    // Only windows whose input flag is on take part.
    EXPECT_TRUE(mUI.SetInputOnWindow(first.get(), false));
    // No button changes in this pass, so the widget under the pointer reports focus instead of a
    // click.
    EXPECT_EQ(Reports(mUI.InputLoop(mMouse, mKeys, false)),
              (std::vector<Report>{{QLUIMsgWindow, second.get()}, {QLUIMsgFocus, &button}}));
    EXPECT_FALSE(mUI.SetInputOnWindow(nullptr, true));
}

TEST_F(UITest, DisabledOrUncreatedWindowsReportNothing) {
    auto disabled = MakeWindow(QLGeoBoundingBox2D(0, 0, 400, 300));
    QLFrameWnd uncreated;
    // Gives the window a box without creating it. Its silence is then due to the missing Create
    // and not to an empty box that the pointer misses.
    uncreated.SetCustomBox(QLGeoBoundingBox2D(0, 0, 400, 300));
    TestWidget inDisabled(QLGeoBoundingBox2D(0, 0, 50, 50));
    TestWidget inUncreated(QLGeoBoundingBox2D(0, 0, 50, 50));
    disabled->AddWidget(&inDisabled);
    uncreated.AddWidget(&inUncreated);
    disabled->SetEnable(false);
    EXPECT_FALSE(disabled->IsEnabled());
    mUI.AddWindow(disabled.get());
    mUI.AddWindow(&uncreated);

    PointAt(10, 10);
    EXPECT_EQ(Click(), nullptr);
    EXPECT_EQ(inDisabled.miInputs + inUncreated.miInputs, 0);
    EXPECT_EQ(disabled->ProbeRefresh(0), nullptr);

    // Without a background the loop redraws enabled windows, created or not.
    mUI.RefreshLoop(0);
    // Input and refresh apply different conditions: a disabled window is left out of both, an
    // uncreated one only out of input.
    EXPECT_EQ(inDisabled.miRefreshes, 0);
    EXPECT_EQ(inUncreated.miRefreshes, 1);
}

TEST_F(UITest, AKeyboardOnlyPassReturnsNothingButStillCountsTheClick) {
    auto window = MakeWindow(QLGeoBoundingBox2D(0, 0, 400, 300));
    TestWidget button(QLGeoBoundingBox2D(0, 0, 50, 50));
    window->AddWidget(&button);
    mUI.AddWindow(window.get());
    PointAt(10, 10);

    mMouse.mubLeft = 1;
    mKeys[0x1C] = 1;
    // The third argument limits the pass to the keyboard: no events are returned and no widget is
    // asked, yet the mouse and key states are still updated.
    EXPECT_EQ(mUI.InputLoop(mMouse, mKeys, true), nullptr);
    mMouse.mubLeft = 0;
    EXPECT_EQ(mUI.InputLoop(mMouse, mKeys, true), nullptr);
    EXPECT_EQ(mUI.GetMouse()->GetClickFlags(), QLUIMouse::LeftClick);
    EXPECT_EQ(mUI.GetKeyboard().GetStateOfKey(0x1C), 1);
    EXPECT_EQ(button.miInputs, 0);
}

TEST_F(UITest, AModalWidgetAloneGetsInput) {
    auto window = MakeWindow(QLGeoBoundingBox2D(0, 0, 400, 300));
    TestWidget modal(QLGeoBoundingBox2D(0, 0, 50, 50));
    TestWidget other(QLGeoBoundingBox2D(0, 0, 50, 50));
    window->AddWidget(&modal);
    window->AddWidget(&other);
    mUI.AddWindow(window.get());
    mUI.mpModalWidget = &modal;
    PointAt(10, 10);
    // The window's own record is missing too. While a modal widget is set, the chain holds nothing
    // but what that widget reports.
    EXPECT_EQ(Reports(Click()), (std::vector<Report>{{QLUIMsgClick, &modal}}));
    EXPECT_EQ(other.miInputs, 0);
    mUI.mpModalWidget = nullptr;
    // One window record and one focus record from each of the two widgets, which share the same
    // box.
    EXPECT_EQ(Reports(mUI.InputLoop(mMouse, mKeys, false)).size(), 3u);
}

TEST_F(UITest, WindowsAreRemovedInPlaceAndOnlyWhenPresent) {
    EXPECT_TRUE(mUI.RemoveWindow(nullptr)) << "removing all from an empty UI";
    auto a = MakeWindow(QLGeoBoundingBox2D(0, 0, 10, 10));
    auto b = MakeWindow(QLGeoBoundingBox2D(0, 0, 10, 10));
    auto c = MakeWindow(QLGeoBoundingBox2D(0, 0, 10, 10));
    QLFrameWnd never;
    for (QLFrameWnd* w : {a.get(), b.get(), c.get()}) ASSERT_TRUE(mUI.AddWindow(w));
    // Set before the removal below, which moves this window from index 2 to 1. A flag left behind
    // at the old index would make it report input again.
    mUI.SetInputOnWindow(c.get(), false);

    EXPECT_FALSE(mUI.RemoveWindow(&never));
    EXPECT_TRUE(mUI.RemoveWindow(a.get()));
    EXPECT_FALSE(mUI.RemoveWindow(a.get()));
    ASSERT_EQ(mUI.GetNumberOfWindows(), 2);
    // The windows that remain keep their order, unlike widgets, where the last one fills the gap.
    EXPECT_EQ(mUI.GetWindow(0), b.get());
    EXPECT_EQ(mUI.GetWindow(1), c.get());
    PointAt(5, 5);
    EXPECT_EQ(Reports(mUI.InputLoop(mMouse, mKeys, false)), (std::vector<Report>{{QLUIMsgWindow, b.get()}}))
        << "each window keeps its own input flag";

    // Null stands for all windows here, so a null passed by mistake empties the UI instead of
    // being refused.
    EXPECT_TRUE(mUI.RemoveWindow(nullptr));
    EXPECT_EQ(mUI.GetNumberOfWindows(), 0);
}

TEST_F(UITest, AddingTwiceIsRefusedSoChainsStayFinite) {
    auto first = MakeWindow(QLGeoBoundingBox2D(0, 0, 100, 100));
    auto second = MakeWindow(QLGeoBoundingBox2D(0, 0, 100, 100));
    TestWidget button(QLGeoBoundingBox2D(0, 0, 50, 50));
    EXPECT_EQ(first->AddWidget(&button), 0);
    // AddWidget answers 0 for success, so non-zero is the refusal. A widget belongs to one window
    // at a time, whether the second attempt is with the same window or another.
    EXPECT_NE(first->AddWidget(&button), 0);
    EXPECT_NE(second->AddWidget(&button), 0);
    EXPECT_EQ(first->GetNumberOfWidgets(), 1);
    EXPECT_EQ(second->GetNumberOfWidgets(), 0);
    EXPECT_TRUE(mUI.AddWindow(first.get()));
    EXPECT_FALSE(mUI.AddWindow(first.get()));
    EXPECT_TRUE(mUI.AddWindow(second.get()));
    PointAt(10, 10);
    // Two window records and one from the button. A repeated window or widget would add to the
    // count.
    EXPECT_EQ(Reports(Click()).size(), 3u);

    // Taken out of one window, it may join another.
    EXPECT_TRUE(first->DeleteWidget(&button));
    EXPECT_EQ(button.GetWindow(), nullptr);
    EXPECT_EQ(second->AddWidget(&button), 0);
    EXPECT_EQ(button.GetWindow(), second.get());
}

TEST_F(UITest, DeletingMovesTheLastWidgetIntoTheGap) {
    auto window = MakeWindow(QLGeoBoundingBox2D(0, 0, 100, 100));
    TestWidget a(QLGeoBoundingBox2D(0, 0, 1, 1)), b(QLGeoBoundingBox2D(0, 0, 1, 1)), c(QLGeoBoundingBox2D(0, 0, 1, 1));
    TestWidget stranger(QLGeoBoundingBox2D(0, 0, 1, 1));
    for (TestWidget* w : {&a, &b, &c}) window->AddWidget(w);
    EXPECT_FALSE(window->DeleteWidget(&stranger));
    EXPECT_TRUE(window->DeleteWidget(&a));
    ASSERT_EQ(window->GetNumberOfWidgets(), 2);
    // From a, b, c, removing a puts c at index 0 and leaves b at 1. An index held across a
    // deletion may therefore name another widget.
    EXPECT_EQ(window->GetWidget(0), &c);
    EXPECT_EQ(window->GetWidget(1), &b);
    // Null removes the remaining widgets and also clears their link to the window.
    EXPECT_TRUE(window->DeleteWidget(nullptr));
    EXPECT_EQ(window->GetNumberOfWidgets(), 0);
    EXPECT_EQ(b.GetWindow(), nullptr);
}

TEST_F(UITest, ExcludedWidgetsGetNeitherInputNorRefresh) {
    auto window = MakeWindow(QLGeoBoundingBox2D(0, 0, 100, 100));
    TestWidget shown(QLGeoBoundingBox2D(0, 0, 50, 50));
    TestWidget hidden(QLGeoBoundingBox2D(0, 0, 50, 50));
    TestWidget stranger(QLGeoBoundingBox2D(0, 0, 50, 50));
    window->AddWidget(&shown);
    window->AddWidget(&hidden);
    mUI.AddWindow(window.get());

    struct Step {
        bool exclude;
        TestWidget* widget;
        // The steps run in order on one window, so the third fails because the second succeeded.
        // Excluding needs a widget of this window that is not yet excluded; including needs one
        // that is.
        bool result;
    } steps[] = {
        {true, &stranger, false}, {true, &hidden, true},    {true, &hidden, false},
        {false, &shown, false},   {false, &stranger, false},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.exclude ? window->ExcludeWidget(s.widget) : window->IncludeWidget(s.widget), s.result)
            << (s.exclude ? "exclude " : "include ") << (s.widget == &hidden ? "hidden" : "other");
    }

    PointAt(10, 10);
    EXPECT_EQ(Reports(mUI.InputLoop(mMouse, mKeys, false)),
              (std::vector<Report>{{QLUIMsgWindow, window.get()}, {QLUIMsgFocus, &shown}}));
    mUI.RefreshLoop(0);
    mUI.Restore();
    // The sum is 0 only if none of the three counters moved, so input, refresh and restore are
    // checked together.
    EXPECT_EQ(hidden.miRefreshes + hidden.miRestores + hidden.miInputs, 0);
    EXPECT_EQ(shown.miRefreshes, 1);
    EXPECT_EQ(shown.miRestores, 1);

    // Deleting keeps the exclusion; including brings it back.
    EXPECT_TRUE(window->DeleteWidget(&hidden));
    // The exclusion list is separate from the widget list: a deleted widget stays excluded until
    // IncludeWidget takes it out, which works although the window no longer holds it.
    EXPECT_TRUE(window->IsExcluded(&hidden));
    EXPECT_TRUE(window->IncludeWidget(&hidden));
    EXPECT_FALSE(window->IncludeWidget(&hidden));
}

TEST_F(UITest, TheRefreshLoopRedrawsByKindWithABackgroundAndEverythingWithout) {
    auto window = MakeWindow(QLGeoBoundingBox2D(0, 0, 100, 100));
    TestWidget widgets[4] = {TestWidget(QLGeoBoundingBox2D(0, 0, 1, 1)), TestWidget(QLGeoBoundingBox2D(0, 0, 1, 1)),
                             TestWidget(QLGeoBoundingBox2D(0, 0, 1, 1)), TestWidget(QLGeoBoundingBox2D(0, 0, 1, 1))};
    for (uint32_t kind = 0; kind < 4; ++kind) {
        widgets[kind].mulProbeKind = kind;
        window->AddWidget(&widgets[kind]);
    }
    mUI.AddWindow(window.get());

    // No background surface is set yet, so the probed kinds are ignored and each widget is redrawn
    // on each of the three passes.
    for (int i = 0; i < 3; ++i) mUI.RefreshLoop(static_cast<unsigned>(i));
    for (const TestWidget& w : widgets) EXPECT_EQ(w.miRefreshes, 3);

    mUI.mulBackgroundSurface = 7;
    mUI.RefreshLoop(3);
    // The pass with a background adds one refresh for kinds 1 and 3, giving 4. Kinds 0 and 2 ask
    // for no redraw and stay at 3.
    const int expected[4] = {3, 4, 3, 4};
    for (int kind = 0; kind < 4; ++kind) EXPECT_EQ(widgets[kind].miRefreshes, expected[kind]) << "kind " << kind;
}

TEST_F(UITest, AttachingReachesWindowsAndWidgetsWhenEverTheyJoin) {
    auto window = MakeWindow(QLGeoBoundingBox2D(10, 20, 100, 100));
    TestWidget early(QLGeoBoundingBox2D(0, 0, 5, 5));
    TestWidget late(QLGeoBoundingBox2D(0, 0, 5, 5));
    window->AddWidget(&early);
    EXPECT_EQ(early.mlAttachedTo, -1) << "the window is not attached yet";
    // The display is set before the window joins, so AddWindow has to pass it on to the window and
    // the widgets already in it.
    mUI.AttachToDisplay(3);
    mUI.AddWindow(window.get());
    EXPECT_EQ(early.mlAttachedTo, 3);
    window->AddWidget(&late);
    // The window is attached by now, so a widget added to it is attached at once.
    EXPECT_EQ(late.mlAttachedTo, 3);
    // The box started at (0, 0) relative to the window and was moved by the window's origin, (10,
    // 20).
    EXPECT_EQ(late.mboxWidget.GetMin(), QLGeoPoint2D(10, 20));
    EXPECT_EQ(window->GetOrigin(), QLGeoPoint2D(10, 20));
}

TEST_F(UITest, AWidgetDeletedFirstLeavesItsWindow) {
    auto window = MakeWindow(QLGeoBoundingBox2D(0, 0, 100, 100));
    auto doomed = std::make_unique<TestWidget>(QLGeoBoundingBox2D(0, 0, 50, 50));
    TestWidget kept(QLGeoBoundingBox2D(0, 0, 50, 50));
    window->AddWidget(doomed.get());
    window->AddWidget(&kept);
    // The widget is now in both the widget list and the exclusion list, and its destructor has to
    // take it out of the window before the next pass walks the widgets.
    window->ExcludeWidget(doomed.get());
    mUI.AddWindow(window.get());
    doomed.reset();
    EXPECT_EQ(window->GetNumberOfWidgets(), 1);
    PointAt(10, 10);
    // One window record and one from the widget that is left.
    EXPECT_EQ(Reports(mUI.InputLoop(mMouse, mKeys, false)).size(), 2u);

    // And a window deleted first lets its widgets go.
    window.reset();
    // The widget outlives its window here, so a link that stayed set would point at freed memory.
    EXPECT_EQ(kept.GetWindow(), nullptr);
}

TEST_F(UITest, ResetClearsTheMouseCountdownAndTheKeyboardTimes) {
    PointAt(1, 1);
    Click();
    EXPECT_EQ(mUI.GetMouse()->GetClickFlags(), QLUIMouse::LeftClick);
    mUI.Reset();
    EXPECT_EQ(mUI.GetMouse()->GetClickFlags(), 0);
    EXPECT_TRUE(mUI.GetKeyboard().HasChanged());
    // Follows the first click at the same place with no pause. Without the reset in between, the
    // countdown of the first click would still be running.
    Click();
    EXPECT_EQ(mUI.GetMouse()->GetClickFlags(), QLUIMouse::LeftClick) << "no double click after a reset";
}

}  // namespace

// Widget templates as state machines: what buttons, toggles, radio buttons
// and pictures report and which picture they show for the pointer, the
// click flags and the shortcut key; radio rings. Needs a display (the hit
// test reads the pictures' pixels).
#include <gtest/gtest.h>

#include "ui/widgets/QLUIRendererAlphaConstant.h"
#include "ui/widgets/QLUIRendererBitmap.h"
#include "ui/widgets/QLUIRendererShadow.h"
#include "ui/widgets/QLUIRendererText.h"
#include "ui/widgets/QLWidgetButton.h"
#include "ui/widgets/QLWidgetLabel.h"
#include "ui/widgets/QLWidgetMultiPicture.h"
#include "ui/widgets/QLWidgetPicture.h"
#include "ui/widgets/QLWidgetRadioButton.h"
#include "ui/widgets/QLWidgetToggleButton.h"
#include "WidgetTestSupport.h"

// The engine's instances that the heads-up display and the menus build,
// compiled whole.
template class QLWidgetButton<QLUIRendererBitmap>;
// An explicit instantiation also compiles the members that no test calls, so a member that does
// not build with its renderer stops the build here.
template class QLWidgetButton<QLUIRendererShadow>;
template class QLWidgetToggleButton<QLUIRendererBitmap>;
// The radio and multi-picture tests below run on the bitmap renderer, so this alpha-constant
// instance is checked by the compiler alone.
template class QLWidgetRadioButton<QLUIRendererAlphaConstant>;
template class QLWidgetPicture<QLUIRendererBitmap>;
template class QLWidgetMultiPicture<QLUIRendererAlphaConstant>;
template class QLWidgetRendered<QLUIRendererText>;
template class QLWidgetLabel<QLUIRendererText>;
template class QLWidgetButton<QLUIRendererText>;
template class QLWidgetToggleButton<QLUIRendererText>;
template class QLWidgetRendered<QLUIRendererShadow>;

namespace {

using namespace widgets;

constexpr uint32_t kButton = 10;      // 20 x 10, left 4 columns transparent
constexpr uint32_t kToggle = 20;      // 20 x 10, five states
constexpr uint32_t kRadio = 21;       // 20 x 10, seven states
constexpr uint32_t kPicture = 22;     // 10 x 10
constexpr uint32_t kCollection = 23;  // three 10 x 10 pictures: red, green, blue
constexpr uint8_t kKeyCode = 0x39;

// Stands for a null event, so "nothing reported" can be written into a table and compared like a
// message.
constexpr int kNoReport = -1;

// Turns the pointer into a number before the comparison, so a missing report shows as a failed
// expectation and not as a null dereference.
int Message(const QLUIEvent* event) { return event == nullptr ? kNoReport : static_cast<int>(event->mulMessage); }

using Button = QLWidgetButton<QLUIRendererBitmap>;
using Toggle = QLWidgetToggleButton<QLUIRendererBitmap>;
using Radio = QLWidgetRadioButton<QLUIRendererBitmap>;
using Picture = QLWidgetPicture<QLUIRendererBitmap>;
using MultiPicture = QLWidgetMultiPicture<QLUIRendererBitmap>;

// Takes a plain 20 x 10 picture and overwrites columns 0 to 3 with the transparent key. For a
// widget at x = 100 the columns 100 to 103 therefore miss, while x = 110 falls on column 10 and
// hits.
PictureSixteenWriter Holed(uint16_t colour) {
    PictureSixteenWriter picture = Plain(20, 10, colour);
    for (uint16_t y = 0; y < 10; ++y)
        for (uint16_t x = 0; x < 4; ++x) picture.Set(x, y, kKey);
    return picture;
}

class TemplateTest : public WidgetTest {
protected:
    // The base fixture comes first, then the pictures are collected in one writer and handed over
    // together. A fatal failure here keeps the test body from running.
    void SetUp() override {
        WidgetTest::SetUp();
        ResourceWriter writer;
        std::map<uint32_t, PictureSixteenWriter> states;
        // The seven radio states share one red picture, because the radio tests compare states and
        // picture IDs and never read the screen.
        for (uint32_t state = 0; state < 7; ++state) states.emplace(state, Holed(kRed));
        writer.AddWidget("BTTN", kButton,
                         {{0, Holed(kGrey)}, {1, Holed(kRed)}, {2, Holed(kYellow)}, {3, Holed(kCyan)}});
        writer.AddWidget("TOGL", kToggle,
                         {{0, Holed(kGrey)}, {1, Holed(kRed)}, {2, Holed(kYellow)}, {3, Holed(kCyan)},
                          {4, Holed(kMagenta)}});
        writer.AddWidget("RDO", kRadio, states);
        writer.AddPicture(kPicture, Plain(10, 10, kWhite));
        writer.AddCollection(kCollection, {Plain(10, 10, kRed), Plain(10, 10, kGreen), Plain(10, 10, kBlue)});
        ASSERT_TRUE(Attach(writer));
    }

    // Creates the widget with an empty box, both corners at (x, y), and leaves its size to the
    // resource: a 10 x 10 picture made at (100, 100) must end at (110, 110). mResources is
    // dereferenced, so it has to be set by then.
    template <class Widget>
    void Make(Widget& widget, float x, float y, uint32_t resource) {
        widget.Create(L"w", QLGeoBoundingBox2D(x, y, x, y), 0, resource, &*mResources);
        widget.AttachToDisplay(0);
    }

    // One input pass with no key change.
    QLUIEvent* Pass(QLWidget& widget, const QLUIInput& input) {
        // Sends the key again in the state it already has, 20 ms on. A key held since an earlier
        // KeyPass stays held, and this pass sees neither a press nor a release.
        Key(kKeyCode, mKeys[kKeyCode] != 0, 20);
        return widget.ProcessInput(input);
    }
    // One input pass with the shortcut key pressed or let go, `later` ms on.
    QLUIEvent* KeyPass(QLWidget& widget, bool down, uint32_t later) {
        Key(kKeyCode, down, later);
        // The pointer is parked at (500, 400), clear of the test widgets, which lie between x 100
        // and 320 and y 100 and 110. A report from this pass then comes from the key and not from
        // hovering.
        return widget.ProcessInput(At(500, 400));
    }
};

// One input pass of a state table: the pointer's x (y is always inside),
// the click flags, and what the widget must report and show after it.
struct Step {
    // Goes into the trace, so a failed expectation names its row.
    const char* what;
    float x;
    uint16_t flags;
    // State and picture are read after the pass: a row tells the result of its input, not the
    // state it starts from.
    uint32_t state;
    int message;
    // Compared only when an event came back; rows that expect no report carry 0 as a filler.
    uint32_t value;
    QLResourceWidgetID picture;
};

class StateTableTest : public TemplateTest {
protected:
    // Feeds the rows to one widget in turn without resetting it. A row starts from the state the
    // row before it left, so moving or removing one can change what the later rows must expect. A
    // second Run on the same widget goes on from there as well.
    template <class Widget>
    void Run(Widget& widget, const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            // The boxes span y 100 to 110, so at 105 the pointer's x alone decides between hit and
            // miss.
            QLUIEvent* event = Pass(widget, At(step.x, 105, step.flags));
            EXPECT_EQ(Message(event), step.message);
            EXPECT_EQ(widget.mulState, step.state);
            EXPECT_EQ(widget.TransformStateIntoID(), step.picture);
            // The message check above does not end the test when it fails, so the event can still
            // be null here.
            if (event != nullptr) {
                EXPECT_EQ(event->mpSource, &widget);
                EXPECT_EQ(event->mulValue, step.value);
                // The report must stand alone and not head a chain of events.
                EXPECT_EQ(event->mpNext, nullptr);
            }
        }
    }
};

TEST_F(StateTableTest, AButtonFollowsThePointerAndTheMouseButtons) {
    Button button;
    Make(button, 100, 100, kButton);
    // Two clicks in a row give Click and then ClickAgain. The double-click row reports focus in
    // between, so the click after it counts as a first one again. x = 101 is column 1, inside the
    // transparent strip, and x = 120 is one past the last column, 119, so the right edge no longer
    // belongs to the button.
    Run(button, {
                    {"hover", 110, 0, QLWidgetStateFocused, QLUIMsgFocus, 0, QLResourceWidgetIDFocused},
                    {"held", 110, QLUIMouse::LeftHeld, QLWidgetStatePushed, kNoReport, 0, QLResourceWidgetIDPushed},
                    {"click", 110, QLUIMouse::LeftClick, QLWidgetStateClicked, QLUIMsgClick, 0,
                     QLResourceWidgetIDPushed},
                    {"click again", 110, QLUIMouse::LeftClick, QLWidgetStateClicked, QLUIMsgClickAgain, 0,
                     QLResourceWidgetIDPushed},
                    {"a double click is hovering", 110, QLUIMouse::LeftDoubleClick, QLWidgetStateFocused,
                     QLUIMsgFocus, 0, QLResourceWidgetIDFocused},
                    {"click after focus", 110, QLUIMouse::LeftClick, QLWidgetStateClicked, QLUIMsgClick, 0,
                     QLResourceWidgetIDPushed},
                    {"right click", 110, QLUIMouse::RightClick, QLWidgetStateNormal, QLUIMsgRightClick, 0,
                     QLResourceWidgetIDNormal},
                    {"hover", 110, 0, QLWidgetStateFocused, QLUIMsgFocus, 0, QLResourceWidgetIDFocused},
                    {"a transparent pixel misses", 101, 0, QLWidgetStateNormal, kNoReport, 0, QLResourceWidgetIDNormal},
                    {"on the max edge", 120, QLUIMouse::LeftClick, QLWidgetStateNormal, kNoReport, 0,
                     QLResourceWidgetIDNormal},
                });

    // Without focus highlight hovering reports but keeps the state.
    button.mbFocusHighlight = false;
    // The table above left the button at Normal, so a change to Focused would show up in this row.
    Run(button, {{"hover", 110, 0, QLWidgetStateNormal, QLUIMsgFocus, 0, QLResourceWidgetIDNormal}});

    // An invisible button shows nothing at rest but its focused picture.
    Button hidden;
    Make(hidden, 100, 100, kButton);
    hidden.mbVisible = false;
    EXPECT_EQ(hidden.TransformStateIntoID(), QLResourceWidgetIDNone);
    // Hovering brings the picture up in spite of mbVisible, and moving to x = 300, well past the
    // right edge, hides it again.
    Run(hidden, {{"hover", 110, 0, QLWidgetStateFocused, QLUIMsgFocus, 0, QLResourceWidgetIDFocused},
                 {"away", 300, 0, QLWidgetStateNormal, kNoReport, 0, QLResourceWidgetIDNone}});

    // A disabled button ignores everything and shows its disabled picture.
    hidden.mbEnabled = false;
    // mbVisible is still false, so the disabled picture expected here also shows that being
    // disabled outranks being hidden.
    Run(hidden, {{"click", 110, QLUIMouse::LeftClick, QLWidgetStateNormal, kNoReport, 0, QLResourceWidgetIDDisabled}});
}

TEST_F(TemplateTest, AShortcutKeyActivatesAButtonOncePerPress) {
    Button button;
    Make(button, 100, 100, kButton);
    button.muwShortcutKey = kKeyCode;
    // The press changes the state but reports nothing; the click comes with the release.
    EXPECT_EQ(Message(KeyPass(button, true, 100)), kNoReport);
    EXPECT_EQ(button.mulState, QLWidgetStatePushed);
    // Pass leaves the key down, so even a click right on the button goes unreported until the key
    // is let go.
    EXPECT_EQ(Message(Pass(button, At(110, 105, QLUIMouse::LeftClick))), kNoReport) << "held: the mouse is ignored";
    EXPECT_EQ(Message(KeyPass(button, false, 100)), QLUIMsgClick);
    EXPECT_EQ(button.mulState, QLWidgetStateClicked);
    // Released again more than the double-press delay later: a repeat.
    KeyPass(button, true, 100);
    // The two releases lie 100 + 600 = 700 ms apart, beyond the 500 ms of the quick case below.
    EXPECT_EQ(Message(KeyPass(button, false, 600)), QLUIMsgClickAgain);
    // A focus report in between makes the next one a first click again.
    EXPECT_EQ(Message(Pass(button, At(110, 105))), QLUIMsgFocus);
    KeyPass(button, true, 100);
    // The release is again more than 700 ms after the one before, so it is the focus report and
    // not the timing that turns ClickAgain into Click.
    EXPECT_EQ(Message(KeyPass(button, false, 600)), QLUIMsgClick);

    // Pressed and released twice within 500 ms: one activation.
    Button quick;
    Make(quick, 100, 100, kButton);
    quick.muwShortcutKey = kKeyCode;
    // Puts a second between the first button's last release and this part, so the quick pair alone
    // falls within the 500 ms.
    Clock::now += 1000;
    KeyPass(quick, true, 50);
    EXPECT_EQ(Message(KeyPass(quick, false, 50)), QLUIMsgClick);
    KeyPass(quick, true, 50);
    // This release comes 50 + 50 = 100 ms after the first. It is swallowed, and the button goes
    // back to Normal instead of Clicked.
    EXPECT_EQ(Message(KeyPass(quick, false, 50)), kNoReport);
    EXPECT_EQ(quick.mulState, QLWidgetStateNormal);
}

TEST_F(StateTableTest, AToggleFlipsOnClicksAndShowsItsFourLooks) {
    Toggle toggle;
    Make(toggle, 100, 100, kToggle);
    // In these state names First goes with off and Second with on, so a new toggle rests at
    // SelectedFirst.
    EXPECT_EQ(toggle.mulState, QLWidgetStateSelectedFirst);
    // Off shows Normal at rest and Focused under the pointer; on shows Pushed and Selected. A
    // click leaves a resting state although the pointer is still there, and the next hover pass
    // brings the focused one back. The right click reports value 0 while the toggle stays on, so
    // that value must not be read as the setting.
    Run(toggle, {
                    {"hover off", 110, 0, QLWidgetStateFocusedFirst, QLUIMsgFocus, 0, QLResourceWidgetIDFocused},
                    {"click on", 110, QLUIMouse::LeftClick, QLWidgetStateSelectedSecond, QLUIMsgClick, 1,
                     QLResourceWidgetIDPushed},
                    {"hover on", 110, 0, QLWidgetStateFocusedSecond, QLUIMsgFocus, 0, QLResourceWidgetIDSelected},
                    {"a double click does not flip", 110, QLUIMouse::LeftDoubleClick, QLWidgetStateFocusedSecond,
                     QLUIMsgClickAgain, 1, QLResourceWidgetIDSelected},
                    {"right click", 110, QLUIMouse::RightClick, QLWidgetStateFocusedSecond, QLUIMsgRightClick, 0,
                     QLResourceWidgetIDSelected},
                    {"away on", 300, 0, QLWidgetStateSelectedSecond, kNoReport, 0, QLResourceWidgetIDPushed},
                    {"click off", 110, QLUIMouse::LeftClick, QLWidgetStateSelectedFirst, QLUIMsgClick, 0,
                     QLResourceWidgetIDNormal},
                    {"click on again", 110, QLUIMouse::LeftClick, QLWidgetStateSelectedSecond, QLUIMsgClickAgain,
                     1, QLResourceWidgetIDPushed},
                });
    // The three single clicks went on, off, on. A flip by the double click or by the right click
    // would have ended at off.
    EXPECT_TRUE(toggle.mbOn);

    // Without focus highlight hovering is no hit; without visible the
    // resting looks are hidden.
    toggle.mbFocusHighlight = false;
    toggle.mbVisible = false;
    // The toggle is still on, so its resting picture would be Pushed. As hovering gives no focused
    // state here, the rule for the resting looks hides it even under the pointer.
    Run(toggle, {{"hover", 110, 0, QLWidgetStateSelectedSecond, kNoReport, 0, QLResourceWidgetIDNone}});
}

TEST_F(StateTableTest, TheAlternateLookDimsOnlyTheRestingOffPicture) {
    Toggle toggle;
    Make(toggle, 100, 100, kToggle);
    toggle.mbAlternateLook = true;
    // Dimming borrows the Disabled picture in place of Normal. It returns in the last row with the
    // pointer still on the toggle, because the click that turns it off leaves SelectedFirst and
    // not the focused state.
    Run(toggle, {
                    {"at rest", 300, 0, QLWidgetStateSelectedFirst, kNoReport, 0, QLResourceWidgetIDDisabled},
                    {"hover", 110, 0, QLWidgetStateFocusedFirst, QLUIMsgFocus, 0, QLResourceWidgetIDFocused},
                    {"on", 110, QLUIMouse::LeftClick, QLWidgetStateSelectedSecond, QLUIMsgClick, 1,
                     QLResourceWidgetIDPushed},
                    {"off", 110, QLUIMouse::LeftClick, QLWidgetStateSelectedFirst, QLUIMsgClickAgain, 0,
                     QLResourceWidgetIDDisabled},
                });
    EXPECT_TRUE(toggle.mbEnabled) << "the dimmed look still takes input";
    toggle.mbVisible = false;
    EXPECT_EQ(toggle.TransformStateIntoID(), QLResourceWidgetIDNone) << "a hidden rest wins over the look";

    Button button;
    Make(button, 100, 100, kButton);
    button.mbAlternateLook = true;
    // A button at rest takes the same dimmed picture while it is still enabled.
    EXPECT_EQ(button.TransformStateIntoID(), QLResourceWidgetIDDisabled);
}

TEST_F(TemplateTest, AToggleHeldByItsShortcutShowsTheStateItWillReach) {
    Toggle toggle;
    Make(toggle, 100, 100, kToggle);
    toggle.muwShortcutKey = kKeyCode;
    EXPECT_EQ(Message(KeyPass(toggle, true, 100)), kNoReport);
    // The toggle is off, so holding the key previews on and shows the picture of a toggle resting
    // at on. The flip itself waits for the release.
    EXPECT_EQ(toggle.mulState, QLWidgetStatePushedSecond);
    EXPECT_EQ(toggle.TransformStateIntoID(), QLResourceWidgetIDPushed);
    QLUIEvent* event = KeyPass(toggle, false, 100);
    EXPECT_EQ(Message(event), QLUIMsgClick);
    EXPECT_EQ(event->mulValue, 1u);
    EXPECT_TRUE(toggle.mbOn);

    KeyPass(toggle, true, 100);
    // The toggle is on by now, so the preview is the off look, Normal.
    EXPECT_EQ(toggle.mulState, QLWidgetStatePushedFirst);
    EXPECT_EQ(toggle.TransformStateIntoID(), QLResourceWidgetIDNormal);
    event = KeyPass(toggle, false, 600);
    // Released 700 ms after the first time and with no focus report in between, so it is a repeat
    // that still flips the toggle.
    EXPECT_EQ(Message(event), QLUIMsgClickAgain);
    EXPECT_EQ(event->mulValue, 0u);
    EXPECT_EQ(toggle.mulState, QLWidgetStateSelectedFirst);

    toggle.mbEnabled = false;
    EXPECT_EQ(toggle.TransformStateIntoID(), QLResourceWidgetIDDisabled);
    // A disabled toggle stays silent under a click, where a disabled radio button reports
    // QLUIMsgDisabled.
    EXPECT_EQ(Message(Pass(toggle, At(110, 105, QLUIMouse::LeftClick))), kNoReport);
}

class RadioTest : public TemplateTest {
protected:
    // Builds the ring 0 -> 1 -> 2 -> 0 from buttons that begin at x = 100, 130 and 160. They are
    // 20 wide, so x = 110, 140 and 170 hit column 10 of one button, with gaps of 10 between
    // neighbours.
    void SetUp() override {
        TemplateTest::SetUp();
        for (int i = 0; i < 3; ++i) {
            Make(mRing[i], 100.0f + 30.0f * i, 100, kRadio);
            mRing[i].mulID = static_cast<uint32_t>(i);
            // The remainder closes the ring: button 2 points at (2 + 1) % 3 = 0.
            mRing[i].mpNextRadio = &mRing[(i + 1) % 3];
        }
    }
    // The links are plain addresses into this array, so the buttons live in the fixture for as
    // long as the test runs.
    Radio mRing[3];
};

TEST_F(RadioTest, SelectingOneButtonOfARingTurnsTheOthersOff) {
    // Flag and state are set by hand as a pair, because writing mbOn does not change mulState. One
    // of the two buttons rests and the other has focus, which covers both ways of being released.
    mRing[0].mbOn = true;
    mRing[0].mulState = QLWidgetStateSelectedSecond;
    mRing[1].mbOn = true;
    mRing[1].mulState = QLWidgetStateFocusedSecond;

    EXPECT_EQ(Message(Pass(mRing[2], At(170, 105, QLUIMouse::LeftClick))), QLUIMsgClick);
    EXPECT_TRUE(mRing[2].mbOn);
    EXPECT_EQ(mRing[2].mulState, QLWidgetStateSelectedSecond);
    EXPECT_EQ(mRing[2].TransformStateIntoID(), QLResourceWidgetIDPushed);
    EXPECT_FALSE(mRing[0].mbOn);
    EXPECT_EQ(mRing[0].mulState, QLWidgetStateSelectedFirst);
    EXPECT_FALSE(mRing[1].mbOn);
    // Releasing swaps Second for First and keeps the focus: button 0 went from selected to
    // selected, this one goes from focused to focused.
    EXPECT_EQ(mRing[1].mulState, QLWidgetStateFocusedFirst);

    // Clicking it again repeats without a state change.
    mRing[0].mbOn = true;
    // Button 0 was switched on by hand just before, so this also shows that a click on the
    // selected button still walks the ring.
    EXPECT_EQ(Message(Pass(mRing[2], At(170, 105, QLUIMouse::LeftClick))), QLUIMsgClickAgain);
    EXPECT_FALSE(mRing[0].mbOn) << "the others are released again";
    EXPECT_EQ(mRing[2].mulState, QLWidgetStateSelectedSecond);

    // A double click selects like a click.
    EXPECT_EQ(Message(Pass(mRing[1], At(140, 105, QLUIMouse::LeftDoubleClick))), QLUIMsgClick);
    EXPECT_TRUE(mRing[1].mbOn);
    EXPECT_FALSE(mRing[2].mbOn);

    // A button alone releases nobody.
    Radio alone;
    // This button is not linked to the ring, so button 1 must keep its selection through the
    // click.
    Make(alone, 300, 100, kRadio);
    EXPECT_EQ(Message(Pass(alone, At(310, 105, QLUIMouse::LeftClick))), QLUIMsgClick);
    EXPECT_TRUE(mRing[1].mbOn);
}

TEST_F(RadioTest, ARightClickTurnsASelectedButtonOffAlone) {
    mRing[0].mbOn = true;
    mRing[0].mulState = QLWidgetStateSelectedSecond;
    mRing[1].mbOn = true;  // a mis-set ring stays as it is
    // Unlike a left click, this leaves the rest of the ring alone and can end with no button
    // selected.
    EXPECT_EQ(Message(Pass(mRing[0], At(110, 105, QLUIMouse::RightClick))), QLUIMsgRightClick);
    EXPECT_FALSE(mRing[0].mbOn);
    EXPECT_EQ(mRing[0].mulState, QLWidgetStateSelectedFirst);
    EXPECT_TRUE(mRing[1].mbOn);
    // On a button that is off it counts as hovering.
    EXPECT_EQ(Message(Pass(mRing[0], At(110, 105, QLUIMouse::RightClick))), QLUIMsgFocus);
    EXPECT_EQ(mRing[0].mulState, QLWidgetStateFocusedFirst);
    EXPECT_EQ(mRing[0].TransformStateIntoID(), QLResourceWidgetIDFocused);
    // Once the pointer has left, the focused state falls back to the resting one with the same on
    // or off setting.
    EXPECT_EQ(Message(Pass(mRing[0], At(300, 300))), kNoReport);
    EXPECT_EQ(mRing[0].mulState, QLWidgetStateSelectedFirst);
}

TEST_F(RadioTest, DisabledOrUnhighlightedButtonsUnderThePointerReportDisabled) {
    mRing[0].mbEnabled = false;
    // The click is answered with QLUIMsgDisabled instead of a selection. The answer depends on the
    // pointer: away from the button nothing is reported.
    EXPECT_EQ(Message(Pass(mRing[0], At(110, 105, QLUIMouse::LeftClick))), QLUIMsgDisabled);
    EXPECT_FALSE(mRing[0].mbOn);
    EXPECT_EQ(Message(Pass(mRing[0], At(300, 300))), kNoReport);
    EXPECT_EQ(mRing[0].TransformStateIntoID(), QLResourceWidgetIDDisabled);

    mRing[1].mbFocusHighlight = false;
    mRing[1].mbOn = true;
    mRing[1].mulState = QLWidgetStateFocusedSecond;
    // This button is enabled, yet without focus highlight it answers the pointer like a disabled
    // one.
    EXPECT_EQ(Message(Pass(mRing[1], At(140, 105))), QLUIMsgDisabled);
    EXPECT_EQ(mRing[1].TransformStateIntoID(), QLResourceWidgetIDPushed) << "unhighlighted: the selected picture";
}

TEST_F(RadioTest, TheShortcutSelectsOnReleaseAndRepeatsWhenAlreadySelected) {
    mRing[1].mbOn = true;
    mRing[0].muwShortcutKey = kKeyCode;
    EXPECT_EQ(Message(KeyPass(mRing[0], true, 100)), kNoReport);
    // A toggle would be at PushedSecond by now; the radio button keeps its resting state until the
    // key is released.
    EXPECT_EQ(mRing[0].mulState, QLWidgetStateSelectedFirst) << "key down is not acted on";
    // Selecting by key releases the ring just as a click does, so button 1 goes off.
    EXPECT_EQ(Message(KeyPass(mRing[0], false, 100)), QLUIMsgClick);
    EXPECT_TRUE(mRing[0].mbOn);
    EXPECT_FALSE(mRing[1].mbOn);
    KeyPass(mRing[0], true, 100);
    EXPECT_EQ(Message(KeyPass(mRing[0], false, 600)), QLUIMsgClickAgain);
}

TEST_F(RadioTest, AMisLinkedRingIsReleasedOnceAndReported) {
    // 0 -> 1 -> 2 -> 1: the walk from 0 never comes back to it.
    mRing[2].mpNextRadio = &mRing[1];
    mRing[1].mbOn = true;
    mRing[1].mulState = QLWidgetStateSelectedSecond;
    mRing[2].mbOn = true;
    // The capture has to exist before the click, since the walk logs while the click is being
    // handled.
    LogCapture log;
    // The click must still select and report. A walk that ended only on coming back to its start
    // would go round between 1 and 2 for ever.
    EXPECT_EQ(Message(Pass(mRing[0], At(110, 105, QLUIMouse::LeftClick))), QLUIMsgClick);
    EXPECT_FALSE(mRing[1].mbOn);
    EXPECT_EQ(mRing[1].mulState, QLWidgetStateSelectedFirst);
    EXPECT_FALSE(mRing[2].mbOn);
    EXPECT_EQ(log.Count("does not come back"), 1u);

    // A button pointing at itself behind the first.
    Radio a, b;
    a.mpNextRadio = &b;
    b.mpNextRadio = &b;
    b.mbOn = true;
    // Called directly on buttons that were never created or attached, so it has to manage with the
    // links and flags alone. The loop has length one here: a -> b -> b.
    a.ReleaseOthers();
    EXPECT_FALSE(b.mbOn);

    // A longer tail and loop: every button on the way is released.
    Radio chain[6];
    for (int i = 0; i < 5; ++i) chain[i].mpNextRadio = &chain[i + 1];
    // Makes 0 -> 1 -> 2 -> 3 -> 4 -> 5 -> 2, a tail of two buttons and a loop of four, with the
    // start outside the loop.
    chain[5].mpNextRadio = &chain[2];
    for (Radio& each : chain) each.mbOn = true;
    chain[0].ReleaseOthers();
    // Begins at 1, because the button that releases the others keeps its own setting.
    for (int i = 1; i < 6; ++i) EXPECT_FALSE(chain[i].mbOn) << i;
    EXPECT_TRUE(chain[0].mbOn);
}

TEST_F(StateTableTest, APictureReportsButHasNoLookOfItsOwn) {
    Picture picture;
    Make(picture, 100, 100, kPicture);
    EXPECT_EQ(picture.mRenderer.GetPosition().GetMax(), QLGeoPoint2D(110, 110));
    // State and picture ID are the same in all rows, so the difference between Click and
    // ClickAgain cannot be read from mulState.
    Run(picture, {
                     {"hover", 105, 0, QLWidgetStateNormal, QLUIMsgFocus, 0, QLResourceWidgetIDDisabled},
                     {"held", 105, QLUIMouse::LeftHeld, QLWidgetStateNormal, kNoReport, 0, QLResourceWidgetIDDisabled},
                     {"click", 105, QLUIMouse::LeftClick, QLWidgetStateNormal, QLUIMsgClick, 0,
                      QLResourceWidgetIDDisabled},
                     {"click again", 105, QLUIMouse::LeftClick, QLWidgetStateNormal, QLUIMsgClickAgain, 0,
                      QLResourceWidgetIDDisabled},
                     {"away", 300, 0, QLWidgetStateNormal, kNoReport, 0, QLResourceWidgetIDDisabled},
                 });
    // An enabled picture gives the Disabled ID and a disabled one gives None, so the ID does not
    // tell whether a picture is enabled.
    picture.mbEnabled = false;
    EXPECT_EQ(picture.TransformStateIntoID(), QLResourceWidgetIDNone) << "a disabled picture is hidden";
    EXPECT_EQ(Message(Pass(picture, At(105, 105, QLUIMouse::LeftClick))), kNoReport);
}

TEST_F(TemplateTest, APictureAnswersItsShortcutOnlyWhileThePointerIsElsewhere) {
    Picture picture;
    Make(picture, 100, 100, kPicture);
    picture.muwShortcutKey = kKeyCode;
    // Key and ProcessInput are called separately, because KeyPass would move the pointer away to
    // (500, 400).
    Key(kKeyCode, true);
    EXPECT_EQ(Message(picture.ProcessInput(At(105, 105))), QLUIMsgFocus);
    Key(kKeyCode, false);
    EXPECT_EQ(Message(picture.ProcessInput(At(105, 105))), QLUIMsgFocus) << "the release is lost under the pointer";
    EXPECT_EQ(Message(KeyPass(picture, true, 600)), kNoReport);
    // Reported as Click and not ClickAgain: the release lost under the pointer did not count as a
    // first click.
    EXPECT_EQ(Message(KeyPass(picture, false, 100)), QLUIMsgClick);
}

TEST_F(TemplateTest, AMultiPictureDrawsTheSelectedPictureOfItsCollection) {
    MultiPicture multi;
    Make(multi, 100, 100, kCollection);
    // The collection holds red, green and blue as 0, 1 and 2, so the colour on the screen tells
    // which picture was drawn.
    EXPECT_EQ(multi.SelectPicture(2), 2u);
    EXPECT_EQ(multi.GetPicture(), 2u);
    // The probe says what is due and Refresh carries it out, after which the next probe must find
    // nothing to do.
    EXPECT_EQ(multi.ProbeRefresh(0)->mulKind, QLUIRefreshRecord::KindRedraw);
    multi.Refresh();
    EXPECT_EQ(ScreenAt(105, 105), kBlue);
    EXPECT_EQ(multi.ProbeRefresh(0)->mulKind, QLUIRefreshRecord::KindNothing);

    multi.SelectPicture(0);
    EXPECT_EQ(multi.ProbeRefresh(0)->mulKind, QLUIRefreshRecord::KindRedraw);
    multi.Refresh();
    EXPECT_EQ(ScreenAt(105, 105), kRed);

    // The half step draws from the set that follows the plain pictures.
    multi.mbHalfStep = true;
    EXPECT_EQ(multi.TransformStateIntoID(), 0) << "no half-step set: the plain picture";
    multi.mulHalfStepPictures = 1;
    multi.SelectPicture(1);
    multi.Refresh();
    // Picture 1 is selected but blue, picture 2, is drawn. With the half step off again the same
    // selection gives green.
    EXPECT_EQ(ScreenAt(105, 105), kBlue);
    multi.mbHalfStep = false;
    multi.Refresh();
    EXPECT_EQ(ScreenAt(105, 105), kGreen);

    // Past the collection: nothing to draw, the rectangle is restored.
    multi.SelectPicture(3);
    // The valid indices are 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(multi.ProbeRefresh(0)->mulKind, QLUIRefreshRecord::KindRestore);
    multi.mbEnabled = false;
    EXPECT_EQ(multi.TransformStateIntoID(), QLResourceWidgetIDNone);
}

}  // namespace

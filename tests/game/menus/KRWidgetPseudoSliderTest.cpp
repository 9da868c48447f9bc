// The sound screen's pseudo slider: ten 16-pixel buttons laid from
// x = 100, driven one input pass at a time. The columns under the pointer,
// the click, the drag with the clamped pointer, the release, right clicks
// and a row whose picture is missing; the slider's sounds. Needs a
// display (the buttons take their size from their pictures).
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "LogCapture.h"
#include "SoundTestSupport.h"
#include "WidgetTestSupport.h"
#include "game/KRglobalOptions.h"
#include "game/menus/KRWidgetPseudoSlider.h"
#include "game/menus/KRWidgetRadioButtonEx.h"
#include "game/sound/KRSound.h"
#include "ui/widgets/QLUI.h"
#include "ui/widgets/QLUIRendererShadow.h"

using SliderButton = KRWidgetRadioButtonEx<QLUIRendererShadow>;
// Explicit instantiation compiles every member of both templates, including those no test calls,
// so an error in an unused one still breaks the build.
template class KRWidgetRadioButtonEx<QLUIRendererShadow>;
template class KRWidgetPseudoSlider<SliderButton>;

namespace {

using namespace widgets;
using Slider = KRWidgetPseudoSlider<SliderButton>;

constexpr uint32_t kSliderResource = 61;  // seven 16 x 10 pictures
// SetUp never adds this id to the resources, so a slider created with it finds no pictures.
constexpr uint32_t kMissingResource = 62;
constexpr uint32_t kSliderFocus = 0x000B0001, kSliderActivate = 0x000B0000;
const std::vector<uint32_t> kSoundGroups = {11};
constexpr int kNoReport = -1;
// Click flags of a pass: the button is down, or has just been let go. A click takes one pass with
// each.
constexpr uint16_t kHeld = 0x40, kReleased = 0x01;

int Message(const QLUIEvent* event) { return event == nullptr ? kNoReport : static_cast<int>(event->mulMessage); }
// The middle of column `c`.
float Column(int c) { return 100.0f + 16.0f * static_cast<float>(c) + 8.0f; }

// Each test starts with a slider of ten buttons, none selected, and with the menu sounds ready to
// be observed.
class PseudoSliderTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        ResourceWriter writer;
        std::map<uint32_t, PictureSixteenWriter> pictures;
        // Ids 0 to 6 each get a colour of their own, 0x1000 to 0x7000. The width of 16 sets the
        // column width that all the x values below are worked out from.
        for (uint32_t id = 0; id < 7; ++id) pictures.emplace(id, Plain(16, 10, static_cast<uint16_t>(0x1000 * (id + 1))));
        writer.AddWidget("RDO ", kSliderResource, pictures);
        ASSERT_TRUE(Attach(writer));
        // The bank is written and the folder option set before the mixer and the sound object are
        // made, so both are in place when those start.
        soundtest::WriteMenuBank(kSoundGroups);
        gGlobalOptions.mstrSoundsFolder = "Data\\Sounds";
        mMixer.emplace();
        ASSERT_TRUE(mMixer->IsOpen());
        mSound.emplace(0);
        // The box given is a single point at (100, 100). The slider grows it from its pictures:
        // ten times 16 wide and 10 high, up to (260, 110).
        ASSERT_TRUE(mSlider.Create(L"Slider", QLGeoBoundingBox2D(100, 100, 100, 100), 0, kSliderResource,
                                   &*mResources, 10));
        mSlider.AttachToDisplay(0);
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp, the sound object before the mixer.
        mSound.reset();
        mMixer.reset();
        WidgetTest::TearDown();
    }

    // The slider registers itself as the modal widget in mpUI during a drag, so each pass must
    // carry the interface. The default y of 105 is the middle of the row.
    QLUIEvent* Pass(float x, uint16_t flags = 0, float y = 105) {
        QLUIInput input = At(x, y, flags);
        input.mpUI = &mUi;
        return mSlider.ProcessInput(input);
    }
    // Tests also call this and ignore the result, to drop the sounds of their preparing passes
    // before the ones they check.
    std::vector<uint32_t> Sounds() { return soundtest::TakeMenuChannels(kSoundGroups); }

    std::optional<soundtest::Mixer> mMixer;
    std::optional<KRSound> mSound;
    QLUI mUi;
    Slider mSlider;
};

TEST_F(PseudoSliderTest, TenButtonsLieEdgeToEdgeInARingAndTheColumnStaysInTheRow) {
    EXPECT_EQ(mSlider.mboxWidget.GetMin().x, 100.0f);
    EXPECT_EQ(mSlider.mboxWidget.GetMax().x, 260.0f);
    EXPECT_EQ(mSlider.mboxWidget.GetMax().y, 110.0f);
    for (uint32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(mSlider.Button(i).mboxWidget.GetMin().x, 100.0f + 16.0f * static_cast<float>(i));
        // The last button links back to the first, so a walk along mpNext must stop where it
        // began, not at null.
        EXPECT_EQ(mSlider.Button(i).mpNext, &mSlider.Button((i + 1) % 10));
    }
    struct Case {
        float x;
        uint32_t column;
    };
    // Left of the row the quotient is negative, right of it past the last.
    for (const Case& c : {Case{100, 0}, Case{131, 1}, Case{132, 2}, Case{259, 9}, Case{260, 9}, Case{40, 0},
                          Case{99.5f, 0}, Case{900, 9}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(mSlider.ColumnAt(c.x), c.column);
    }
    // 0xFFFF means that no button is selected, as in a new slider.
    EXPECT_EQ(mSlider.SelectedPosition(), 0xFFFFu);
}

// Only entering the row reports focus. After that a pass reports a slide if the column changed and
// nothing if it did not, and both events play the same focus sound.
TEST_F(PseudoSliderTest, EnteringFocusesOnceAndEachColumnChangeSlides) {
    EXPECT_EQ(Message(Pass(50)), kNoReport);
    EXPECT_EQ(Message(Pass(Column(2))), QLUIMsgFocus);
    EXPECT_EQ(mSlider.mulPosition, 2u);
    EXPECT_EQ(Sounds(), std::vector<uint32_t>{kSliderFocus});
    // x = 143 is still 43 / 16 = 2.
    EXPECT_EQ(Message(Pass(Column(2) + 3)), kNoReport) << "same column";
    EXPECT_EQ(Message(Pass(Column(3))), QLUIMsgSlide);
    EXPECT_EQ(Sounds(), std::vector<uint32_t>{kSliderFocus});
    // Jumping over column 4 makes one slide, and the button left behind must go idle, or two would
    // look focused.
    EXPECT_EQ(Message(Pass(Column(5))), QLUIMsgSlide);
    EXPECT_EQ(mSlider.Button(5).mulState, SliderButton::kFocused);
    EXPECT_EQ(mSlider.Button(3).mulState, SliderButton::kIdle);
    // Leaving: the column of the pointer outside, clamped.
    EXPECT_EQ(Message(Pass(Column(5), 0, 300)), kNoReport);
    EXPECT_EQ(mSlider.mulState, 0u);
    EXPECT_EQ(Message(Pass(Column(5))), QLUIMsgFocus) << "entering again";
}

TEST_F(PseudoSliderTest, ClickingTheFourthLightsItAloneWithTheActivateSound) {
    // Another button is selected first, so the test can show that the click clears it.
    mSlider.SelectPosition(1);
    Pass(Column(3));
    Sounds();
    EXPECT_EQ(Message(Pass(Column(3), kHeld)), kNoReport);
    // Pressing makes the slider modal, and the release must undo that, or the interface would stay
    // bound to it. The selection changes at the release, so until then the button shows the plain
    // pushed picture.
    EXPECT_EQ(mUi.mpModalWidget, &mSlider);
    EXPECT_EQ(mSlider.Button(3).TransformStateIntoID(), QLResourceWidgetIDPushed);
    EXPECT_EQ(Message(Pass(Column(3), kReleased)), QLUIMsgClick);
    EXPECT_EQ(mUi.mpModalWidget, nullptr);
    EXPECT_EQ(Sounds(), std::vector<uint32_t>{kSliderActivate});
    EXPECT_EQ(mSlider.SelectedPosition(), 3u);
    EXPECT_FALSE(mSlider.Button(1).mbSelected);
    EXPECT_EQ(mSlider.Button(3).TransformStateIntoID(), QLResourceWidgetIDSelectedFocused);
    EXPECT_EQ(mSlider.Button(1).TransformStateIntoID(), QLResourceWidgetIDNormal);
}

// Button 5 is selected beforehand and the drag passes over it, which must not alter the outcome:
// only the release decides the selection.
TEST_F(PseudoSliderTest, ADragPastTheEndPushesEachButtonInTurnAndTheReleaseSelectsTheLast) {
    mSlider.SelectPosition(5);
    Pass(Column(1));
    Pass(Column(1), kHeld);
    Sounds();
    for (int c = 2; c <= 9; ++c) {
        SCOPED_TRACE(c);
        // Below the row: the pointer is held at the row's middle.
        EXPECT_EQ(Message(Pass(Column(c), kHeld, 140)), QLUIMsgSlide);
        EXPECT_EQ(mSlider.Button(static_cast<uint32_t>(c)).mulState, SliderButton::kPushed);
        EXPECT_EQ(mSlider.Button(static_cast<uint32_t>(c - 1)).mulState, SliderButton::kIdle);
        EXPECT_EQ(Sounds(), std::vector<uint32_t>{kSliderFocus});
    }
    // x = 400 clamps to column 9, where the drag already is, so nothing has changed and nothing is
    // reported.
    EXPECT_EQ(Message(Pass(400, kHeld)), kNoReport) << "past the end the last button stays pushed";
    EXPECT_EQ(mSlider.Button(9).mulState, SliderButton::kPushed);
    // A release outside the row still selects the clamped column and ends the modal state, but
    // leaves the slider idle rather than focused.
    EXPECT_EQ(Message(Pass(400, kReleased)), QLUIMsgClick);
    EXPECT_EQ(mSlider.SelectedPosition(), 9u);
    EXPECT_FALSE(mSlider.Button(5).mbSelected);
    EXPECT_EQ(mSlider.mulState, 0u) << "released outside";
    EXPECT_EQ(mUi.mpModalWidget, nullptr);
}

// The second click of a pair ends with flag 0x08 instead of 0x01. If it were not taken as a
// release, the slider would stay modal. The pointer is still over the row, so the state returns to
// 1, focused.
TEST_F(PseudoSliderTest, TheReleaseOfADoubleClickEndsTheDragAndSelects) {
    Pass(Column(6));
    Pass(Column(6), kHeld);
    EXPECT_EQ(Message(Pass(Column(6), 0x08)), QLUIMsgClick);
    EXPECT_EQ(mUi.mpModalWidget, nullptr);
    EXPECT_EQ(mSlider.mulState, 1u);
    EXPECT_EQ(mSlider.SelectedPosition(), 6u);
}

// A pass returns one event, and here the column change from 2 to 5 takes precedence over the
// click. The drag must end all the same.
TEST_F(PseudoSliderTest, AReleaseInThePassOfAColumnChangeSlides) {
    Pass(Column(2));
    Pass(Column(2), kHeld);
    EXPECT_EQ(Message(Pass(Column(5), kReleased)), QLUIMsgSlide);
    EXPECT_EQ(mSlider.mulState, 1u);
    EXPECT_EQ(mUi.mpModalWidget, nullptr);
}

// The right button going down, coming up, and both flags in one pass must each leave the focus,
// the selection and the modal widget as they were.
TEST_F(PseudoSliderTest, RightClicksChangeNothing) {
    mSlider.SelectPosition(1);
    Pass(Column(4));
    for (uint16_t flags : {uint16_t{0x80}, uint16_t{0x02}, uint16_t{0x82}}) {
        SCOPED_TRACE(flags);
        EXPECT_EQ(Message(Pass(Column(4), flags)), kNoReport);
        EXPECT_EQ(mSlider.mulState, 1u);
        EXPECT_EQ(mSlider.Button(4).mulState, SliderButton::kFocused);
    }
    EXPECT_EQ(mSlider.SelectedPosition(), 1u);
    EXPECT_EQ(mUi.mpModalWidget, nullptr);
}

// Without pictures there is no column width to divide by, so any x gives column 0; 131 would be
// column 1 in a normal row. The pointer at the box's corner still focuses the row, but holding the
// button neither pushes it nor makes it modal.
TEST_F(PseudoSliderTest, ARowWithoutPicturesKeepsColumnZeroAndTakesNoDrag) {
    LogCapture log;
    Slider empty;
    empty.Create(L"Slider", QLGeoBoundingBox2D(100, 100, 100, 100), 0, kMissingResource, &*mResources, 10);
    EXPECT_EQ(empty.ColumnAt(131), 0u);
    EXPECT_EQ(empty.ColumnAt(-500), 0u);
    QLUIInput input = At(100, 100);
    input.mpUI = &mUi;
    EXPECT_EQ(Message(empty.ProcessInput(input)), QLUIMsgFocus);
    input.muwClickFlags = kHeld;
    EXPECT_EQ(Message(empty.ProcessInput(input)), kNoReport);
    EXPECT_EQ(empty.mulState, 1u);
    EXPECT_EQ(mUi.mpModalWidget, nullptr);
}

// States 1 and 2 both give a focused picture and 3 a pushed one, with the selection choosing
// between two variants. The six cases and the disabled one make up the seven.
TEST_F(PseudoSliderTest, AFreshButtonShowsEachOfTheSevenPictures) {
    SliderButton& b = mSlider.Button(0);
    struct Case {
        uint32_t state;
        bool selected;
        QLResourceWidgetID picture;
    };
    for (const Case& c : {Case{0, false, QLResourceWidgetIDNormal}, Case{0, true, QLResourceWidgetIDSelected},
                          Case{1, false, QLResourceWidgetIDFocused}, Case{2, true, QLResourceWidgetIDSelectedFocused},
                          Case{3, false, QLResourceWidgetIDPushed}, Case{3, true, QLResourceWidgetIDSelectedPushed}}) {
        b.mulState = c.state;
        b.mbSelected = c.selected;
        EXPECT_EQ(b.TransformStateIntoID(), c.picture) << c.state << " " << c.selected;
    }
    // The button is still pushed and selected from the last case, so this shows that being
    // disabled overrides both.
    b.mbEnabled = false;
    EXPECT_EQ(b.TransformStateIntoID(), QLResourceWidgetIDDisabled);
}

}  // namespace

// The menu widgets: their reports and the one menu sound each plays per
// pass, the text button's press and release, the toggle and radio rules,
// the focused list box's keys, and the column list's cells. Needs a
// display (the toggles' hit test reads the pictures' pixels).
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "WidgetTestSupport.h"
#include "FontWriter.h"
#include "game/KRglobalOptions.h"
#include "game/sound/KRSound.h"
#include "SoundTestSupport.h"
#include "game/menus/KRUIRendererColumnListBox.h"
#include "game/menus/KRWidgetInputField.h"
#include "game/menus/KRWidgetListBox.h"
#include "game/menus/KRWidgetMenuTextButton.h"
#include "game/menus/KRWidgetRadioButton.h"
#include "game/menus/KRWidgetToggleButton.h"
#include "ui/fonts/QLFont.h"
#include "ui/fonts/QLFontRenderer.h"
#include "ui/input/QLKeyCodes.h"
#include "ui/widgets/QLUIRendererListbox.h"
#include "ui/widgets/QLUIRendererText.h"

// Forward declarations are enough here, because the list boxes below store pointers to these types
// and the tests never look inside one.
class KRCustomSaveGame;
class KRSaveGame;

// Explicit instantiation makes the compiler build the non-template members of each class, so a
// member that no test calls still has to compile with these arguments.
template class KRWidgetMenuTextButton<QLUIRendererText>;
template class KRWidgetToggleButton<QLUIRendererText>;
template class KRWidgetRadioButton<QLUIRendererText>;
template class KRWidgetInputField<QLUIRendererInputField>;
template class KRWidgetListBox<QLUIRendererListbox, int>;
template class KRWidgetListBox<KRUIRendererColumnListBox, KRSaveGame*>;
template class KRWidgetListBox<KRUIRendererColumnListBox, KRCustomSaveGame*>;

namespace {

using namespace widgets;

// The 40 x 10 pictures have the size of the box that Make gives a widget, so a point inside the
// box is also on the picture.
constexpr uint32_t kToggleResource = 50;  // 40 x 10, five states
constexpr uint32_t kListResource = 51;
// The high half is the sound group and the low half the sound in it: 0x00020001 is sound 1 of
// group 2, and 0x00140000 is sound 0 of group 20. Both groups have to be in kSoundGroups, or
// Sounds() would not look for them.
constexpr uint32_t kButtonFocus = 0x00020001, kButtonActivate = 0x00020000;
constexpr uint32_t kListFocus = 0x00140001, kListActivate = 0x00140000;
// The widget groups of the menus, in the menu bank.
const std::vector<uint32_t> kSoundGroups = {2, 11, 20, 42};
// Stands for a null event, so that a missing report can be compared as an int like a message.
constexpr int kNoReport = -1;

using Button = KRWidgetMenuTextButton<QLUIRendererText>;
using Toggle = KRWidgetToggleButton<QLUIRendererText>;
using Radio = KRWidgetRadioButton<QLUIRendererText>;
using List = KRWidgetListBox<QLUIRendererListbox, int>;

// Takes a null event, so a missing report or a missing link in a chain fails the expectation
// instead of crashing the test.
int Message(const QLUIEvent* event) { return event == nullptr ? kNoReport : static_cast<int>(event->mulMessage); }

// Holds what the widgets need around them: pictures, a font, a sound bank on disk, a mixer and the
// sound object. They are built in order of dependence and released in reverse.
class MenuWidgetTest : public WidgetTest {
protected:
    // The base runs first and the sound object is made last, once the bank is written, the folder
    // is set and the mixer is open. A failed ASSERT leaves the later members empty, which TearDown
    // can still reset.
    void SetUp() override {
        WidgetTest::SetUp();
        ResourceWriter writer;
        writer.AddWidget("TOGL", kToggleResource,
                         {{0, Plain(40, 10, kGrey)}, {1, Plain(40, 10, kRed)}, {2, Plain(40, 10, kYellow)},
                          {3, Plain(40, 10, kCyan)}, {4, Plain(40, 10, kMagenta)}});
        writer.AddWidget("SLID", kListResource,
                         {{0, Plain(8, 4, kGrey)}, {1, Plain(8, 4, kGrey)}, {2, Plain(8, 4, kGrey)},
                          {3, Plain(6, 2, kWhite)}, {4, Plain(6, 2, kWhite)}, {5, Plain(6, 2, kWhite)}});
        ASSERT_TRUE(Attach(writer));
        // The block font is 10 pixels high and 5 wide per character. The column tests compute
        // their cuts from the width, and the list tests count four rows in a 40 pixel box from the
        // height.
        FontWriter font = FontWriter::MakeBlockFont(u" abc,\u2026", 10, 5, kWhite);
        std::string error;
        ASSERT_TRUE(font.WriteTo("menu.fnt", PictureSixteenWriter::kZlib, &error)) << error;
        ASSERT_TRUE(mFont.LoadFromFile("menu.fnt"));
        mFontRenderer.emplace(&mFont, 0);
        soundtest::WriteMenuBank(kSoundGroups);
        gGlobalOptions.mstrSoundsFolder = "Data\\Sounds";
        mMixer.emplace();
        ASSERT_TRUE(mMixer->IsOpen());
        mSound.emplace(0);
    }
    // Reverse order of SetUp: the sound goes before its mixer, and the base's parts go last.
    void TearDown() override {
        mSound.reset();
        mMixer.reset();
        mFontRenderer.reset();
        WidgetTest::TearDown();
    }
    // The menu sounds started on the mixer since the last call, in
    // ascending order.
    std::vector<uint32_t> Sounds() { return soundtest::TakeMenuChannels(kSoundGroups); }
    // Gives the widget a 40 x 10 box with its corner at x, y, so a widget made at 100, 100
    // contains the point 110, 105 used throughout. It returns void because ASSERT_TRUE needs that.
    // Without a resource the widget has no pictures, which suits the text button.
    template <class W>
    void Make(W& widget, float x, float y, uint32_t resource = QLUIRenderer::kNoResource) {
        ASSERT_TRUE(widget.Create(L"abc", QLGeoBoundingBox2D(x, y, x + 40, y + 10), 0, resource, &*mResources));
        widget.AttachToDisplay(0);
    }
    // Builds a 100 x 40 list box that shows four rows of the 10 pixel font. With 0 rows the list
    // stays empty but is otherwise ready.
    void MakeList(List& list, int rows) {
        ASSERT_TRUE(list.Create(L"list", QLGeoBoundingBox2D(100, 100, 200, 140), 1, kListResource));
        list.AttachToDisplay(0);
        list.mRenderer.SetFont(&*mFontRenderer, &*mFontRenderer, &*mFontRenderer);
        // The three lists are parallel and have to grow together, one entry each per row. The
        // value equals the row number, so a reported value can be checked directly against a row.
        for (int i = 0; i < rows; ++i) {
            list.mlistValues.InsertLast(i);
            list.mlistTexts.InsertLast(L"a");
            list.mlistFlags.InsertLast(0);
        }
    }

    // Optionals let SetUp choose the moment each object is built and TearDown the moment it goes,
    // whatever the order of declaration.
    std::optional<soundtest::Mixer> mMixer;
    std::optional<KRSound> mSound;
    QLFont mFont;
    std::optional<QLFontRenderer> mFontRenderer;
};

TEST_F(MenuWidgetTest, TheTextButtonClicksOnReleaseInsideAndPlaysItsSounds) {
    Button button;
    Make(button, 100, 100);
    EXPECT_EQ(Message(button.ProcessInput(At(110, 105))), QLUIMsgFocus);
    EXPECT_EQ(Sounds(), std::vector<uint32_t>{kButtonFocus});
    // Here 0x40 is the button held down and 0x01 its release. The press reports nothing; it only
    // changes the look to pushed.
    EXPECT_EQ(button.ProcessInput(At(110, 105, 0x40)), nullptr);
    EXPECT_EQ(button.TransformStateIntoID(), QLResourceWidgetIDPushed);
    EXPECT_EQ(button.ProcessInput(At(300, 105, 0x40)), nullptr) << "dragged outside";
    EXPECT_EQ(button.ProcessInput(At(300, 105, 0x01)), nullptr) << "released outside";
    // The release outside cancels the press and drops the focused look. The empty sound list
    // covers everything since the focus sound was taken, so pressing and dragging are silent.
    EXPECT_EQ(button.mulState, 0u);
    EXPECT_TRUE(Sounds().empty());

    button.ProcessInput(At(110, 105));
    button.ProcessInput(At(110, 105, 0x40));
    button.ProcessInput(At(300, 105, 0x40));
    button.ProcessInput(At(110, 105, 0x40));  // back inside before the release
    EXPECT_EQ(Message(button.ProcessInput(At(110, 105, 0x01))), QLUIMsgClick);
    EXPECT_EQ(button.mulState, 1u) << "keeps the focused look";
    // The list is sorted by id, not by time: the focus sound came first, yet 0x00020000 stands
    // before 0x00020001.
    EXPECT_EQ(Sounds(), (std::vector<uint32_t>{kButtonActivate, kButtonFocus}));
}

TEST_F(MenuWidgetTest, ADisabledTextButtonIgnoresMouseAndActivate) {
    Button button;
    Make(button, 100, 100);
    button.mbEnabled = false;
    // Group focus is given first, so the refusals and the disabled look are shown to hold for a
    // focused button too.
    button.SetGroupFocused(true);
    EXPECT_EQ(button.ProcessInput(At(110, 105)), nullptr);
    EXPECT_EQ(button.Activate(), nullptr);
    EXPECT_EQ(button.TransformStateIntoID(), QLResourceWidgetIDDisabled);
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(MenuWidgetTest, TheToggleSoundsWhenSwitchedOnOnly) {
    Toggle toggle;
    Make(toggle, 100, 100, kToggleResource);
    EXPECT_EQ(Message(toggle.ProcessInput(At(110, 105))), QLUIMsgFocus);
    toggle.ProcessInput(At(110, 105, 0x40));
    EXPECT_EQ(Message(toggle.ProcessInput(At(110, 105, 0x01))), QLUIMsgClick);
    EXPECT_TRUE(toggle.mbOn);
    toggle.ProcessInput(At(110, 105));
    toggle.ProcessInput(At(110, 105, 0x40));
    EXPECT_EQ(Message(toggle.ProcessInput(At(110, 105, 0x01))), QLUIMsgClickAgain);
    EXPECT_FALSE(toggle.mbOn);
    // Two clicks leave one activate sound, from the click that switched the toggle on. The focus
    // id stands twice, so repeated sounds are counted and not merged.
    EXPECT_EQ(Sounds(), (std::vector<uint32_t>{kButtonActivate, kButtonFocus, kButtonFocus}));
}

// The buttons are linked through mpNextRadio, and a click walks that chain to release the others.
// Only the clicked button is given input, so a change in another one can come only through the
// chain.
TEST_F(MenuWidgetTest, RadioButtonsReleaseTheirGroupAndSurviveABrokenRing) {
    Radio radios[3];
    for (int i = 0; i < 3; ++i) Make(radios[i], 100, 100 + 20.0f * i, kToggleResource);
    radios[0].mpNextRadio = &radios[1];
    radios[1].mpNextRadio = &radios[2];
    radios[2].mpNextRadio = &radios[1];  // never back to the first
    // The flag and the state are set together, as they stand on a selected button.
    radios[0].mbOn = true;
    radios[0].mulState = QLWidgetStateSelectedSecond;
    radios[2].mbOn = true;
    radios[2].mulState = QLWidgetStateSelectedSecond;

    // One full click: hover, press, release, then the pointer leaves so that the next click starts
    // from an unfocused button. The message is the one from the release. Button 1 covers y 120 to
    // 130, hence 125.
    auto click = [&](Radio& radio, float y) {
        radio.ProcessInput(At(110, y));
        radio.ProcessInput(At(110, y, 0x40));
        const int message = Message(radio.ProcessInput(At(110, y, 0x01)));
        radio.ProcessInput(At(300, y));
        return message;
    };
    EXPECT_EQ(click(radios[1], 125), QLUIMsgClick);
    // From button 1 the chain runs to 2 and back to 1, where it ends. Button 2 is released and
    // button 0 keeps its state.
    EXPECT_EQ(radios[2].mulState, QLWidgetStateSelectedFirst);
    EXPECT_FALSE(radios[2].mbOn);
    EXPECT_TRUE(radios[0].mbOn) << "not reached from the second button";

    // Closes the ring as 1, 2, 0, 1, so the second click runs on an intact group.
    radios[2].mpNextRadio = &radios[0];
    EXPECT_EQ(click(radios[1], 125), QLUIMsgClickAgain) << "the selected one stays on";
    EXPECT_TRUE(radios[1].mbOn);
    EXPECT_EQ(radios[1].mulState, QLWidgetStateSelectedSecond);
}

TEST_F(MenuWidgetTest, TheInputFieldSoundsInItsOwnGroup) {
    KRWidgetInputField<QLUIRendererInputField> field;
    Make(field, 100, 100, kToggleResource);
    EXPECT_EQ(Message(field.ProcessInput(At(110, 105))), QLUIMsgFocus);
    // 0x002A is group 42, the last entry of kSoundGroups.
    EXPECT_EQ(Sounds(), std::vector<uint32_t>{0x002A0001u});
}

TEST_F(MenuWidgetTest, AFocusedListBoxMovesItsSelectionWithTheKeys) {
    List list;
    MakeList(list, 6);
    // Row 2 is highlighted beforehand because activating the list selects the highlighted row and
    // reports it at once.
    list.muwHighlighted = 2;
    const QLUIEvent* event = list.SetFocusableActive(true);
    ASSERT_EQ(Message(event), QLUIMsgSelect);
    EXPECT_EQ(event->mulValue, 2u) << "the highlighted row";
    EXPECT_EQ(Sounds(), std::vector<uint32_t>{kListFocus});

    // In the cases below, key 208 moves down and 200 up. Four rows are visible, so selecting row 4
    // moves the first row to 1 and row 5 moves it to 2. Going up, rows 4, 3 and 2 are still in
    // view and the first row stays 2; row 1 pulls it to 1.
    struct Case {
        uint8_t key;
        uint16_t selected;
        uint16_t first;
    };
    // Down to the last row scrolls the list; at the last row it stays.
    for (const Case& c : {Case{208, 3, 0}, Case{208, 4, 1}, Case{208, 5, 2}, Case{208, 5, 2}, Case{200, 4, 2},
                          Case{200, 3, 2}, Case{200, 2, 2}, Case{200, 1, 1}}) {
        SCOPED_TRACE(c.selected);
        Key(c.key, true, 600);
        event = list.ProcessInput(At(120, 105));
        ASSERT_EQ(Message(event), QLUIMsgSelect);
        EXPECT_EQ(event->mulValue, c.selected);
        EXPECT_EQ(list.muwFirst, c.first);
        // The key is released and the list run once more, so it sees the key up before the next
        // case presses the same key again.
        Key(c.key, false, 600);
        list.ProcessInput(At(120, 105));
    }
    // The template's own highlight report joins the chain: one sound.
    Sounds();
    // The pointer also moves from y 105 to 115, one row height lower, so this single pass yields
    // both a selection by key and a highlight by mouse.
    list.mulState = 1;
    Key(kKeyDown, true, 600);
    event = list.ProcessInput(At(120, 115));
    ASSERT_EQ(Message(event), QLUIMsgSelect);
    EXPECT_EQ(Message(event->mpNext), QLUIMsgHighlight);
    EXPECT_EQ(Sounds(), std::vector<uint32_t>{kListFocus});
    Key(kKeyDown, false, 600);

    Key(kKeyReturn, true, 600);
    // The pointer is far outside the box, so Return acts on the active list wherever the mouse is.
    EXPECT_EQ(Message(list.ProcessInput(At(300, 300))), QLUIMsgClick);
    EXPECT_EQ(Sounds(), std::vector<uint32_t>{kListActivate});
}

TEST_F(MenuWidgetTest, AListBoxWithoutTheKeyboardOrRowsSelectsNothing) {
    List list;
    MakeList(list, 0);
    EXPECT_EQ(list.SetFocusableActive(true), nullptr) << "no row to select";
    Key(kKeyDown, true);
    // Only a selection is ruled out here; another report would be accepted.
    EXPECT_NE(Message(list.ProcessInput(At(300, 300))), QLUIMsgSelect);
    EXPECT_EQ(list.muwSelected, 0xFFFF) << "row 0 does not exist";
    Key(kKeyDown, false);

    // This list has rows but was never made active, so the missing keyboard focus alone keeps the
    // key from selecting. 0xFFFF means no selection.
    List idle;
    MakeList(idle, 3);
    Key(kKeyDown, true);
    EXPECT_EQ(idle.ProcessInput(At(300, 300)), nullptr) << "not active";
    EXPECT_EQ(idle.muwSelected, 0xFFFF);
}

TEST_F(MenuWidgetTest, TheSaveListDeletesByValue) {
    KRWidgetListBox<KRUIRendererColumnListBox, KRCustomSaveGame*> list;
    auto* saves = reinterpret_cast<KRCustomSaveGame*>(&mFont);  // never dereferenced
    list.mlistValues.InsertLast(saves);
    list.mlistTexts.InsertLast(L"a|b");
    list.mlistFlags.InsertLast(0);
    // Rows are matched by comparing the stored pointer. Null matches no row, so the call returns
    // false and the row is still there for the next call.
    EXPECT_FALSE(list.DeleteItem(static_cast<KRCustomSaveGame*>(nullptr)));
    EXPECT_TRUE(list.DeleteItem(saves));
    EXPECT_EQ(list.RowCount(), 0);
}

// Tests the column renderer by itself, without a list box around it. The two columns take 230 +
// 160 = 390 of the 500 pixels, so cells are not clipped unless a test narrows the box.
class ColumnTest : public MenuWidgetTest {
protected:
    void SetUp() override {
        MenuWidgetTest::SetUp();
        mRenderer.mBox = QLGeoBoundingBox2D(100, 100, 600, 140);
        mRenderer.SetFont(&*mFontRenderer, &*mFontRenderer, &*mFontRenderer);
        mRenderer.AddColumn(230, KRUIRendererColumnListBox::ColumnAlignLeft);
        mRenderer.AddColumn(160, KRUIRendererColumnListBox::ColumnAlignRight);
    }
    // Cell widths of `text` on the first row.
    std::vector<float> Widths(const std::wstring& text) {
        std::vector<float> widths;
        for (const auto& cell : mRenderer.CalculateCells(text, 0))
            widths.push_back(cell.mBox.GetMax().x - cell.mBox.GetMin().x);
        return widths;
    }
    KRUIRendererColumnListBox mRenderer;
};

TEST_F(ColumnTest, EmptyCellsAreSpannedByTheCellBefore) {
    EXPECT_EQ(Widths(L"Title|Date"), (std::vector<float>{230, 160}));
    // The first cell grows to 230 + 160 = 390, yet the empty second cell is still returned with
    // its own 160. Code that pairs cells with columns can rely on the count.
    EXPECT_EQ(Widths(L"Title|"), (std::vector<float>{390, 160})) << "the first cell spans the empty second";
    EXPECT_EQ(Widths(L"Title"), (std::vector<float>{390, 160})) << "a missing segment is empty";
    // Spanning goes only forwards: an empty first cell has none before it and keeps its own width.
    EXPECT_EQ(Widths(L"|Date"), (std::vector<float>{230, 160}));
    EXPECT_EQ(Widths(L"a|b|c|d"), (std::vector<float>{230, 160})) << "extra segments are not drawn";
    const auto cells = mRenderer.CalculateCells(L"Title|Date", 0);
    // The second cell starts where the first column ends, 100 + 230 = 330.
    EXPECT_EQ(cells[1].mBox.GetMin(), QLGeoPoint2D(330, 100));
    EXPECT_EQ(cells[1].mText, L"Date");
}

TEST_F(ColumnTest, CellsAreClippedToTheRow) {
    mRenderer.mBox = QLGeoBoundingBox2D(100, 100, 400, 140);
    // The row is now 300 wide, so 300 - 230 = 70 pixels remain for the second cell.
    EXPECT_EQ(Widths(L"Title|Date"), (std::vector<float>{230, 70}));
    mRenderer.mBox = QLGeoBoundingBox2D(100, 100, 300, 140);
    // The row ends at x 300. The first cell is cut to 200, and the second would start at 330,
    // beyond the edge, so it is left out of the result.
    EXPECT_EQ(Widths(L"Title|Date"), (std::vector<float>{200})) << "an empty cell stops the row";
}

// A title wider than its cell is cut as the message boxes cut a name: at a
// word's end with an ellipsis, as long as it fits; a single word too wide,
// after a letter. The other cells and a title that fits are drawn whole.
TEST_F(ColumnTest, ATitleWiderThanItsCellIsCutAtAWordsEnd) {
    // 5 pixels a letter, the ellipsis too: the first column, 230 wide,
    // holds 46.
    const std::wstring words = L"abc cab bac abc cab bac abc cab bac abc cab bac abc";
    const std::wstring word(60, L'a');
    struct Case {
        std::wstring title;
        std::wstring shown;
    };
    // Exactly 46 letters fit uncut. The long title has 51 characters; cut after 43, it takes 44
    // with the ellipsis, while one more word would need 48. In the comma case the comma is dropped
    // before the ellipsis, although it would have fitted. The single word keeps 45 letters, which
    // leaves one place for the ellipsis.
    for (const Case& c : {Case{L"abc cab", L"abc cab"}, Case{std::wstring(46, L'b'), std::wstring(46, L'b')},
                          Case{words, L"abc cab bac abc cab bac abc cab bac abc cab\u2026"},
                          Case{L"abc cab bac abc cab bac abc cab bac abc cab, bac abc",
                               L"abc cab bac abc cab bac abc cab bac abc cab\u2026"},
                          Case{word, std::wstring(45, L'a') + L"\u2026"}}) {
        SCOPED_TRACE(testing::PrintToString(c.title));
        // The second segment has to be filled, or the title would span both columns and have 390
        // pixels.
        const auto cells = mRenderer.CalculateCells(c.title + L"|cab", 0);
        ASSERT_EQ(cells.size(), 2u);
        EXPECT_EQ(cells[0].mText, c.shown);
        EXPECT_EQ(cells[1].mText, L"cab");
    }
    // A cell spanning the empty one after it holds the title whole.
    const auto spanning = mRenderer.CalculateCells(words + L"|", 0);
    ASSERT_FALSE(spanning.empty());
    // 51 characters take 255 pixels, more than the column's 230 but less than the spanned 390.
    EXPECT_EQ(spanning[0].mText, words);
}

TEST_F(ColumnTest, AlignmentsAndFonts) {
    using R = KRUIRendererColumnListBox;
    EXPECT_EQ(mRenderer.ConvertAlignment(R::ColumnAlignLeft), QLFontRenderer::AlignLeft);
    EXPECT_EQ(mRenderer.ConvertAlignment(R::ColumnAlignCenter), QLFontRenderer::AlignCenter);
    EXPECT_EQ(mRenderer.ConvertAlignment(R::ColumnAlignRight), QLFontRenderer::AlignRight);
    // A value outside the enumeration falls back to left.
    EXPECT_EQ(mRenderer.ConvertAlignment(static_cast<R::Alignment>(7)), QLFontRenderer::AlignLeft);
    QLFontRenderer other(&mFont, 0);
    // The arguments are the normal, the highlighted and the selected font. Three different values,
    // one of them null, show which one each flag picks.
    mRenderer.SetFont(&*mFontRenderer, &other, nullptr);
    EXPECT_EQ(mRenderer.GetFontRenderer(0x20), &other) << "highlighted";
    EXPECT_EQ(mRenderer.GetFontRenderer(0x10), nullptr) << "selected";
    EXPECT_EQ(mRenderer.GetFontRenderer(0x2000), nullptr) << "no alternate set";
    // With both flags set the selected font wins over the highlighted one, even when it is null.
    EXPECT_EQ(mRenderer.GetFontRenderer(0x30), nullptr);
}

TEST_F(ColumnTest, RowsStopWhenTheNextOneWouldNotFit) {
    std::wstring text = L"a|b";
    mRenderer.StartListRefresh();
    // The result tells whether a further row fits after this one: three rows use 30 of the 40
    // pixels, so there is room for a fourth, and after that none.
    for (int row = 0; row < 3; ++row) EXPECT_TRUE(mRenderer.RefreshItem(text, 0)) << row;
    EXPECT_FALSE(mRenderer.RefreshItem(text, 0)) << "four rows of 10 fill 40 pixels";
}

}  // namespace

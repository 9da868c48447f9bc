// The list box: scrolling by wheel, scroll-bar clicks and knob drags,
// highlighting and selecting rows with press, move and release, deleting
// rows, and the guards for a missing font. Needs a display (the scroll
// bar is composed from the resource's pictures).
#include <gtest/gtest.h>

#include <optional>

#include "FontWriter.h"
#include "ui/fonts/QLFont.h"
#include "ui/fonts/QLFontRenderer.h"
#include "ui/widgets/QLUI.h"
#include "ui/widgets/QLUIRendererListbox.h"
#include "ui/widgets/QLWidgetListBox.h"
#include "WidgetTestSupport.h"

// Runs a list box through pointer, wheel and button passes and checks its first, highlighted and
// selected rows, the messages and the drawn pixels. Make sets up the list and fills its rows,
// ProcessInput turns each input into a state change and perhaps an event, and Refresh lays out the
// scroll bar and knob before a test aims at them. An early pass over the list uses up the focus
// report, so that the passes after it answer for themselves.
template class QLWidgetListBox<QLUIRendererListbox, int>;

namespace {

using namespace widgets;
using List = QLWidgetListBox<QLUIRendererListbox, int>;

constexpr uint32_t kListResource = 30;
// Means no row: in the selection, in the value of a Select event and as the answer of GetItemAt.
constexpr uint16_t kNone = 0xFFFF;
constexpr int kNoReport = -1;

int Message(const QLUIEvent* event) { return event == nullptr ? kNoReport : static_cast<int>(event->mulMessage); }

// A box 100 wide and 40 high at (100, 100) with rows 10 pixels high: four
// rows show. The bar is 8 wide (x 192 to 200), the knob 6 wide.
class ListBoxTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        ResourceWriter writer;
        // The 8-pixel pictures build the bar and the 6-pixel ones the knob, which leaves 1 pixel
        // on each side: the knob starts at x 193 on a bar at 192.
        writer.AddWidget("SLID", kListResource,
                         {{0, Plain(8, 4, kGrey)},
                          {1, Plain(8, 4, kGrey)},
                          {2, Plain(8, 4, kGrey)},
                          {3, Plain(6, 2, kWhite)},
                          {4, Plain(6, 2, kWhite)},
                          {5, Plain(6, 2, kWhite)}});
        ASSERT_TRUE(Attach(writer));
        FontWriter font = FontWriter::MakeBlockFont(u" abc0123456789", 10, 5, kWhite);
        font.mSpacing = 1;
        std::string error;
        ASSERT_TRUE(font.WriteTo("rows.fnt", PictureSixteenWriter::kZlib, &error)) << error;
        ASSERT_TRUE(mFont.LoadFromFile("rows.fnt"));
        mFontRenderer.emplace(&mFont, 0);
    }
    void TearDown() override {
        mFontRenderer.reset();
        WidgetTest::TearDown();
    }

    void Make(List& list, int rows, bool font = true) {
        ASSERT_TRUE(list.Create(L"list", QLGeoBoundingBox2D(100, 100, 200, 140), 1, kListResource));
        list.AttachToDisplay(0);
        if (font) list.mRenderer.SetFont(&*mFontRenderer, &*mFontRenderer, &*mFontRenderer);
        for (int i = 0; i < rows; ++i) {
            // The three lists run in parallel and must grow together. Each value equals its row
            // number at the start, so after a deletion it tells which row moved where.
            list.mlistValues.InsertLast(i);
            list.mlistTexts.InsertLast(L"a" + std::to_wstring(i));
            list.mlistFlags.InsertLast(0);
        }
    }
    QLUIInput Wheel(float x, float y, int16_t amount) {
        QLUIInput input = At(x, y);
        input.mswWheel = amount;
        return input;
    }
    // With a QLUI attached, the list can enter itself as the modal widget while a button is held,
    // which the tests then read from mUI.
    QLUIInput Modal(float x, float y, uint16_t flags = 0) {
        QLUIInput input = At(x, y, flags);
        input.mpUI = &mUI;
        return input;
    }

    QLFont mFont;
    std::optional<QLFontRenderer> mFontRenderer;
    QLUI mUI;
};

TEST_F(ListBoxTest, TheWheelScrollsOneRowPerPassUntilTheLastRowsShow) {
    List list;
    Make(list, 10);
    EXPECT_EQ(list.mRenderer.CalculateNumberOfDisplayableItem(), 4u);
    EXPECT_EQ(Message(list.ProcessInput(At(120, 105))), QLUIMsgFocus);
    // Ten rows with four showing make 6 the highest first row. An amount of -3 still moves one
    // row; its sign sets the direction, and negative goes down.
    for (int first = 1; first <= 6; ++first) {
        const QLUIEvent* event = list.ProcessInput(Wheel(120, 105, -3));
        ASSERT_EQ(Message(event), QLUIMsgScrollDown);
        EXPECT_EQ(list.muwFirst, first);
    }
    EXPECT_EQ(list.ProcessInput(Wheel(120, 105, -1)), nullptr) << "rows 6 to 9 show: no further";
    EXPECT_EQ(list.muwFirst, 6);
    EXPECT_EQ(Message(list.ProcessInput(Wheel(120, 105, 5))), QLUIMsgScrollUp);
    EXPECT_EQ(list.muwFirst, 5);
}

TEST_F(ListBoxTest, AListThatFitsHasAWholeKnobAndNeverScrolls) {
    List list;
    Make(list, 3);
    list.ProcessInput(At(120, 105));
    EXPECT_EQ(list.ProcessInput(Wheel(120, 105, -1)), nullptr);
    EXPECT_EQ(list.mRenderer.mfKnobSize, 1.0f);
    EXPECT_EQ(list.mRenderer.mfKnobOffset, 0.0f);
}

TEST_F(ListBoxTest, PressMoveAndReleaseSelectsTheRowUnderThePointer) {
    List list;
    Make(list, 10);
    list.ProcessInput(At(120, 105));
    // The row follows from the distance to the top edge: (115 - 100) / 10 gives row 1, and 135
    // gives row 3.
    const QLUIEvent* event = list.ProcessInput(Modal(120, 115, 0x40));
    EXPECT_EQ(Message(event), QLUIMsgHighlight);
    EXPECT_EQ(event->mulValue, 1u);
    EXPECT_EQ(mUI.mpModalWidget, &list) << "held on the rows";
    event = list.ProcessInput(Modal(120, 135, 0x40));
    EXPECT_EQ(Message(event), QLUIMsgHighlight);
    EXPECT_EQ(event->mulValue, 3u);
    event = list.ProcessInput(Modal(120, 135, 0x01));
    ASSERT_EQ(Message(event), QLUIMsgSelect);
    EXPECT_EQ(event->mulValue, 3u);
    EXPECT_EQ(list.muwSelected, 3);
    EXPECT_EQ(mUI.mpModalWidget, nullptr);

    // Pressed on a row, moved off the list and released there: cancelled.
    list.ProcessInput(Modal(120, 105, 0x40));
    list.ProcessInput(Modal(300, 105, 0x40));
    EXPECT_EQ(list.ProcessInput(Modal(300, 105, 0x01)), nullptr);
    EXPECT_EQ(list.muwSelected, 3);
    EXPECT_EQ(list.mulState, 0u);
    EXPECT_EQ(mUI.mpModalWidget, nullptr);
}

TEST_F(ListBoxTest, RightAndDoubleClicksOnTheRows) {
    List list;
    Make(list, 10);
    list.muwSelected = 2;
    list.ProcessInput(At(120, 105));
    const QLUIEvent* event = list.ProcessInput(At(120, 105, 0x08));
    EXPECT_EQ(Message(event), QLUIMsgClick);
    EXPECT_EQ(list.muwSelected, 2) << "a double click does not select by itself";
    // A right click clears the selection of row 2 although the pointer is on row 0, and reports
    // this as a Select of kNone.
    event = list.ProcessInput(At(120, 105, 0x02));
    ASSERT_EQ(Message(event), QLUIMsgSelect);
    EXPECT_EQ(event->mulValue, kNone);
    EXPECT_EQ(list.ProcessInput(At(120, 105, 0x02)), nullptr) << "nothing left to clear";
}

TEST_F(ListBoxTest, AWheelScrollDoesNotMoveTheHighlightUntilThePointerMoves) {
    List list;
    Make(list, 10);
    list.ProcessInput(At(120, 105));
    ASSERT_EQ(Message(list.ProcessInput(At(120, 106))), QLUIMsgHighlight);
    // The scroll puts row 1 under the still pointer, but the highlight stays on row 0. One pixel
    // of movement, to 107, is enough to look again: first row 1 plus (107 - 100) / 10 = 0 gives
    // row 1.
    list.ProcessInput(Wheel(120, 106, -1));
    EXPECT_EQ(list.ProcessInput(At(120, 106)), nullptr);
    EXPECT_EQ(list.muwHighlighted, 0);
    const QLUIEvent* event = list.ProcessInput(At(120, 107));
    ASSERT_EQ(Message(event), QLUIMsgHighlight);
    EXPECT_EQ(event->mulValue, 1u);
}

TEST_F(ListBoxTest, TheKnobDragsOneRowPerPass) {
    List list;
    Make(list, 10);
    ASSERT_TRUE(list.Refresh());  // composes the bar and the knob
    const QLGeoBoundingBox2D bar = list.mRenderer.GetScrollbarPosition();
    EXPECT_EQ(bar.GetMin(), QLGeoPoint2D(192, 100));
    const QLGeoBoundingBox2D knob = list.mRenderer.GetKnobPosition();
    EXPECT_EQ(knob.GetMin().x, 193.0f);
    EXPECT_EQ(list.mRenderer.GetKnobHeightForOneItem(), 3u);  // 38 / 10

    EXPECT_EQ(Message(list.ProcessInput(Modal(195, 105))), QLUIMsgFocus);
    EXPECT_EQ(list.mulState, 4u) << "on the bar";
    EXPECT_EQ(list.ProcessInput(Modal(195, 105, 0x40)), nullptr);
    EXPECT_EQ(list.mulState, 5u);
    EXPECT_EQ(mUI.mpModalWidget, &list);
    EXPECT_EQ(list.ProcessInput(Modal(195, 107, 0x40)), nullptr) << "2 pixels: less than one row";
    const QLUIEvent* event = list.ProcessInput(Modal(195, 110, 0x40));
    ASSERT_EQ(Message(event), QLUIMsgScrollDown);
    EXPECT_EQ(event->mulValue, 1u);
    event = list.ProcessInput(Modal(195, 135, 0x40));
    ASSERT_EQ(Message(event), QLUIMsgScrollDown);
    EXPECT_EQ(event->mulValue, 2u) << "one row per pass however far";
    // 120 is still below the press at 105 but above the last pass at 135, so the list goes up: the
    // drag is not measured from where the button went down.
    event = list.ProcessInput(Modal(195, 120, 0x40));
    ASSERT_EQ(Message(event), QLUIMsgScrollUp);
    EXPECT_EQ(event->mulValue, 1u);
    EXPECT_EQ(list.ProcessInput(Modal(195, 120, 0)), nullptr);
    EXPECT_EQ(list.mulState, 4u) << "released on the bar";
    EXPECT_EQ(mUI.mpModalWidget, nullptr);
}

TEST_F(ListBoxTest, AClickOnTheBarBesideTheKnobScrollsOneRow) {
    List list;
    Make(list, 10);
    list.Refresh();
    list.ProcessInput(At(195, 139));
    ASSERT_EQ(Message(list.ProcessInput(At(195, 139, 0x01))), QLUIMsgScrollDown);
    EXPECT_EQ(list.muwFirst, 1);
    // The knob is moved by hand because no Refresh follows the scroll. At offset 0 it would still
    // cover the top of the bar, and y 101 would hit the knob instead of the space above it.
    list.mRenderer.SetKnobParameters(list.muwFirst, list.RowCount());
    ASSERT_EQ(Message(list.ProcessInput(At(195, 101, 0x01))), QLUIMsgScrollUp);
    EXPECT_EQ(list.muwFirst, 0);
}

TEST_F(ListBoxTest, AnEmptyListsKnobDragScrollsNothing) {
    List list;
    Make(list, 0);
    list.Refresh();
    list.ProcessInput(At(195, 105));
    list.ProcessInput(At(195, 105, 0x40));
    // Makes sure that the drag has begun, or the silent pass below would prove nothing. With no
    // rows there is no row count to divide the bar by.
    ASSERT_EQ(list.mulState, 5u);
    EXPECT_EQ(list.ProcessInput(At(195, 139, 0x40)), nullptr);
    EXPECT_EQ(list.muwFirst, 0);
}

TEST_F(ListBoxTest, DeletingRows) {
    List list;
    Make(list, 10);
    // An int list deletes by row number: 10 is one past the last row. kNone is refused as well, so
    // a call made with nothing selected removes no row.
    EXPECT_FALSE(list.DeleteItem(10)) << "no such row";
    EXPECT_FALSE(list.DeleteItem(kNone));
    EXPECT_EQ(list.RowCount(), 10);

    list.muwSelected = 4;
    // First row 6 of 10 shows the last four; with 9 rows left it has to fall to 9 - 4 = 5.
    // Deleting the selected row leaves no selection, and the value 5 moves up to index 4.
    list.muwFirst = 6;
    EXPECT_TRUE(list.DeleteItem(4));
    EXPECT_EQ(list.muwSelected, kNone);
    EXPECT_EQ(list.muwFirst, 5) << "the last rows still fill the box";
    EXPECT_EQ(list.RowCount(), 9);
    EXPECT_EQ(list.mlistTexts.Count(), 9);
    EXPECT_EQ(list.mlistValues[4], 5);
    EXPECT_TRUE(list.DeleteItem(3));
    EXPECT_EQ(list.mlistFlags.Count(), 8);

    list.DeleteAllItems();
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(list.muwFirst, 0);
}

TEST_F(ListBoxTest, ThePointerValuedListDeletesByValue) {
    // Here DeleteItem takes the stored pointer in place of a row number. The list needs no Create,
    // display or font for that.
    QLWidgetListBox<QLUIRendererListbox, const int*> list;
    const int values[3] = {1, 2, 3};
    for (const int& value : values) {
        list.mlistValues.InsertLast(&value);
        list.mlistTexts.InsertLast(L"a");
        list.mlistFlags.InsertLast(0);
    }
    const int other = 4;
    EXPECT_FALSE(list.DeleteItem(&other));
    EXPECT_EQ(list.RowCount(), 3);
    EXPECT_TRUE(list.DeleteItem(&values[1]));
    EXPECT_EQ(list.mlistValues[1], &values[2]);
}

TEST_F(ListBoxTest, AnIdleListIsNotProbedAgain) {
    List list;
    Make(list, 10);
    const QLUIRefreshRecord* record = list.ProbeRefresh(0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->mulKind, QLUIRefreshRecord::KindRestoreAndRedraw);
    // Indices 0 and 1 are answered separately: each gives a record once and then null until
    // something changes. A deletion makes both answer again.
    ASSERT_NE(list.ProbeRefresh(1), nullptr);
    EXPECT_EQ(list.ProbeRefresh(0), nullptr);
    EXPECT_EQ(list.ProbeRefresh(1), nullptr);
    list.DeleteItem(0);
    EXPECT_NE(list.ProbeRefresh(0), nullptr) << "rows removed";
    EXPECT_NE(list.ProbeRefresh(1), nullptr);
    list.Restore();
    EXPECT_NE(list.ProbeRefresh(0), nullptr);
}

TEST_F(ListBoxTest, WithoutAFontNoRowShowsAndNothingDividesByZero) {
    List list;
    Make(list, 10, false);
    EXPECT_EQ(list.mRenderer.CalculateNumberOfDisplayableItem(), 0u);
    EXPECT_TRUE(list.Refresh());
    // Ten rows exist, but without a font there is no row height, so the point hits none of them.
    EXPECT_EQ(list.GetItemAt(QLGeoPoint2D(120, 105)), kNone);
}

TEST_F(ListBoxTest, FontsOfDifferentHeightsAreReported) {
    FontWriter writer = FontWriter::MakeBlockFont(u" a", 14, 5, kWhite);
    std::string error;
    ASSERT_TRUE(writer.WriteTo("tall.fnt", PictureSixteenWriter::kZlib, &error)) << error;
    QLFont tall;
    ASSERT_TRUE(tall.LoadFromFile("tall.fnt"));
    QLFontRenderer tallRenderer(&tall, 0);
    QLUIRendererListbox renderer;
    LogCapture log;
    EXPECT_TRUE(renderer.SetFont(&*mFontRenderer, &*mFontRenderer, &*mFontRenderer));
    EXPECT_FALSE(renderer.SetFont(&*mFontRenderer, &tallRenderer, &tallRenderer));
    EXPECT_EQ(log.Count("Inconsistency in font."), 1u);
    EXPECT_EQ(renderer.mpFontHighlighted, &tallRenderer) << "the fonts stay set";
    // The three alternates agree with each other, so the mismatch is with the main fonts, two of
    // which are now 14 pixels high.
    EXPECT_FALSE(renderer.SetFontAlternate(&*mFontRenderer, &*mFontRenderer, &*mFontRenderer));
    EXPECT_EQ(log.Count("Inconsistency in alternate font."), 1u);
}

TEST_F(ListBoxTest, RowsDrawInTheirFontsAndTheSelectedOneWins) {
    // Same glyphs and height as the fixture's font, so the rows keep their places and the colour
    // alone tells which font drew them.
    FontWriter writer = FontWriter::MakeBlockFont(u" abc0123456789", 10, 5, kRed);
    std::string error;
    ASSERT_TRUE(writer.WriteTo("red.fnt", PictureSixteenWriter::kZlib, &error)) << error;
    QLFont red;
    ASSERT_TRUE(red.LoadFromFile("red.fnt"));
    QLFontRenderer redRenderer(&red, 0);
    List list;
    Make(list, 10);
    list.mRenderer.SetFont(&*mFontRenderer, &redRenderer, &redRenderer);
    list.muwSelected = 1;
    list.muwHighlighted = 1;
    // Clears the screen, so that the 0 read at y 145 shows nothing was drawn there; a fifth row
    // would start at 140, the bottom of the box.
    mManager.Fill(1, nullptr, 0, 0);
    list.Refresh();
    EXPECT_EQ(ScreenAt(101, 105), kWhite) << "row 0, plain";
    EXPECT_EQ(ScreenAt(101, 115), kRed) << "row 1, selected";
    EXPECT_EQ(ScreenAt(101, 145), 0) << "no fifth row";
}

}  // namespace

// The key-binding list: capturing a key for a row by a click or Return,
// taking a key from another action, the reserved keys, leaving a row
// before a key is bound, the key names and the row split. Driven one
// input pass at a time on a test keyboard. Needs a display (the list's
// scroll bar is measured from its pictures).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "FontWriter.h"
#include "WidgetTestSupport.h"
#include "game/commands/KRKeyConfig.h"
#include "game/menus/KRUIRendererKeyConfigListBox.h"
#include "game/menus/KRWidgetKeyConfigListBox.h"
#include "ui/fonts/QLFont.h"
#include "ui/fonts/QLFontRenderer.h"
#include "ui/input/QLKeyCodes.h"

namespace {

using namespace widgets;

// SetUp stores the look under this id and passes the same id to Create, so the two uses must stay
// equal.
constexpr uint32_t kListLook = 71;
constexpr uint8_t kKeyG = 0x22, kKeyX = 0x2D;
constexpr int kNoReport = -1;

// A pass that reports nothing returns null. Mapping that to -1 lets a test compare any pass
// without dereferencing the event first.
int Message(const QLUIEvent* event) { return event == nullptr ? kNoReport : static_cast<int>(event->mulMessage); }
// Rows are 10 pixels from y 100.
float RowY(int row) { return 105.0f + 10.0f * static_cast<float>(row); }

class KeyConfigListTest : public WidgetTest {
protected:
    // The order matters: the resources must be attached before the list is built from them, and
    // the font renderer must exist before SetFont hands its address to the list.
    void SetUp() override {
        WidgetTest::SetUp();
        ResourceWriter writer;
        writer.AddWidget("SLID", kListLook,
                         {{0, Plain(8, 4, kGrey)}, {1, Plain(8, 4, kGrey)}, {2, Plain(8, 4, kGrey)},
                          {3, Plain(6, 2, kWhite)}, {4, Plain(6, 2, kWhite)}, {5, Plain(6, 2, kWhite)}});
        // "s<id>" for the menu strings, "a<i>" for action i (strings 26-56).
        std::vector<std::u16string> strings;
        // Ids 26 to 56 give the 31 action names a0 to a30. Any other id names itself, so a row
        // showing s168 proves that string 168 was looked up.
        for (int id = 0; id <= 200; ++id) {
            const std::string text = id >= 26 && id <= 56 ? "a" + std::to_string(id - 26) : "s" + std::to_string(id);
            strings.emplace_back(text.begin(), text.end());
        }
        // 202 is the table the list's constructor is given below, together with 26, the id of the
        // first action name.
        writer.AddStrings(202, strings);
        ASSERT_TRUE(Attach(writer));
        std::string error;
        ASSERT_TRUE(FontWriter::MakeBlockFont(u" abc", 10, 5, kWhite)
                        .WriteTo("list.fnt", PictureSixteenWriter::kZlib, &error))
            << error;
        ASSERT_TRUE(mFont.LoadFromFile("list.fnt"));
        mFontRenderer.emplace(&mFont, 0);
        // Row i starts with code 0x10 + i, so row 3 holds 0x13, the value the reserved-key test
        // expects back. Row 5 is then overwritten with X, to give the tests a known key to take
        // away.
        for (uint16_t i = 0; i < KRKeyConfig::kKeyCount; ++i) mKeys[i] = static_cast<uint16_t>(0x10 + i);
        mKeys[5] = kKeyX;
        mList.emplace(&*mResources, 202, 26);
        ASSERT_TRUE(mList->Create(L"keys", QLGeoBoundingBox2D(100, 100, 300, 500), 0, kListLook));
        mList->AttachToDisplay(0);
        mList->mRenderer.SetFont(&*mFontRenderer, &*mFontRenderer, &*mFontRenderer);
        mList->SetKeyConfig(&mKeys);
    }
    // The list goes first because it was given pointers to the font renderer, which in turn was
    // built on mFont.
    void TearDown() override {
        mList.reset();
        mFontRenderer.reset();
        WidgetTest::TearDown();
    }

    // A pass with the pointer at row `row` and no key change.
    QLUIEvent* Point(int row, uint16_t flags = 0) {
        // The release of a code that no test here binds stands in for an idle keyboard.
        Key(0x7F, false, 20);
        return mList->ProcessInput(At(150, RowY(row), flags));
    }
    // Clicks row `row`: it starts a capture there.
    void ClickRow(int row) {
        // The pointer rests on the row, the button goes down (0x40), then up (0x01), and the
        // capture is checked after the release. A failed ASSERT here leaves only this helper, so
        // the calling test still runs on.
        Point(row);
        Point(row);
        Point(row, 0x40);
        Point(row, 0x01);
        ASSERT_EQ(mList->muwCaptureRow, row);
    }
    // A pass with `key` going down (or up) at row `row`.
    QLUIEvent* Press(uint8_t key, bool down, int row) {
        Key(key, down, 20);
        return mList->ProcessInput(At(150, RowY(row)));
    }
    // The result is the event of the down pass, where a capture reports. Whatever the up pass
    // returns is dropped.
    QLUIEvent* Tap(uint8_t key, int row) {
        QLUIEvent* event = Press(key, true, row);
        Press(key, false, row);
        return event;
    }
    // A row's text is the action's name, a bar and the key's name, as in "a0|q".
    std::wstring Text(int row) { return mList->mlistTexts[row]; }

    QLFont mFont;
    std::optional<QLFontRenderer> mFontRenderer;
    KRKeyConfig mKeys;
    std::optional<KRWidgetKeyConfigListBox> mList;
};

// The value list holds the bare action name, while the text list adds the bar and the key. Filling
// the rows must not count as a modification.
TEST_F(KeyConfigListTest, RowsNameEachActionAndItsKey) {
    ASSERT_EQ(mList->RowCount(), 31);
    EXPECT_EQ(Text(0), L"a0|q") << "0x10 types q";
    EXPECT_EQ(Text(5), L"a5|x");
    EXPECT_EQ(mList->mlistValues[30], L"a30");
    EXPECT_FALSE(mList->mbModified);
}

TEST_F(KeyConfigListTest, ClickingARowAndPressingGBindsG) {
    ClickRow(2);
    EXPECT_EQ(Text(2), L"a2|") << "the key is emptied while waiting";
    // The configuration itself holds 0 during the wait, not just the row's text, so code reading
    // it in mid-capture finds no key for this action.
    EXPECT_EQ(mKeys[2], 0);
    const QLUIEvent* event = Press(kKeyG, true, 2);
    ASSERT_EQ(Message(event), QLUIMsgEditEnd);
    EXPECT_EQ(event->mpSource, static_cast<QLWidget*>(&*mList));
    EXPECT_EQ(mKeys[2], kKeyG);
    EXPECT_EQ(Text(2), L"a2|g");
    EXPECT_TRUE(mList->mbModified);
    EXPECT_EQ(mList->muwCaptureRow, KRWidgetKeyConfigListBox::kNoCapture);
    // A second key on the same row without a new click must be ignored, or ordinary typing would
    // overwrite the binding just made.
    EXPECT_EQ(Message(Press(kKeyX, true, 2)), kNoReport) << "the capture is over";
    EXPECT_EQ(mKeys[2], kKeyG);
}

// A key serves one action at a time. Binding X to row 2 sets row 5 to 0, which shows as string
// 168, and a lookup of X then finds row 2.
TEST_F(KeyConfigListTest, AKeyAnotherActionHoldsMovesToTheCapturedOne) {
    ClickRow(2);
    EXPECT_EQ(Message(Tap(kKeyX, 2)), QLUIMsgEditEnd);
    EXPECT_EQ(mKeys[2], kKeyX);
    EXPECT_EQ(mKeys[5], 0);
    EXPECT_EQ(Text(5), L"a5|s168");
    EXPECT_EQ(mKeys.GetKeyIndex(kKeyX), 2);
}

// A reserved key also reports an edit end, so that message alone does not prove a key was bound.
// The row shows string 167 and its code stays 0 until the pointer moves to another row, which ends
// the capture and puts back 0x13. Every round therefore starts from the same state.
TEST_F(KeyConfigListTest, ReservedKeysKeepTheCaptureAndLeavingTheRowRestoresTheOldKey) {
    for (uint8_t key : {uint8_t{59}, uint8_t{68}, uint8_t{70}, uint8_t{87}, uint8_t{156}, uint8_t{183}, uint8_t{199},
                        uint8_t{200}, uint8_t{203}, uint8_t{205}, uint8_t{208}}) {
        SCOPED_TRACE(int{key});
        ClickRow(3);
        EXPECT_EQ(Message(Tap(key, 3)), QLUIMsgEditEnd);
        EXPECT_EQ(Text(3), L"a3|s167");
        EXPECT_EQ(mKeys[3], 0);
        EXPECT_EQ(mList->muwCaptureRow, 3) << "still waiting";
        EXPECT_TRUE(KRKeyConfig::IsKeyReserved(key));
        Point(6);
        EXPECT_EQ(mList->muwCaptureRow, KRWidgetKeyConfigListBox::kNoCapture);
        EXPECT_EQ(mKeys[3], 0x13);
        EXPECT_EQ(Text(3), L"a3|r");
    }
    // The flag stays down after all eleven rounds, since each one ended with the old key restored.
    EXPECT_FALSE(mList->mbModified);
    EXPECT_FALSE(KRKeyConfig::IsKeyReserved(kKeyReturn));
    EXPECT_FALSE(KRKeyConfig::IsKeyReserved(0x58)) << "F12";
}

TEST_F(KeyConfigListTest, ReturnBindsAndItsReleaseStartsNoNewCapture) {
    // Return can start a capture as well as be bound by one, and the last step of this test relies
    // on the first of these.
    mList->mbActive = true;  // the list has the keyboard
    ClickRow(4);
    EXPECT_EQ(Message(Press(kKeyReturn, true, 4)), QLUIMsgEditEnd);
    EXPECT_EQ(mKeys[4], kKeyReturn);
    EXPECT_EQ(Text(4), L"a4|s68");
    // The release comes while the pointer is still on the row just bound. If it counted as
    // choosing the row, the capture would start again and empty the new key.
    Press(kKeyReturn, false, 4);
    EXPECT_EQ(mList->muwCaptureRow, KRWidgetKeyConfigListBox::kNoCapture);
    // The flag must be down again after that release, or the next Return on the row would be
    // swallowed too.
    EXPECT_FALSE(mList->mbReturnBound);
    // The next Return on the row does start one.
    Tap(kKeyReturn, 4);
    EXPECT_EQ(mList->muwCaptureRow, 4);
}

// Escape does not cancel a capture: its code 1 is stored and shown through string 57. Moving to
// another row is what abandons one.
TEST_F(KeyConfigListTest, EscapeBindsLikeAnyKey) {
    ClickRow(7);
    EXPECT_EQ(Message(Tap(kKeyEscape, 7)), QLUIMsgEditEnd);
    EXPECT_EQ(mKeys[7], kKeyEscape);
    EXPECT_EQ(Text(7), L"a7|s57");
}

// Code 0 has a name of its own, string 168, which is what an unbound row shows. Codes 59 and 68
// give strings 69 and 78, ten above the code, but 88 gives 80, so the offset does not hold
// throughout. G and code 2 show the character they type.
TEST_F(KeyConfigListTest, KeyNamesComeFromTheTableOrTheUnshiftedCharacter) {
    struct Case {
        uint16_t code;
        bool named;
        const wchar_t* name;
    };
    for (const Case& c : {Case{0, true, L"s168"}, Case{1, true, L"s57"}, Case{28, true, L"s68"},
                          Case{59, true, L"s69"}, Case{68, true, L"s78"}, Case{88, true, L"s80"},
                          Case{156, true, L"s95"}, Case{211, true, L"s85"}, Case{kKeyG, true, L"g"},
                          Case{2, true, L"1"}, Case{300, false, L""}}) {
        SCOPED_TRACE(c.code);
        // The old text tells two failures apart: code 300 returns false and empties the name,
        // while the arrow codes return false and leave it as it was.
        std::wstring name = L"old";
        EXPECT_EQ(mList->GetKeyString(c.code, name), c.named);
        EXPECT_EQ(name, c.name);
    }
    for (uint16_t arrow : {200, 203, 205, 208}) {
        std::wstring name = L"old";
        EXPECT_FALSE(mList->GetKeyString(arrow, name));
        EXPECT_EQ(name, L"old") << arrow;
    }
}

// SplitItem is called without a list, so this test needs no fixture. Only the first bar separates:
// "a|b|c" gives the key "b|c". Without a bar the whole text is the name and the key is empty, and
// the name gets " : " added in each case.
TEST(KeyConfigRowTest, ARowSplitsAtItsFirstBar) {
    struct Case {
        const wchar_t* text;
        const wchar_t* name;
        const wchar_t* key;
    };
    for (const Case& c : {Case{L"run|r", L"run : ", L"r"}, Case{L"no bar", L"no bar : ", L""},
                          Case{L"last|", L"last : ", L""}, Case{L"a|b|c", L"a : ", L"b|c"}}) {
        std::wstring name, key;
        KRUIRendererKeyConfigListBox::SplitItem(c.text, name, key);
        EXPECT_EQ(name, c.name) << c.text;
        EXPECT_EQ(key, c.key) << c.text;
    }
}

}  // namespace

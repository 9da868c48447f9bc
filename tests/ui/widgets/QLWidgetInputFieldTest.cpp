// The input field: the edited text with its caret and limit, and the
// widget's pointer and key table. Needs a display (the hit test reads the
// field's picture).
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "FontWriter.h"
#include "ui/fonts/QLFont.h"
#include "ui/widgets/QLUIInputFieldText.h"
#include "ui/widgets/QLUIRendererInputField.h"
#include "ui/widgets/QLUIRendererInputFieldCenter.h"
#include "ui/widgets/QLWidgetInputField.h"
#include "WidgetTestSupport.h"

// Feeds pointer and key states to an input field one pass at a time and checks the messages, text,
// caret and pixels that result. The fixture writes a resource and a block font, Make wires a field
// to both, StartEditing clicks it into the editing state, and Type presses and releases one key
// and returns what the press reported. The text class is also tested alone, and some tests call a
// renderer directly. The explicit instantiation compiles the template's members even where no test
// calls them.
template class QLWidgetInputField<QLUIRendererInputField>;

namespace {

using namespace widgets;
using Field = QLWidgetInputField<QLUIRendererInputField>;
using Text = QLUIInputFieldText;

constexpr uint32_t kFieldResource = 40;
constexpr int kNoReport = -1;
constexpr uint8_t kA = 0x1E, kB = 0x30, kF1 = 0x3B;

int Message(const QLUIEvent* event) { return event == nullptr ? kNoReport : static_cast<int>(event->mulMessage); }

// Glyphs 5 pixels wide with 1 of spacing: 6 pixels a character.
class InputFieldTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        ResourceWriter writer;
        std::map<uint32_t, PictureSixteenWriter> states;
        for (uint32_t state = 0; state < 5; ++state) states.emplace(state, Plain(100, 20, kGrey));
        states.emplace(5, Plain(2, 10, kYellow));  // the caret
        writer.AddWidget("NPTF", kFieldResource, states);
        ASSERT_TRUE(Attach(writer));
        FontWriter font = FontWriter::MakeBlockFont(u" abcdefAB", 10, 5, kWhite);
        font.mSpacing = 1;
        std::string error;
        ASSERT_TRUE(font.WriteTo("field.fnt", PictureSixteenWriter::kZlib, &error)) << error;
        ASSERT_TRUE(mFont.LoadFromFile("field.fnt"));
    }

    // A limit of 22 admits 21 characters, and -1 lifts the limit. A failed ASSERT in here returns
    // from Make only, so the calling test runs on.
    void Make(Field& field, int32_t limit = 22) {
        ASSERT_TRUE(field.Create(L"field", QLGeoBoundingBox2D(100, 100, 200, 120), 1, kFieldResource, &*mResources));
        field.AttachToDisplay(0);
        field.mText.mpFont = field.mText.mpFontDisabled = &mFont;
        field.mText.mlCharacterLimit = limit;
        field.mRenderer.AttachToInputFieldText(&field.mText);
        // The box is given relative to the field: x 13 to 87 becomes 113 to 187 on screen, 74
        // pixels wide.
        ASSERT_TRUE(field.mRenderer.SetTextFieldBox(QLGeoBoundingBox2D(13, 0, 87, 20)));
    }
    // Hover, press and click: editing starts.
    void StartEditing(Field& field) {
        // The order matters: the first hover reports the focus, the press is silent, and the click
        // after it starts the edit.
        ASSERT_EQ(Message(field.ProcessInput(At(150, 110))), QLUIMsgFocus);
        ASSERT_EQ(field.ProcessInput(At(150, 110, 0x40)), nullptr);
        ASSERT_EQ(Message(field.ProcessInput(At(150, 110, 0x01))), QLUIMsgEditBegin);
        ASSERT_EQ(field.mulState, Field::QLWidgetStateEditing);
    }
    // The messages of one pass with `key` just pressed, read before the
    // pass of its release reuses the records.
    std::vector<int> Type(Field& field, uint8_t key) {
        Key(key, true, 600);
        std::vector<int> messages;
        for (const QLUIEvent* e = field.ProcessInput(At(150, 110)); e != nullptr; e = e->mpNext)
            messages.push_back(static_cast<int>(e->mulMessage));
        Key(key, false, 600);
        // A pass with the key up, so the next call starts from a released key even when it types
        // the same one.
        field.ProcessInput(At(150, 110));
        return messages;
    }

    QLFont mFont;
};

TEST_F(InputFieldTest, TheTextKeepsItsLimitAndCaret) {
    Text text;
    text.mpFont = &mFont;
    text.mlCharacterLimit = 22;
    int taken = 0;
    // InsertCharacter returns whether the character was taken, so the sum counts the successes: 21
    // of 25, with the last four refused.
    for (int i = 0; i < 25; ++i) taken += text.InsertCharacter(L'a');
    EXPECT_EQ(taken, 21) << "a limit of 22 takes 21 characters";
    text.SetText(std::wstring(30, L'b'));
    EXPECT_EQ(text.GetNumberOfChar(), 30) << "SetText ignores the limit";
    // The caret position is the index of the character to its left, so -1 means before the first
    // one.
    EXPECT_EQ(text.GetCaretCharacterPosition(), -1) << "and puts the caret first";

    text.mlCharacterLimit = -1;
    text.SetText(L"");
    for (int i = 0; i < 40; ++i) text.InsertCharacter(L'c');
    EXPECT_EQ(text.GetNumberOfChar(), 40);

    LogCapture log;
    EXPECT_FALSE(text.InsertCharacter(L'z'));
    EXPECT_EQ(log.Count("has no representation for it"), 1u);
}

TEST_F(InputFieldTest, CaretMovesAndRemovals) {
    Text text;
    text.mpFont = &mFont;
    text.SetText(L"abc");
    text.RemoveCharacter(Text::kAtCaret);
    EXPECT_EQ(text.GetText(), L"abc") << "backspace at the start";
    text.MoveCaret(Text::MoveLast);
    EXPECT_EQ(text.GetCaretPosition(), 18u);
    // Delete works on the index right of the caret: 2 + 1 = 3 lies past the last character, so
    // nothing is removed.
    text.RemoveCharacter(static_cast<uint32_t>(text.GetCaretCharacterPosition() + 1));
    EXPECT_EQ(text.GetText(), L"abc") << "delete at the end";
    text.RemoveCharacter(Text::kAtCaret);
    EXPECT_EQ(text.GetText(), L"ab");
    EXPECT_EQ(text.GetCaretCharacterPosition(), 1);
    text.RemoveCharacter(0);
    EXPECT_EQ(text.GetText(), L"b");
    text.RemoveCharacter(7);
    EXPECT_EQ(text.GetText(), L"b");

    text.SetText(L"abc");
    // Half a pixel into the 6-pixel first character already puts the caret behind it, so the
    // position is not rounded to the nearer edge. An x far past the end stops at the last
    // character, index 2.
    text.MoveCaret(QLGeoPoint2D(0.5f, 0));
    EXPECT_EQ(text.GetCaretCharacterPosition(), 0) << "after the first character";
    text.MoveCaret(QLGeoPoint2D(0, 0));
    EXPECT_EQ(text.GetCaretCharacterPosition(), -1);
    text.MoveCaret(QLGeoPoint2D(500, 0));
    EXPECT_EQ(text.GetCaretCharacterPosition(), 2);
}

TEST_F(InputFieldTest, TextEitherSideOfTheCaret) {
    Text text;
    text.mpFont = &mFont;
    text.SetText(L"abcdef");
    EXPECT_EQ(text.GetTextFromCaret(Text::SideLeft, 100), L"") << "caret at the start";
    EXPECT_EQ(text.GetTextFromCaret(Text::SideRight, 0), L"");
    // Only whole characters count: three take 18 of the 20 pixels, and a fourth would need 24. On
    // the left, 13 pixels hold two, taken from the caret backwards.
    EXPECT_EQ(text.GetTextFromCaret(Text::SideRight, 20), L"abc");
    text.MoveCaret(Text::MoveLast);
    EXPECT_EQ(text.GetTextFromCaret(Text::SideLeft, 13), L"ef");
    EXPECT_EQ(text.GetTextFromCaret(Text::SideRight, 100), L"");
    const std::wstring& shared = text;
    EXPECT_EQ(shared, L"abcdef");
}

TEST_F(InputFieldTest, TheKeyTable) {
    Field field;
    Make(field);
    field.mText.SetText(L"ab");
    StartEditing(field);
    // 19 characters fit beside the two of "ab"; the six presses after that add nothing but still
    // report EditChange.
    for (int i = 0; i < 25; ++i) EXPECT_EQ(Type(field, kA), std::vector<int>{QLUIMsgEditChange});
    EXPECT_EQ(field.mText.GetNumberOfChar(), 21) << "limit 22";

    struct Case {
        uint8_t key;
        int caretAfter;
    };
    // Home, Up (right), Right, Down (left), Left, End.
    for (const Case& c : {Case{199, -1}, Case{200, 0}, Case{205, 1}, Case{208, 0}, Case{203, -1}, Case{207, 20}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Type(field, c.key), std::vector<int>{QLUIMsgEditChange});
        EXPECT_EQ(field.mText.GetCaretCharacterPosition(), c.caretAfter);
    }
    EXPECT_EQ(Type(field, 14), std::vector<int>{QLUIMsgEditChange});  // Backspace
    EXPECT_EQ(field.mText.GetNumberOfChar(), 20);
    EXPECT_TRUE(Type(field, 42).empty()) << "Shift alone";
    {
        LogCapture log;
        EXPECT_TRUE(Type(field, kF1).empty()) << "a key without a character";
        EXPECT_EQ(log.Count("No conversion for the scan code 59"), 1u);
    }

    // Escape restores what was there when editing began.
    EXPECT_EQ(Type(field, 1), std::vector<int>{QLUIMsgEditEnd});
    EXPECT_EQ(field.mText.GetText(), L"ab");
    EXPECT_EQ(field.mText.GetCaretCharacterPosition(), 1) << "the caret at the end";
    EXPECT_FALSE(field.mText.IsCaretShown());
    EXPECT_NE(field.mulState, Field::QLWidgetStateEditing);
}

TEST_F(InputFieldTest, ShiftHeldTypesCapitals) {
    Field field;
    Make(field);
    StartEditing(field);
    Type(field, kA);
    // Key is called directly, since Type would release Shift before the letter. The pass after
    // each change lets the field see Shift go down or up before the next letter arrives.
    Key(42, true, 600);  // left Shift held
    field.ProcessInput(At(150, 110));
    Type(field, kB);
    Key(42, false, 600);
    field.ProcessInput(At(150, 110));
    Type(field, kA);
    EXPECT_EQ(field.mText.GetText(), L"aBa");
}

TEST_F(InputFieldTest, ReturnEndsEditingOnlyWithText) {
    Field field;
    Make(field);
    StartEditing(field);
    EXPECT_TRUE(Type(field, 28).empty()) << "an empty text ignores Return";
    EXPECT_EQ(field.mulState, Field::QLWidgetStateEditing);
    Type(field, kB);
    EXPECT_EQ(Type(field, 28), (std::vector<int>{QLUIMsgEditEnd, QLUIMsgClick}));
    EXPECT_EQ(field.mText.GetText(), L"b");
    EXPECT_FALSE(field.mText.IsCaretShown());
}

TEST_F(InputFieldTest, APressOutsideKeepsTheText) {
    Field field;
    Make(field);
    StartEditing(field);
    Type(field, kA);
    EXPECT_EQ(Message(field.ProcessInput(At(300, 300, 0x40))), QLUIMsgEditEnd);
    EXPECT_EQ(field.mText.GetText(), L"a");
    EXPECT_EQ(field.mulState, QLWidgetStateNormal);
    EXPECT_EQ(field.mRenderer.mulLastRendered[0], QLUIRenderer::kRedrawAlways);
}

TEST_F(InputFieldTest, LinkedFieldsSelectOneAndSurviveABrokenRing) {
    Field a, b, c;
    Make(a);
    Make(b);
    Make(c);
    // a -> b -> c -> b: the ring never returns to a.
    a.mpLink = &b;
    b.mpLink = &c;
    c.mpLink = &b;
    b.mulState = QLWidgetStateClicked;
    c.mulState = Field::QLWidgetStateEditing;
    a.ProcessInput(At(150, 110));
    a.ProcessInput(At(150, 110, 0x40));
    // In a linked field a click selects instead of starting an edit, so it reports nothing where
    // StartEditing sees EditBegin. The others return to normal, even c, which was being edited.
    EXPECT_EQ(a.ProcessInput(At(150, 110, 0x01)), nullptr);
    EXPECT_EQ(a.mulState, QLWidgetStateClicked);
    EXPECT_EQ(b.mulState, QLWidgetStateNormal);
    EXPECT_EQ(c.mulState, QLWidgetStateNormal);
    EXPECT_EQ(Message(a.ProcessInput(At(150, 110, 0x08))), QLUIMsgDoubleClick);
}

TEST_F(InputFieldTest, TheCentredRendererCentresTheText) {
    Field field;
    Make(field);
    QLUIRendererInputFieldCenter centre;
    // This renderer stands apart from the field's own and gets by hand what Make does for that
    // one. The position comes before SetTextFieldBox, which checks the box against the widget's
    // bounds.
    centre.mpResourceManager = &*mResources;
    centre.SetPosition(QLGeoBoundingBox2D(100, 100, 200, 120));
    centre.SetResource(kFieldResource);
    centre.AttachHardware(0);
    centre.AttachToInputFieldText(&field.mText);
    ASSERT_TRUE(centre.SetTextFieldBox(QLGeoBoundingBox2D(0, 0, 100, 20)));
    field.mText.SetText(L"ab");  // 12 pixels, centred on x = 150
    mManager.Fill(1, nullptr, 0, 0);
    EXPECT_TRUE(centre.Render(QLResourceWidgetIDNormal));
    EXPECT_EQ(ScreenAt(143, 105), kGrey);
    EXPECT_EQ(ScreenAt(144, 105), kWhite) << "the text's left end";
    centre.mbEnabled = false;
    EXPECT_FALSE(centre.Render(QLResourceWidgetIDNormal));
}

TEST_F(InputFieldTest, ATextBoxOutsideTheFieldIsRefused) {
    Field field;
    Make(field);
    LogCapture log;
    EXPECT_FALSE(field.mRenderer.SetTextFieldBox(QLGeoBoundingBox2D(-1, 0, 50, 20)));
    EXPECT_EQ(log.Count("is not inside the widget bounding box"), 1u);
    EXPECT_EQ(field.mRenderer.mboxText.GetMin(), QLGeoPoint2D(113, 100)) << "the old box stays";
}

TEST_F(InputFieldTest, ALongTextScrollsSoTheCaretStaysInTheBox) {
    Field field;
    Make(field, -1);
    field.mText.SetText(L"abcdefabcdefabcdef");  // 108 pixels; the box is 74
    mManager.Fill(1, nullptr, 0, 0);
    field.mText.ShowCaret(true);
    // The test draws without any input pass, so it enables the renderer itself.
    field.mRenderer.mbEnabled = true;
    EXPECT_TRUE(field.mRenderer.Render(QLResourceWidgetIDPushed));
    // 12 characters fit: 72 pixels ending 2 pixels before the right edge.
    EXPECT_EQ(ScreenAt(113, 110), kWhite) << "the text starts at the box's left";
    EXPECT_EQ(ScreenAt(187, 108), kYellow) << "the caret on the right edge";

    EXPECT_EQ(field.ProbeRefresh(0)->mboxArea.GetMin(), QLGeoPoint2D(95, 95)) << "covers the caret outside";

    field.mText.MoveCaret(Text::MoveFirst);
    field.mText.mbCaretShown = false;
    // Pushed is also the state drawn just above, yet a redraw is due: an unchanged state must not
    // be taken for an unchanged picture.
    EXPECT_EQ(field.mRenderer.GetWillBeRendered(QLResourceWidgetIDPushed), QLUIRenderer::kRedrawAlways);
}

}  // namespace

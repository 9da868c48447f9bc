// Paragraph layout: line breaking, tab stops, justification, alignment,
// attribute inheritance and when lines are rebuilt. Fonts are measured
// without a display; drawing is followed through the pens of test items.
#include "ui/richtext/QLTextParagraph.h"

#include <gtest/gtest.h>

#include <memory>

#include "geometry/QLGeoVector2D.h"
#include "ui/fonts/QLLayoutBox.h"
#include "ui/fonts/QLLayoutPoint.h"
#include "ui/richtext/QLTextOutput.h"
#include "RichTextTestSupport.h"

namespace {

// A fixed-width item that records where it is drawn and how often placed.
class Block : public QLParagraphLineItem {
public:
    // The pens vector is written on every draw and must not be null, while adds may be null when
    // nobody counts. Passing false for endCritical makes a block that may be dropped at the end of
    // a line, as a space is.
    Block(uint32_t width, std::vector<float>* pens, int* adds = nullptr, bool endCritical = true)
        : QLParagraphLineItem(nullptr), mWidth(width), mPens(pens), mAdds(adds), mEndCritical(endCritical) {}
    bool AddToLine(QLParagraphLine& line) const override {
        // Counted before the line answers, so a refused attempt counts as well.
        if (mAdds != nullptr) ++*mAdds;
        return line.AddItem(this);
    }
    uint32_t GetBaseLine() const override { return 8; }
    uint32_t GetHeight() const override { return 10; }
    uint32_t GetWidth(unsigned) const override { return mWidth; }
    bool IsEndCritical() const override { return mEndCritical; }
    bool IsStartCritical() const override { return true; }
    bool Render(unsigned, QLLayoutPoint& pen, unsigned) const override {
        mPens->push_back(pen.x);
        // The next item starts where the pen is left, so any extra distance between two recorded
        // pens was added by the line and not by the block.
        pen += QLGeoVector2D(static_cast<float>(mWidth), 0.0f);
        return true;
    }

private:
    uint32_t mWidth;
    std::vector<float>* mPens;
    int* mAdds;
    bool mEndCritical;
};

// The box sits at the origin, so a recorded pen is also the offset within the line.
QLLayoutBox Box(float width, float height = 100.0f) { return QLLayoutBox(nullptr, 0.0f, 0.0f, width, height); }

// Kinds and widths of the items of each line: "W60 S5 | W50".
std::string DumpLines(const std::vector<QLTextRenderedItem*>& lines) {
    std::string out;
    for (const QLTextRenderedItem* rendered : lines) {
        const auto* line = dynamic_cast<const QLParagraphLine*>(rendered);
        if (!out.empty()) out += " | ";
        // Tabs and breaks are as wide as the distance still to go, so the width has to be asked
        // for at the item's own start. After W40 a tab to 120 gives T80; asked at 0 it would give
        // 120.
        unsigned x = 0;
        bool first = true;
        for (const QLParagraphLineItem* item : line->GetItems()) {
            // Whatever is neither space, word nor tab is shown as BR, so the dump suits parsed
            // text and not lines made of Block items.
            const std::string kind = dynamic_cast<const QLParagraphSpace*>(item)       ? "S"
                                     : dynamic_cast<const QLParagraphLiteral*>(item)   ? "W"
                                     : dynamic_cast<const QLParagraphTabulator*>(item) ? "T"
                                                                                       : "BR";
            const unsigned width = item->GetWidth(x);
            out += (first ? "" : " ") + kind + std::to_string(width);
            first = false;
            x += width;
        }
    }
    return out;
}

class RichLayoutTest : public FontFolderTest {
protected:
    void SetUp() override {
        FontFolderTest::SetUp();
        // In this font a w is 10 wide and a space 5, which is what the widths in the dumps are
        // made of: six letters give W60.
        Put("text.fnt", Build(WidthFont("Text", 12, 9)));
        Put("big.fnt", Build(WidthFont("Big", 20, 15)));
        // Loaded as the default, so text without a font tag is measured with it.
        mText = mFonts.AddFont(std::string("text.fnt"), true);
        ASSERT_NE(mText, nullptr);
        ASSERT_NE(mFonts.AddFont(std::string("big.fnt"), false), nullptr);
    }

    // The text laid out for the width, as the front end asks for it.
    std::unique_ptr<QLTextOutput> Layout(const std::wstring& text, unsigned width) {
        auto output = std::make_unique<QLTextOutput>(&mFonts, text, nullptr, &mHandler);
        // Lays out without drawing, so that the trailing spaces that drawing removes can still be
        // seen in the lines.
        EXPECT_TRUE(output->CreateRenderedItems(width));
        return output;
    }
    static const QLParagraphLine* Line(const QLTextOutput& output, size_t i) {
        return dynamic_cast<const QLParagraphLine*>(output.GetRenderedItems().at(i));
    }

    QLFontManager mFonts;
    QLFont* mText = nullptr;
    RecordingHandler mHandler;
};

TEST_F(RichLayoutTest, WrapsWordsAtTheWidth) {
    auto output = Layout(L"wwwwww wwwww", 100);
    // The word and the space take 65, and 50 more would make 115, so the second word moves down
    // while the space stays on the first line.
    EXPECT_EQ(DumpLines(output->GetRenderedItems()), "W60 S5 | W50");
    const QLParagraphLine* first = Line(*output, 0);
    EXPECT_EQ(first->GetUsedWidth(), 65u);
    EXPECT_EQ(first->GetHeight(), 12u);
    EXPECT_EQ(first->GetBaseLine(), 9u);
    // Drawing drops the trailing space once, for good.
    EXPECT_TRUE(first->Render(0, Box(100)));
    // Render is const yet changes the line: the used width falls from 65 to 60, and later dumps no
    // longer show the space.
    EXPECT_EQ(first->GetUsedWidth(), 60u);
    EXPECT_EQ(DumpLines(output->GetRenderedItems()), "W60 | W50");
    EXPECT_TRUE(mHandler.mMessages.empty());
}

TEST_F(RichLayoutTest, BreaksClippingAndTabStops) {
    struct Case {
        std::wstring text;
        unsigned width;
        std::string lines;
        std::vector<uint32_t> heights;
    };
    // Ten letters fill a width of 100 exactly. A break takes the rest of its line, 70 after W30
    // and 100 on an empty one. A tab's width is its position less the place it starts from, 120 -
    // 40 = 80, and 0 when that place is already past it. An item refused by a full line opens the
    // next one, except a space, which is dropped. A line holding nothing but a tab has height 0,
    // while one with only a break keeps the font's 12.
    const Case cases[] = {
        {L"wwwwwwwwww wwww", 100, "W100 | W40", {12, 12}},                   // a space cannot open a line
        {L"wwwwwwwwwwwwwww ww", 100, "W100 | W20", {12, 12}},                 // 150 wide: clipped, alone
        {L"wwwwwwwwww<br>wwww", 100, "W100 | BR100 | W40", {12, 12, 12}},     // the full line refuses the break
        {L"www<br><br>www", 100, "W30 BR70 | BR100 | W30", {12, 12, 12}},     // an empty line between
        {L"wwww<tab position=120>ww", 200, "W40 T80 W20", {12}},               // the next word starts at 120
        {L"wwww<tab position=300>ww", 200, "W40 W20", {12}},                   // beyond the line: no effect
        {L"wwww<tab position=30>ww", 200, "W40 T0 W20", {12}},                 // already past it
        {L"wwwwwwwwww<tab position=100>w", 100, "W100 | T100 | W10", {12, 0, 12}},  // a full line refuses it
        {L"wwww<br>ww", 0, "", {}},                                            // the first width 0: no lines
    };
    for (const Case& c : cases) {
        // Copying wide characters one by one into a narrow string works here because these texts
        // are plain ASCII.
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        auto output = Layout(c.text, c.width);
        EXPECT_EQ(DumpLines(output->GetRenderedItems()), c.lines);
        std::vector<uint32_t> heights;
        // The heights are compared apart from the dump, which shows only widths.
        for (const QLTextRenderedItem* line : output->GetRenderedItems()) heights.push_back(line->GetHeight());
        EXPECT_EQ(heights, c.heights);
    }
}

TEST_F(RichLayoutTest, ClippedWordsAndTabsMoveThePen) {
    auto output = Layout(L"wwwwwwwwwwwwwww<tab position=30>", 100);
    const QLParagraphLine* line = Line(*output, 0);
    const auto* word = dynamic_cast<const QLParagraphLiteral*>(line->GetItems()[0]);
    ASSERT_NE(word, nullptr);
    EXPECT_TRUE(word->IsClipped());
    // Drawn whole, overrunning the line.
    QLLayoutPoint pen(nullptr, 0.0f, 0.0f);
    word->Render(0, pen, 9);
    // The pen moves by the full 150, although the line is only 100 wide.
    EXPECT_EQ(pen.x, 150.0f);

    auto tabbed = Layout(L"wwww<tab position=120>ww", 200);
    const QLParagraphLineItem* tab = Line(*tabbed, 0)->GetItems()[1];
    // The pen has to stand where the word before the tab ends, at 40. From there the tab's width
    // of 80 leads to its position.
    QLLayoutPoint at(nullptr, 40.0f, 0.0f);
    EXPECT_TRUE(tab->Render(0, at, 9));
    EXPECT_EQ(at.x, 120.0f);
}

TEST_F(RichLayoutTest, LayingOutAgainAtWidthZeroPassesOverBreaks) {
    auto output = Layout(L"wwww<br>ww", 100);
    EXPECT_EQ(DumpLines(output->GetRenderedItems()), "W40 BR60 | W20");
    output->DestroyRenderedItems();
    // The same text first laid out at 0 gives no lines at all. Here a width of 100 came before, so
    // 0 is a change and the lines are rebuilt.
    EXPECT_TRUE(output->CreateRenderedItems(0));
    // Each word is cut to a width of 0 and sits on its own line, and the break appears on neither.
    EXPECT_EQ(DumpLines(output->GetRenderedItems()), "W0 | W0");
}

TEST_F(RichLayoutTest, ItemsOfALineShareTheTallestBaseline) {
    auto output = Layout(L"w<font face=Big>w</font>", 100);
    const QLParagraphLine* line = Line(*output, 0);
    // The small font has 9 above the baseline and 3 below, the big one 15 and 5. The line takes
    // the larger of each, 15 + 5 = 20.
    EXPECT_EQ(line->GetBaseLine(), 15u);
    EXPECT_EQ(line->GetHeight(), 20u);
}

TEST_F(RichLayoutTest, RunsInheritAndAddAttributes) {
    QLTextOutput output(&mFonts, L"<b><font face=Arial size=14>w</font> w</b>", mText, &mHandler);
    EXPECT_EQ(output.GetBaseFontAttributs(), QLFontAttributs("Text", 12, 0));
    EXPECT_EQ(mFonts.GetFonts().size(), 2u) << "the base font was already there";
    std::vector<const QLParagraphLineItem*> items;
    dynamic_cast<const QLTextParagraph*>(output.GetTextItems().at(0))->GetLineItems(items);
    // The nested runs come out flattened in reading order: word, space, word.
    ASSERT_EQ(items.size(), 3u);
    // Name and height come from the inner font tag and the bold style from the run around it.
    EXPECT_EQ(*items[0]->GetFontAttributs(), QLFontAttributs("Arial", 14, QLFontAttributs::kBold));
    EXPECT_EQ(*items[2]->GetFontAttributs(), QLFontAttributs("Text", 12, QLFontAttributs::kBold));
    // No font is named Arial: the best of all stands in.
    EXPECT_EQ(items[0]->GetFont(), mText);
}

TEST(ParagraphLine, JustifiedLinesShareTheSpareWidth) {
    std::vector<float> pens;
    std::list<QLParagraphItem*> items;
    for (int i = 0; i < 9; ++i) items.push_back(new Block(20, &pens));
    QLTextParagraph paragraph(items, QLParagraphLine::Justified);
    std::vector<QLTextRenderedItem*> lines;
    paragraph.GetRenderedItem(lines, 90);
    // Four blocks take 80 of the 90 and a fifth would need 100, so nine blocks make lines of 4, 4
    // and 1.
    ASSERT_EQ(lines.size(), 3u);

    // 4 items and 10 spare pixels: gaps of 3, 3, 2, 2 after the items.
    lines[0]->Render(0, Box(90));
    // 10 / 4 is 2 with 2 left over, and the first two gaps take one pixel more each. The starts
    // are 0, 20 + 3, 23 + 23 and 46 + 22. The last gap lies behind the last block, which ends at
    // 88.
    EXPECT_EQ(pens, (std::vector<float>{0, 23, 46, 68}));
    EXPECT_EQ(paragraph.GetLines()[1]->GetAlignment(), QLParagraphLine::Justified);
    pens.clear();
    lines[2]->Render(0, Box(90));
    EXPECT_EQ(pens, (std::vector<float>{0}));
    EXPECT_EQ(paragraph.GetLines()[2]->GetAlignment(), QLParagraphLine::Regular) << "the last line";
}

TEST(ParagraphLine, ABreakEndsJustification) {
    std::vector<float> pens;
    std::list<QLParagraphItem*> items{new Block(20, &pens), new Block(20, &pens), new QLParagraphLineBreak(nullptr),
                                      new Block(20, &pens), new Block(20, &pens)};
    QLTextParagraph paragraph(items, QLParagraphLine::Justified);
    std::vector<QLTextRenderedItem*> lines;
    paragraph.GetRenderedItem(lines, 90);
    ASSERT_EQ(lines.size(), 2u);
    // This is not the paragraph's last line, yet the break makes it Regular, and the second block
    // follows at 20 without a gap.
    EXPECT_EQ(paragraph.GetLines()[0]->GetAlignment(), QLParagraphLine::Regular);
    lines[0]->Render(0, Box(90));
    EXPECT_EQ(pens, (std::vector<float>{0, 20}));
}

TEST(ParagraphLine, PlacedByItsVisibleItems) {
    struct Case {
        QLParagraphLine::Alignment alignment;
        float x;
    };
    // Only the 30 visible pixels count: (100 - 30) / 2 = 35 when centered and 100 - 30 = 70 at the
    // opposite side. With the trailing 10 included these would be 30 and 60.
    for (const Case& c : {Case{QLParagraphLine::Regular, 0}, Case{QLParagraphLine::Centered, 35},
                          Case{QLParagraphLine::Opposite, 70}}) {
        SCOPED_TRACE(c.alignment);
        std::vector<float> pens;
        // These items live on the stack, so a line must not delete what is added to it.
        Block word(30, &pens), trailing(10, &pens, nullptr, false);
        QLParagraphLine line(100, c.alignment);
        ASSERT_TRUE(word.AddToLine(line));
        ASSERT_TRUE(trailing.AddToLine(line));
        EXPECT_EQ(line.GetUsedWidth(), 40u);
        line.Render(0, QLLayoutBox(nullptr, 5, 0, 105, 10));
        // The box begins at 5, which is added to the offset within the line.
        EXPECT_EQ(pens, (std::vector<float>{5 + c.x})) << "the trailing item is not drawn";
        EXPECT_EQ(line.GetUsedWidth(), 30u);
        // A line drawn into a box narrower than itself starts at the edge.
        pens.clear();
        line.Render(0, Box(20));
        EXPECT_EQ(pens, (std::vector<float>{0}));
    }
}

TEST(ParagraphLine, LinesAreRebuiltOnlyForANewWidth) {
    std::vector<float> pens;
    int adds = 0;
    std::list<QLParagraphItem*> items{new Block(20, &pens, &adds), new Block(20, &pens, &adds)};
    QLTextParagraph paragraph(items, QLParagraphLine::Regular);
    std::vector<QLTextRenderedItem*> lines;
    paragraph.GetRenderedItem(lines, 0);
    EXPECT_TRUE(lines.empty());
    // A first width of 0 returns before any item is tried.
    EXPECT_EQ(adds, 0);
    paragraph.GetRenderedItem(lines, 100);
    EXPECT_EQ(adds, 2);
    paragraph.GetRenderedItem(lines, 100);
    EXPECT_EQ(adds, 2);
    // Lines are appended to the caller's vector and not put in place of its contents, so two calls
    // leave two entries.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], lines[1]) << "the same line, handed out twice";
    paragraph.GetRenderedItem(lines, 30);
    // The first block fits into 30. The second is refused there, because 40 would be needed, and
    // is tried again on a new line, which makes three attempts on top of the 2.
    EXPECT_EQ(adds, 5) << "the second block is tried twice";
}

}  // namespace

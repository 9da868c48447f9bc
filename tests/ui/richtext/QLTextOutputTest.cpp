// The rich-text front end: when it parses and lays out again, what it
// draws and what it reports.
#include "ui/richtext/QLTextOutput.h"

#include <gtest/gtest.h>

#include "ui/fonts/QLLayoutBox.h"
#include "ui/richtext/QLParagraphLine.h"
#include "RichTextTestSupport.h"

namespace {

// Drives QLTextOutput as a caller would: a text is parsed when it is given, and laid out into
// lines by Render for the width of the box. The lines are kept between calls, so the tests mark a
// line or count log entries to tell a kept layout from a rebuilt one. Render returns an iterator
// into those lines, and end() means that none is left to draw. The fixture's font manager and
// recording handler are passed by pointer and must outlive each output that uses them.
constexpr const char* kEmptyManager = "Text rendering canceled since the font manager is empty.";

class TextOutputTest : public FontFolderTest {
protected:
    void SetUp() override {
        FontFolderTest::SetUp();
        Put("text.fnt", Build(WidthFont("Text", 12, 9)));
        ASSERT_NE(mFonts.AddFont(std::string("text.fnt"), true), nullptr);
    }
    // The box starts at (10, 10) rather than at the origin, so a layout that took the right edge
    // for the width would be 10 too wide.
    static QLLayoutBox Box(float width, float height = 100.0f) {
        return QLLayoutBox(nullptr, 10.0f, 10.0f, 10.0f + width, 10.0f + height);
    }
    // A missing line throws through at(), and a rendered item of another kind gives null. The
    // pointer is not const because a test marks the line through it.
    static QLParagraphLine* Line(const QLTextOutput& output, size_t i) {
        return dynamic_cast<QLParagraphLine*>(output.GetRenderedItems().at(i));
    }

    QLFontManager mFonts;
    RecordingHandler mHandler;
};

TEST_F(TextOutputTest, LaysOutAgainOnlyForANewWidthOrText) {
    QLTextOutput output(&mFonts, L"wwww wwww", nullptr, &mHandler);
    const auto end = output.Render(0, Box(100));
    EXPECT_EQ(end, output.GetRenderedItems().end());
    ASSERT_EQ(output.GetRenderedItems().size(), 1u);
    EXPECT_EQ(output.GetRenderedWidth(), 100u);
    // A mark that a rebuilt line would not carry.
    Line(output, 0)->SetAlignment(QLParagraphLine::Centered);

    // Position and height differ from the first box, but 150 - 50 is again 100, and only the width
    // counts.
    output.Render(0, QLLayoutBox(nullptr, 50, 300, 150, 310));
    EXPECT_EQ(Line(output, 0)->GetAlignment(), QLParagraphLine::Centered) << "same width: kept";

    // The text needs 40 + 5 + 40 = 85, which fits into 100 but not into 80, hence the second line.
    output.Render(0, Box(80));
    ASSERT_EQ(output.GetRenderedItems().size(), 2u);
    EXPECT_EQ(Line(output, 0)->GetAlignment(), QLParagraphLine::Regular) << "new width: laid out again";
    Line(output, 0)->SetAlignment(QLParagraphLine::Centered);

    output.SetText(L"<p align=opposite>ww</p>");
    // SetText drops the old lines at once. The next Render has the same width of 80, so the width
    // alone cannot be what decides on a new layout.
    EXPECT_TRUE(output.GetRenderedItems().empty());
    output.Render(0, Box(80));
    ASSERT_EQ(output.GetRenderedItems().size(), 1u);
    EXPECT_EQ(Line(output, 0)->GetAlignment(), QLParagraphLine::Opposite);
    EXPECT_EQ(output.GetText(), L"<p align=opposite>ww</p>");
}

TEST_F(TextOutputTest, WithoutTextDrawsNothingUntilGivenOne) {
    QLTextOutput output(&mFonts, nullptr, nullptr);
    // Without a handler argument the output supplies one of its own, so the getter does not return
    // null.
    EXPECT_NE(output.GetTextParsingErrorHandler(), nullptr);
    const auto end = output.Render(0, Box(100));
    EXPECT_EQ(end, output.GetRenderedItems().end());
    EXPECT_TRUE(output.GetRenderedItems().empty());

    output.SetTextParsingErrorhandler(&mHandler);
    EXPECT_EQ(output.GetTextParsingErrorHandler(), &mHandler);
    output.SetText(L"ww<br>ww");
    EXPECT_EQ(output.GetTextItems().size(), 1u);
    output.Render(0, Box(100));
    EXPECT_EQ(output.GetRenderedItems().size(), 2u) << "a new text at the same width";
}

TEST_F(TextOutputTest, AnEmptyTextSendsOneMessageAndDrawsNothing) {
    QLTextOutput output(&mFonts, L"", nullptr, &mHandler);
    // The message is there before any Render, since the constructor does the parsing.
    EXPECT_EQ(mHandler.mMessages, (std::vector<std::string>{"0: NoViableAlt"}));
    EXPECT_TRUE(output.GetTextItems().empty());
    output.Render(0, Box(100));
    EXPECT_TRUE(output.GetRenderedItems().empty());
}

TEST_F(TextOutputTest, DrawsEveryLineEvenBelowTheBox) {
    QLTextOutput output(&mFonts, L"<p>ww<br>ww</p> <p>w</p>", nullptr, &mHandler);
    // Three lines of height 12 in a box only 5 high: the height limits nothing.
    const auto end = output.Render(0, Box(100, 5));
    EXPECT_EQ(end, output.GetRenderedItems().end());
    EXPECT_EQ(output.GetRenderedItems().size(), 3u);
    // From a given line onwards.
    const auto from = output.Render(0, Box(100, 5), output.GetRenderedItems().begin() + 2);
    EXPECT_EQ(from, output.GetRenderedItems().end());
    EXPECT_TRUE(mHandler.mMessages.empty());
}

TEST_F(TextOutputTest, AnEmptyManagerIsReportedOncePerLayout) {
    QLFontManager empty;
    QLTextOutput output(&empty, L"ww", nullptr, &mHandler);
    LogCapture log;
    output.Render(0, Box(100));
    EXPECT_EQ(log.Count(kEmptyManager), 1u);
    output.Render(0, Box(100));
    // The width is remembered even though the layout failed, otherwise each Render would log the
    // message again.
    EXPECT_EQ(log.Count(kEmptyManager), 1u) << "same width: nothing laid out, nothing said";
    EXPECT_TRUE(output.GetRenderedItems().empty());
    // Called directly, the layout runs without comparing widths, so it fails and reports a second
    // time at the same 100.
    EXPECT_FALSE(output.CreateRenderedItems(100));
    EXPECT_EQ(log.Count(kEmptyManager), 2u);
}

TEST_F(TextOutputTest, TheDefaultHandlerLogsMessages) {
    LogCapture log;
    QLTextOutput output(&mFonts, L"<x>w", nullptr, nullptr);
    EXPECT_EQ(log.Count("During text parsing : Warning : unknown tag '<x>'"), 1u);
    EXPECT_EQ(output.GetTextItems().size(), 1u);
}

TEST_F(TextOutputTest, AGivenFontBecomesTheBase) {
    Put("big.fnt", Build(WidthFont("Big", 20, 15)));
    auto* big = new QLFont();
    ASSERT_TRUE(big->LoadFromFile("big.fnt"));
    {
        QLTextOutput output(&mFonts, L"w <b>w</b>", big, &mHandler);
        // The constructor registered the given font beside the fixture's own.
        EXPECT_EQ(mFonts.GetFonts().size(), 2u);
        std::vector<const QLParagraphLineItem*> items;
        dynamic_cast<const QLTextParagraph*>(output.GetTextItems().at(0))->GetLineItems(items);
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[0]->GetFont(), big);
        // Item 1 is the space between the words. The bold run changes only the style and takes
        // name and height from the base.
        EXPECT_EQ(*items[2]->GetFontAttributs(), QLFontAttributs("Big", 20, QLFontAttributs::kBold));
        output.Render(0, Box(100));
        EXPECT_EQ(Line(output, 0)->GetHeight(), 20u);
    }
    // The manager holds it but does not own it.
    EXPECT_TRUE(mFonts.RemoveFont(big));
    delete big;
}

}  // namespace

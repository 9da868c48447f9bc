// Where the renderer puts each glyph and how it breaks lines. A renderer
// made while no draw manager exists has no surfaces and draws nothing, but
// lays out and moves its pen exactly as it does on screen; the glyph calls
// are recorded through the renderer's virtual slot.
#include "ui/fonts/QLFontRenderer.h"

#include <gtest/gtest.h>

#include <map>

#include "FontTestSupport.h"
#include "engine/QLDrawManager.h"

namespace {

class RecordingRenderer : public QLFontRenderer {
public:
    struct Glyph {
        wchar_t c;
        float x;  // left edge of the glyph as placed (pen + pre-spacing)
        float y;
    };

    explicit RecordingRenderer(const QLFont* font) : QLFontRenderer(font, 0) {}
    using QLFontRenderer::Render;

    bool Render(wchar_t c, unsigned surface, QLGeoPoint2D& pen, const QLGeoBoundingBox2D& clip) override {
        const QLFont::CharacterInfo* info = GetFont()->GetCharacterInfo(c);
        mGlyphs.push_back({c, pen.x + (info != nullptr ? static_cast<float>(info->mlPreSpacing) : 0.0f), pen.y});
        return QLFontRenderer::Render(c, surface, pen, clip);
    }

    // The text of each line, words joined by single spaces, top to bottom.
    std::vector<std::wstring> Lines() const {
        std::map<float, std::wstring> rows;
        float lastX = 0;
        for (const Glyph& glyph : mGlyphs) {
            std::wstring& row = rows[glyph.y];
            if (!row.empty() && glyph.x > lastX + 6.5f) row += L' ';
            row += glyph.c;
            lastX = glyph.x;
        }
        std::vector<std::wstring> lines;
        for (const auto& entry : rows) lines.push_back(entry.second);
        return lines;
    }
    // Left edge of the first glyph of each line.
    std::vector<float> LineStarts() const {
        std::map<float, float> rows;
        for (const Glyph& glyph : mGlyphs) rows.emplace(glyph.y, glyph.x);
        std::vector<float> starts;
        for (const auto& entry : rows) starts.push_back(entry.second);
        return starts;
    }
    std::vector<float> XsOf(wchar_t c) const {
        std::vector<float> xs;
        for (const Glyph& glyph : mGlyphs)
            if (glyph.c == c) xs.push_back(glyph.x);
        return xs;
    }

    std::vector<Glyph> mGlyphs;
};

class FontRendererLayoutTest : public FontFolderTest {
protected:
    void SetUp() override {
        FontFolderTest::SetUp();
        mPrevious = QLDrawManager::mpDrawManager;
        QLDrawManager::mpDrawManager = nullptr;
        ASSERT_TRUE(LoadBytes(Build(TextFont()), mFont));
    }
    void TearDown() override {
        QLDrawManager::mpDrawManager = mPrevious;
        FontFolderTest::TearDown();
    }

    // Every character of TextFont is 5 pixels plus 1 of spacing: a word of
    // n letters is 6n wide, and so is the space.
    std::vector<std::wstring> Wrap(const std::wstring& text, float width,
                                   QLFontRenderer::Alignment alignment = QLFontRenderer::AlignLeft,
                                   unsigned short* lines = nullptr) {
        RecordingRenderer renderer(&mFont);
        const unsigned short count =
            renderer.Render_b(text, 0, QLGeoBoundingBox2D(100, 50, 100 + width, 400), alignment, 0);
        if (lines != nullptr) *lines = count;
        EXPECT_EQ(count, renderer.Lines().size());
        return renderer.Lines();
    }

    QLFont mFont;
    QLDrawManager* mPrevious = nullptr;
};

using Lines = std::vector<std::wstring>;

TEST_F(FontRendererLayoutTest, WrapTable) {
    struct Case {
        const wchar_t* text;
        float width;
        Lines lines;
    };
    const Case cases[] = {
        {L"a\nb", 300, {L"a", L"b"}},
        // Only the first separator of a run counts.
        {L"a \nb", 300, {L"a b"}},
        {L"a\n\nb", 300, {L"a", L"b"}},
        {L"  \n\t ", 300, {}},
        {L"aaa bbb ccc dd", 60, {L"aaa bbb", L"ccc dd"}},
        // A short last word that does not fit takes the word before along.
        {L"aaaaaa bbbbbb cc", 90, {L"aaaaaa", L"bbbbbb cc"}},
        {L"aaaaaa bbbbbb cccccc", 90, {L"aaaaaa bbbbbb", L"cccccc"}},
        // ... and so does one that ends its paragraph.
        {L"aaaaaa bbbbbb cc\ndd", 90, {L"aaaaaa", L"bbbbbb cc", L"dd"}},
        // A word wider than the box never moves to a new line.
        {L"abcdefghij kl", 30, {L"abcdefghij", L"kl"}},
        {L"ab abcdefghij klmnop", 30, {L"ab abcdefghij", L"klmnop"}},
        // ... unless a short word ending the paragraph follows it.
        {L"ab abcdefghij kl", 30, {L"ab", L"abcdefghij", L"kl"}},
        {L"one two three four five six seven", 72, {L"one two", L"three four", L"five", L"six seven"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" in " << c.width);
        EXPECT_EQ(Wrap(c.text, c.width), c.lines);
    }
}

TEST_F(FontRendererLayoutTest, WordsAreClippedToTheBox) {
    RecordingRenderer renderer(&mFont);
    EXPECT_EQ(renderer.Render_b(L"abcdefghij kl", 0, QLGeoBoundingBox2D(100, 50, 130, 60), QLFontRenderer::AlignLeft, 0),
              2);
    // The long word starts at the left edge; the second line lies below
    // the box but is laid out and counted all the same.
    EXPECT_EQ(renderer.LineStarts(), (std::vector<float>{100, 100}));
    EXPECT_EQ(renderer.mGlyphs.back().y, 62.0f);
}

TEST_F(FontRendererLayoutTest, Alignments) {
    RecordingRenderer centre(&mFont);
    // "ab cd" is 30 wide in a 100-pixel box.
    centre.Render_b(L"ab cd", 0, QLGeoBoundingBox2D(100, 50, 200, 90), QLFontRenderer::AlignCenter, 0);
    EXPECT_EQ(centre.LineStarts(), (std::vector<float>{135}));
    RecordingRenderer right(&mFont);
    right.Render_b(L"ab cd", 0, QLGeoBoundingBox2D(100, 50, 200, 90), QLFontRenderer::AlignRight, 0);
    EXPECT_EQ(right.LineStarts(), (std::vector<float>{170}));
    EXPECT_EQ(right.XsOf(L'c'), (std::vector<float>{188}));
    RecordingRenderer unknown(&mFont);
    unknown.Render_b(L"ab cd", 0, QLGeoBoundingBox2D(100, 50, 200, 90), static_cast<QLFontRenderer::Alignment>(9), 0);
    EXPECT_EQ(unknown.LineStarts(), (std::vector<float>{100}));
}

TEST_F(FontRendererLayoutTest, Justified) {
    // Two words keep the plain gap (6); the line is far from full.
    RecordingRenderer two(&mFont);
    two.Render_b(L"ab cd", 0, QLGeoBoundingBox2D(0, 0, 100, 90), QLFontRenderer::AlignJustified, 0);
    EXPECT_EQ(two.XsOf(L'c'), (std::vector<float>{18}));

    // Three words, 66 of 100 pixels: gap 6 + trunc((100 - 66) / 3) = 17.
    RecordingRenderer three(&mFont);
    three.Render_b(L"abc def ghi", 0, QLGeoBoundingBox2D(0, 0, 100, 90), QLFontRenderer::AlignJustified, 0);
    EXPECT_EQ(three.XsOf(L'd'), (std::vector<float>{18 + 17}));
    EXPECT_EQ(three.XsOf(L'g'), (std::vector<float>{18 + 17 + 18 + 17}));

    // Filled to 70 % or more: the last word ends on the right edge, on the
    // last line too. 84 of 100 pixels, gap 6 + trunc(16 / 3) = 11.
    RecordingRenderer full(&mFont);
    full.Render_b(L"abcd efgh ijkl", 0, QLGeoBoundingBox2D(0, 0, 100, 90), QLFontRenderer::AlignJustified, 0);
    EXPECT_EQ(full.XsOf(L'e'), (std::vector<float>{24 + 11}));
    EXPECT_EQ(full.XsOf(L'i'), (std::vector<float>{100 - 24}));
}

// The fill ratio divided by the box width: a box less than a pixel wide
// must still lay out, one word per line.
TEST_F(FontRendererLayoutTest, JustifiedInABoxWithoutWidth) {
    unsigned short lines = 0;
    EXPECT_EQ(Wrap(L"ab cd ef", 0, QLFontRenderer::AlignJustified, &lines), (Lines{L"ab", L"cd", L"ef"}));
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(Wrap(L"ab cd", -5, QLFontRenderer::AlignJustified), (Lines{L"ab", L"cd"}));
}

TEST_F(FontRendererLayoutTest, PitchReductionTightensLines) {
    FontWriter tall = FontWriter::MakeBlockFont(u" ab", 16, 5, 0xFFFF);
    QLFont font;
    ASSERT_TRUE(LoadBytes(Build(tall), font, "tall.fnt"));
    RecordingRenderer renderer(&font);
    EXPECT_EQ(renderer.Render_b(L"a\nb\na", 0, QLGeoBoundingBox2D(0, 10, 100, 20), QLFontRenderer::AlignLeft, 2), 3);
    std::vector<float> ys;
    for (const auto& glyph : renderer.mGlyphs) ys.push_back(glyph.y);
    EXPECT_EQ(ys, (std::vector<float>{10, 24, 38}));
}

// Whether the lines Render_b lays out stay within a box: each line 12 high
// in a 60-wide box (ten letters), lines a step of 12 less the pitch
// reduction apart, the last one whole; a word wider than the box never
// holds.
TEST_F(FontRendererLayoutTest, HoldsTellsWhetherTheLinesStayWithinTheBox) {
    struct Case {
        const wchar_t* text;
        float height;
        unsigned short pitchReduction;
        bool holds;
    };
    const QLFontRenderer renderer(&mFont, 0);
    for (const Case& c : {Case{L"one two three", 24, 0, true}, Case{L"one two three", 23, 0, false},
                          Case{L"a\nb\na", 32, 2, true}, Case{L"a\nb\na", 31, 2, false},
                          Case{L"abcdefghijk", 400, 0, false}, Case{L"", 0, 0, true}}) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" in " << c.height);
        EXPECT_EQ(renderer.Holds_b(c.text, QLGeoBoundingBox2D(100, 50, 160, 50 + c.height), c.pitchReduction), c.holds);
    }
}

TEST_F(FontRendererLayoutTest, OneGlyphMovesThePen) {
    FontWriter writer = TextFont();
    writer.mGlyphs[1] = {u'!', 5, 7, -2, 1};    // pre -2, width 7, post 1
    writer.mGlyphs[2] = {u'\'', 10, 3, 0, -10};  // moves the pen back
    QLFont font;
    ASSERT_TRUE(LoadBytes(Build(writer), font, "pen.fnt"));
    QLFontRenderer renderer(&font, 0);
    const QLGeoBoundingBox2D clip(0, 0, 640, 480);

    QLGeoPoint2D pen(100, 10);
    renderer.Render(L'!', 0, pen, clip);
    EXPECT_EQ(pen.x, 100 - 2 + 7 + 1 + 1);
    // A negative post-spacing moves the pen back, not billions of pixels on.
    pen = QLGeoPoint2D(100, 10);
    renderer.Render(L'\'', 0, pen, clip);
    EXPECT_EQ(pen.x, 100 + 3 - 10 + 1);

    // Outside the clip: not drawn, the pen moves by the pre-spacing only.
    pen = QLGeoPoint2D(700, 10);
    EXPECT_FALSE(renderer.Render(L'!', 0, pen, clip));
    EXPECT_EQ(pen.x, 698);
    // No glyph: not drawn, the pen stays.
    LogCapture log;
    pen = QLGeoPoint2D(100, 10);
    EXPECT_FALSE(renderer.Render(L'~', 0, pen, clip));
    EXPECT_EQ(pen.x, 100);
    EXPECT_EQ(log.Count("Character 0x7e is missing in the font 'Text 12'"), 1u);

    EXPECT_TRUE(renderer.Render(std::wstring(), 0, pen, clip));
    EXPECT_EQ(renderer.GetWidth(L""), 0u);
    EXPECT_EQ(renderer.GetWidth(L"ab"), 12u);
    // Measuring counts a missing character as the spacing alone.
    EXPECT_EQ(renderer.GetWidth(L"a~"), 7u);
    // Without surfaces nothing is drawn, and says so.
    EXPECT_FALSE(renderer.Render(L"ab", 0, QLGeoPoint2D(0, 0)));
    EXPECT_TRUE(renderer.DetachFromDisplay());
}

TEST(QLFontRenderer, ColourMakers) {
    EXPECT_EQ(QLFontRenderer::MakeRGB16(0, 255, 0), 0x07E0);
    EXPECT_EQ(QLFontRenderer::MakeRGB15(0, 255, 0), 0x03E0);
    EXPECT_EQ(QLFontRenderer::MakeRGB16(255, 255, 255), 0xFFFF);
    EXPECT_EQ(QLFontRenderer::MakeRGB15(255, 0, 255), 0x7C1F);
}

TEST(QLFontRenderer, RenderMetrics) {
    struct Case {
        QLFontRenderer::Alignment alignment;
        uint32_t box, line, gaps, offset, extra;
    };
    const Case cases[] = {
        {QLFontRenderer::AlignLeft, 100, 40, 3, 0, 0},
        {QLFontRenderer::AlignCenter, 100, 41, 3, 29, 0},
        {QLFontRenderer::AlignRight, 100, 40, 3, 60, 0},
        {QLFontRenderer::AlignJustified, 100, 89, 3, 0, 0},
        {QLFontRenderer::AlignJustified, 100, 91, 3, 0, 3},
        // A full line without a gap to widen used to divide by zero.
        {QLFontRenderer::AlignJustified, 100, 95, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alignment << " " << c.line << " " << c.gaps);
        uint32_t offset = 77, extra = 77;
        QLFontRenderer::GetRenderMetrics(c.box, c.line, c.gaps, c.alignment, offset, extra);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(extra, c.extra);
    }
    uint32_t offset = 5, extra = 6;
    QLFontRenderer::GetRenderMetrics(100, 50, 2, static_cast<QLFontRenderer::Alignment>(8), offset, extra);
    EXPECT_EQ(offset, 5u);
    EXPECT_EQ(extra, 6u);
}

}  // namespace

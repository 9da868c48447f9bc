// Text drawn through the draw manager: glyph pixels land where the layout
// puts them, alpha-blended or colour-keyed, clipped to the box. Needs a
// display.
#include "ui/fonts/QLFontRenderer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "DrawTestSupport.h"
#include "FontWriter.h"
#include "engine/QLFile.h"
#include "ui/fonts/QLFont.h"

namespace {

constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kGreen = 0x07E0;
constexpr uint16_t kBlue = 0x001F;
constexpr uint16_t kWhite = 0xFFFF;

class FontDrawTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        namespace fs = std::filesystem;
        std::random_device seed;
        mFolder = fs::temp_directory_path() / ("vardello-font-draw-" + std::to_string(seed()));
        fs::create_directories(mFolder);
        // Data paths are relative to the working folder.
        mPrevious = fs::current_path();
        fs::current_path(mFolder);
        QLFile::AddAlternatePath("");
        mManager.Fill(1, nullptr, 0, 0);
    }
    void TearDown() override {
        QLFile::mvectorAlternatePath.clear();
        std::filesystem::current_path(mPrevious);
        std::error_code ec;
        std::filesystem::remove_all(mFolder, ec);
        DrawTest::TearDown();
    }

    void Load(const FontWriter& writer, QLFont& font) {
        std::string error;
        ASSERT_TRUE(writer.WriteTo("font.fnt", PictureSixteenWriter::kZlib, &error)) << error;
        ASSERT_TRUE(font.LoadFromFile("font.fnt"));
    }

    uint16_t ScreenAt(const std::vector<uint16_t>& screen, int x, int y) {
        return screen[static_cast<size_t>(y) * 640 + static_cast<size_t>(x)];
    }

    std::filesystem::path mFolder;
    std::filesystem::path mPrevious;
};

// 5 x 12 glyphs of one colour, 1 pixel of character spacing.
FontWriter Blocks(uint16_t colour) {
    FontWriter writer = FontWriter::MakeBlockFont(u" abcd", 12, 5, colour);
    writer.mSpacing = 1;
    return writer;
}

TEST_F(FontDrawTest, GlyphPixelsLandWhereTheLayoutPutsThem) {
    QLFont font;
    ASSERT_NO_FATAL_FAILURE(Load(Blocks(kRed), font));
    QLFontRenderer renderer(&font, 0);
    ASSERT_NE(renderer.GetGlyphSurface(), 0u);
    EXPECT_EQ(mManager.GetWidth(renderer.GetGlyphSurface()), 25);
    EXPECT_EQ(mManager.GetHeight(renderer.GetAlphaSurface()), 12);

    EXPECT_TRUE(renderer.Render(L"ab", 0, QLGeoPoint2D(10, 20)));
    const std::vector<uint16_t> screen = Read(1);
    for (int y : {20, 25, 31}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(ScreenAt(screen, 10, y), kRed);
        EXPECT_EQ(ScreenAt(screen, 14, y), kRed);
        EXPECT_EQ(ScreenAt(screen, 15, y), 0) << "the spacing column";
        EXPECT_EQ(ScreenAt(screen, 16, y), kRed);
        EXPECT_EQ(ScreenAt(screen, 20, y), kRed);
        EXPECT_EQ(ScreenAt(screen, 21, y), 0);
        EXPECT_EQ(ScreenAt(screen, 9, y), 0);
    }
    EXPECT_EQ(ScreenAt(screen, 12, 19), 0);
    EXPECT_EQ(ScreenAt(screen, 12, 32), 0);
}

TEST_F(FontDrawTest, WrappedTextDrawsEveryLineInTheBox) {
    QLFont font;
    Load(Blocks(kWhite), font);
    QLFontRenderer renderer(&font, 0);
    // "ab cd" is 30 wide: in a 20-pixel box it takes two lines, 10 apart
    // with a pitch reduction of 2.
    EXPECT_EQ(renderer.Render_b(L"ab cd", 0, QLGeoBoundingBox2D(100, 100, 120, 200), QLFontRenderer::AlignLeft, 2), 2);
    const std::vector<uint16_t> screen = Read(1);
    EXPECT_EQ(ScreenAt(screen, 100, 100), kWhite);  // a
    EXPECT_EQ(ScreenAt(screen, 106, 105), kWhite);  // b
    EXPECT_EQ(ScreenAt(screen, 100, 111), kWhite);  // c, on the second line
    EXPECT_EQ(ScreenAt(screen, 106, 119), kWhite);  // d, over the first line's last rows
    EXPECT_EQ(ScreenAt(screen, 112, 111), 0);
    EXPECT_EQ(ScreenAt(screen, 100, 122), 0);
}

TEST_F(FontDrawTest, ClippingKeepsTheGlyphsLeftPart) {
    // One glyph whose five columns are red, green, blue, white, red.
    FontWriter writer(5, 4);
    writer.mGlyphs = {{u'x', 0, 5, 0, 0}};
    const uint16_t columns[5] = {kRed, kGreen, kBlue, kWhite, kRed};
    for (uint16_t y = 0; y < 4; ++y)
        for (uint16_t x = 0; x < 5; ++x) {
            writer.mGlyphStrip.Set(x, y, columns[x]);
            writer.mAlphaStrip.Set(x, y, FontWriter::kOpaque);
        }
    QLFont font;
    Load(writer, font);
    QLFontRenderer renderer(&font, 0);
    QLGeoPoint2D pen(8, 0);
    EXPECT_TRUE(renderer.Render(L'x', 0, pen, QLGeoBoundingBox2D(10, 0, 100, 100)));
    EXPECT_EQ(pen.x, 13.0f);
    const std::vector<uint16_t> screen = Read(1);
    EXPECT_EQ(ScreenAt(screen, 9, 0), 0);
    // The source is anchored at the glyph's left edge: its first columns
    // show from the clip edge on.
    EXPECT_EQ(ScreenAt(screen, 10, 0), kRed);
    EXPECT_EQ(ScreenAt(screen, 11, 0), kGreen);
    EXPECT_EQ(ScreenAt(screen, 12, 0), kBlue);
    EXPECT_EQ(ScreenAt(screen, 13, 0), 0);
}

TEST_F(FontDrawTest, ColourKeyedRendererLeavesTransparentPixels) {
    // Glyphs of three opaque columns and two transparent ones.
    FontWriter writer = Blocks(kRed);
    for (uint16_t y = 0; y < 12; ++y)
        for (uint16_t x = 0; x < 25; ++x)
            if (x % 5 >= 3) writer.mAlphaStrip.Set(x, y, 0);
    QLFont font;
    Load(writer, font);
    QLFontRenderer renderer(&font, QLFontRenderer::kNoAlpha);
    EXPECT_EQ(mManager.GetColorKeyingForSurface(renderer.GetGlyphSurface()), kGreen);
    const std::vector<uint16_t> glyphs = Read(renderer.GetGlyphSurface());
    ASSERT_EQ(glyphs.size(), 25u * 12);
    EXPECT_EQ(glyphs[5 + 0], kRed);
    EXPECT_EQ(glyphs[5 + 3], kGreen);
    EXPECT_EQ(glyphs[0], kGreen) << "the space is all transparent";

    mManager.Fill(1, nullptr, kBlue, 0);
    EXPECT_TRUE(renderer.Render(L"a", 0, QLGeoPoint2D(0, 0)));
    const std::vector<uint16_t> screen = Read(1);
    EXPECT_EQ(ScreenAt(screen, 0, 0), kRed);
    EXPECT_EQ(ScreenAt(screen, 2, 11), kRed);
    EXPECT_EQ(ScreenAt(screen, 3, 0), kBlue);
    EXPECT_EQ(ScreenAt(screen, 4, 11), kBlue);
}

// A font that failed to load has no strips and so no surfaces: its
// renderer must draw nothing, not blit from surface 0, the screen.
TEST_F(FontDrawTest, AFontWithoutStripsDrawsNothing) {
    mManager.Fill(1, nullptr, kBlue, 0);
    QLFont empty;
    for (unsigned flags : {0u, 1u}) {
        QLFontRenderer renderer(&empty, flags);
        EXPECT_FALSE(renderer.Render(L"ab", 0, QLGeoPoint2D(0, 0)));
        QLGeoPoint2D pen(0, 0);
        EXPECT_FALSE(renderer.Render(L'a', 0, pen, QLGeoBoundingBox2D(0, 0, 640, 480)));
    }
    EXPECT_EQ(Pixel(1, 0, 0), kBlue);
}

TEST_F(FontDrawTest, DetachingDeletesBothSurfaces) {
    QLFont font;
    Load(Blocks(kRed), font);
    uint32_t glyphs = 0, alpha = 0;
    {
        QLFontRenderer renderer(&font, 0);
        glyphs = renderer.GetGlyphSurface();
        alpha = renderer.GetAlphaSurface();
        EXPECT_NE(mManager.FindSurface(glyphs), nullptr);
        EXPECT_NE(mManager.FindSurface(alpha), nullptr);
        EXPECT_TRUE(renderer.DetachFromDisplay());
        EXPECT_EQ(mManager.FindSurface(glyphs), nullptr);
        EXPECT_EQ(mManager.FindSurface(alpha), nullptr);
        EXPECT_TRUE(renderer.DetachFromDisplay());
        EXPECT_FALSE(renderer.Render(L"a", 0, QLGeoPoint2D(0, 0)));
    }
    QLFontRenderer second(&font, 0);
    EXPECT_GT(second.GetGlyphSurface(), alpha);
}

}  // namespace

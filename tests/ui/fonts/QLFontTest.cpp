/*
 * Builds font files in memory, damages or varies them, and checks what QLFont makes of them on
 * load, save and copy. A file is a 6-byte magic, a 64-byte header, 18 bytes per glyph record, then
 * the glyph strip and the alpha strip; the offsets patched below rest on that layout. Most tests
 * take the writer from Small(), turn it into bytes with Build() and pass them to LoadBytes(),
 * which loads them into a font. Loading merges into the glyph table a font already has, so tests
 * that need a clean table start from a fresh QLFont.
 */
#include "ui/fonts/QLFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "FontTestSupport.h"
#include "engine/QLFile.h"
#include "ui/fonts/QLFontAttributs.h"

namespace {

// Small() is the common starting point: the tests change one field of the writer, or patch bytes
// at known offsets after Build(), so a differing result can be traced to that one change.
class QLFontTest : public FontFolderTest {
protected:
    // Three glyphs over a 9 x 4 strip with recognisable pixels.
    static FontWriter Small(uint32_t version = FontWriter::kCurrentVersion) {
        // The 9 x 4 size recurs below: a strip holds 36 pixels of two bytes, which is where the 72
        // bytes in the size and copy checks come from.
        FontWriter font(9, 4);
        font.mVersion = version;
        font.mName = "Small";
        font.mReserved36 = 0xA1B2C3D4;
        font.mStyles = 0x3;
        font.mHeight = 4;
        font.mReserved48 = 0x11223344;
        font.mBaseline = 3;
        // Only files of the current version carry a character spacing; for older ones the writer
        // keeps 0, the value a load is expected to report for them.
        font.mSpacing = version >= FontWriter::kCurrentVersion ? -1 : 0;
        // A record is character, x, width, pre-spacing and post-spacing. The three cells, each 3
        // wide at x 0, 3 and 6, fill the strip exactly. The characters are in ascending order,
        // which is also the order GetCharacterList() gives.
        font.mGlyphs = {{u'a', 0, 3, -2, 1}, {u'b', 3, 3, 0, 0}, {0x20AC, 6, 3, 1, -1}};
        for (uint16_t y = 0; y < 4; ++y)
            for (uint16_t x = 0; x < 9; ++x) {
                // The value encodes the position, so a shifted row or column shows up in a
                // comparison: x 5, y 2 gives 0x2005.
                font.mGlyphStrip.Set(x, y, static_cast<uint16_t>(0x1000 * y + x));
                // A checkerboard of transparent and opaque pixels, so neighbours differ in both
                // directions.
                font.mAlphaStrip.Set(x, y, (x + y) % 2 ? FontWriter::kOpaque : 0);
            }
        return font;
    }
};

// A generated font loads, saves and loads again to the very same bytes, in
// every body kind the writer makes.
TEST_F(QLFontTest, RoundTripsByteForByte) {
    for (uint32_t kind : {PictureSixteenWriter::kRaw, PictureSixteenWriter::kZlib, PictureSixteenWriter::kBzip2}) {
        SCOPED_TRACE(kind);
        for (const FontWriter& writer : {Small(), TextFont()}) {
            const Bytes bytes = Build(writer, kind);
            // A new font for each pass: a load merges into the glyphs already there, and leftovers
            // of the previous writer would end up in the saved file.
            QLFont font;
            ASSERT_TRUE(LoadBytes(bytes, font));
            // The picture codec saves in its own body kind.
            const_cast<QLPictureSixteen&>(font.GetPicture(QLFont::GlyphPicture)).mulCompression = kind;
            // Each strip carries its own compression setting, so the alpha strip has to be set as
            // well as the glyph strip before the save can match the input.
            const_cast<QLPictureSixteen&>(font.GetPicture(QLFont::AlphaPicture)).mulCompression = kind;
            ASSERT_TRUE(font.SaveToFile("again.fnt"));
            // Comparing whole files also covers what no getter is asked for here, such as the two
            // reserved header fields and the order of the records.
            EXPECT_EQ(Get("again.fnt"), bytes);
        }
    }
}

TEST_F(QLFontTest, LoadKeepsTheHeaderGlyphsAndStrips) {
    QLFont font;
    ASSERT_TRUE(LoadBytes(Build(Small()), font));
    const QLFont::Header& header = font.GetHeader();
    EXPECT_EQ(header.mulVersion, 0x200u);
    EXPECT_EQ(font.GetName(), "Small");
    EXPECT_EQ(header.mulReserved36, 0xA1B2C3D4u);
    EXPECT_EQ(header.mulStyles, 3u);
    EXPECT_EQ(header.mulHeight, 4u);
    EXPECT_EQ(header.mulReserved48, 0x11223344u);
    EXPECT_EQ(header.mulBaseline, 3u);
    EXPECT_EQ(header.mulNumberOfCharacters, 3u);
    EXPECT_EQ(font.GetCharacterSpacing(), -1);
    EXPECT_EQ(font.GetCharacterList(), std::wstring(L"ab\x20AC"));
    const QLFont::CharacterInfo* euro = font.GetCharacterInfo(0x20AC);
    ASSERT_NE(euro, nullptr);
    EXPECT_EQ(euro->mulX, 6u);
    EXPECT_EQ(euro->mlPostSpacing, -1);
    EXPECT_EQ(font.GetHeight(), 4);
    EXPECT_EQ(font.GetPicture(QLFont::AlphaPicture).GetWidth(), 9);
    // Two strips of 9 x 4 pixels and two bytes per glyph.
    EXPECT_EQ(font.GetSize(), 2u * 72 + 2 * 3);
    // -2 + 3 + 1: the character spacing is the callers' to add.
    EXPECT_EQ(font.GetCharacterWidth(L'a'), 2);
    EXPECT_EQ(font.GetCharacterRawWidth(L'a'), 3u);

    QLFontAttributs& attributes = font.GetAttributs();
    EXPECT_EQ(attributes, QLFontAttributs("Small", 4, 3));
}

TEST_F(QLFontTest, OldVersionHasNoSpacingAndSavesAsCurrent) {
    QLFont font;
    ASSERT_TRUE(LoadBytes(Build(Small(0x1FF)), font));
    // The load leaves the file's own version in the header; only the saved file below is expected
    // to say 0x200.
    EXPECT_EQ(font.GetHeader().mulVersion, 0x1FFu);
    EXPECT_EQ(font.GetCharacterSpacing(), 0);
    EXPECT_EQ(font.GetCharacterList().size(), 3u);
    ASSERT_TRUE(font.SaveToFile("new.fnt"));
    // The same font as a current file: version 0x200 and a 64-byte header.
    FontWriter current = Small(0x200);
    // The writer gives a current font a spacing of -1, but the old file had none and loaded as 0,
    // so 0 is what the saved header must hold.
    current.mSpacing = 0;
    EXPECT_EQ(Get("new.fnt"), Build(current));
}

TEST_F(QLFontTest, RefusesOtherFilesAndNewerVersions) {
    LogCapture log;
    QLFont font;
    EXPECT_FALSE(LoadBytes(Build(Small(0x201)), font));
    // Count() looks for the text inside the reported lines, so the file name and offset that come
    // before the reason need not be spelled out here.
    EXPECT_EQ(log.Count("Wrong font version : current font version is '200', version attempted to read is '201'"), 1u);
    EXPECT_EQ(font.GetHeader().mulVersion, 0u);  // the header stays zero
    EXPECT_TRUE(font.GetCharacterList().empty());

    Bytes bytes = Build(Small());
    bytes[0] = 'X';
    // The font that refused the newer version is used again, which shows that a refusal leaves it
    // able to take another load and report its own reason.
    EXPECT_FALSE(LoadBytes(bytes, font));
    EXPECT_EQ(log.Count("Wrong file type : not a valid QLFont file"), 1u);

    EXPECT_FALSE(font.LoadFromFile("absent.fnt"));
    QLFont::Header header;
    EXPECT_FALSE(QLFont::LoadHeaderFromFile("absent.fnt", header));
}

TEST_F(QLFontTest, LoadMergesIntoTheTableAndKeepsTheLastOfAPair) {
    FontWriter first = Small();
    FontWriter second = Small();
    // Character 'c' is new, 'a' replaces the glyph of the first file, and its second record
    // replaces the first one: x 2 and width 5 are left. 'b' and 0x20AC are absent here and must
    // survive from the first file.
    second.mGlyphs = {{u'c', 0, 2, 0, 0}, {u'a', 1, 4, 0, 0}, {u'a', 2, 5, 0, 0}};
    QLFont font;
    ASSERT_TRUE(LoadBytes(Build(first), font, "first.fnt"));
    ASSERT_TRUE(LoadBytes(Build(second), font, "second.fnt"));
    // The list comes out in character order, not in load order: 'c' arrived with the second file
    // but stands before 0x20AC from the first.
    EXPECT_EQ(font.GetCharacterList(), std::wstring(L"abc\x20AC"));
    EXPECT_EQ(font.GetCharacterInfo(L'a')->mulX, 2u);
    EXPECT_EQ(font.GetCharacterInfo(L'a')->mulWidth, 5u);
}

// The header held three records for two glyphs; saving wrote that count
// and two records, so the file could not be read back.
TEST_F(QLFontTest, SavingWritesTheRealGlyphCount) {
    FontWriter writer = Small();
    // A fourth record for a character already present. The table keeps one glyph per character and
    // the later record wins, so 'b' ends up 1 wide instead of 3.
    writer.mGlyphs.push_back({u'b', 0, 1, 0, 0});
    QLFont font;
    ASSERT_TRUE(LoadBytes(Build(writer), font));
    // The loaded header still shows the count of the file, 4, while the table holds three glyphs;
    // the save has to count the table and not copy this field.
    EXPECT_EQ(font.GetHeader().mulNumberOfCharacters, 4u);
    ASSERT_TRUE(font.SaveToFile("saved.fnt"));
    QLFont::Header header;
    ASSERT_TRUE(QLFont::LoadHeaderFromFile("saved.fnt", header));
    EXPECT_EQ(header.mulNumberOfCharacters, 3u);
    QLFont again;
    ASSERT_TRUE(again.LoadFromFile("saved.fnt"));
    EXPECT_EQ(again.GetCharacterInfo(L'b')->mulWidth, 1u);
}

// 32 name bytes without a zero were read as a string running into the
// next header fields.
TEST_F(QLFontTest, NameEndsInAZeroWhateverTheFileHolds) {
    FontWriter writer = Small();
    writer.mName = std::string(31, 'N');
    Bytes bytes = Build(writer);
    // The name starts after the 6-byte magic and the 4-byte version, at offset 10, and is 32 bytes
    // long, so its last byte is at offset 41. The 31 letters before it leave no earlier zero.
    bytes[6 + 4 + 31] = 'Z';  // the last name byte
    QLFont font;
    ASSERT_TRUE(LoadBytes(bytes, font));
    EXPECT_EQ(font.GetName(), std::string(31, 'N'));
    // The last byte is overwritten with a zero on load, so the 'Z' is lost and the name is at most
    // 31 characters.
    EXPECT_EQ(font.GetHeader().mszName[31], '\0');
    EXPECT_EQ(font.GetAttributs().GetName(), std::string(31, 'N'));
}

TEST_F(QLFontTest, Setters) {
    QLFont font;
    ASSERT_TRUE(LoadBytes(Build(Small()), font));
    // The 32-byte name field must also hold the closing zero: 31 characters fit, 32 are refused,
    // and the refusal keeps the earlier name.
    EXPECT_TRUE(font.SetName(std::string(31, 'x')));
    EXPECT_FALSE(font.SetName(std::string(32, 'y')));
    EXPECT_EQ(font.GetName(), std::string(31, 'x'));

    QLPictureSixteen wider;
    wider.Clone(font.GetPicture(QLFont::GlyphPicture));
    // One column more than the alpha strip. The two strips have to agree in size, so the font
    // refuses the picture and keeps its 9-pixel one.
    ASSERT_TRUE(wider.OperatorSetSize(10, 4, QLPictureReSizeHint::Fast));
    EXPECT_FALSE(font.SetPicture(QLFont::GlyphPicture, wider));
    EXPECT_EQ(font.GetPicture(QLFont::GlyphPicture).GetWidth(), 9);
    QLPictureSixteen same;
    // The alpha strip's pixels serve as a glyph picture here: what matters to SetPicture() is that
    // the size matches, not what the picture shows.
    same.Clone(font.GetPicture(QLFont::AlphaPicture));
    EXPECT_TRUE(font.SetPicture(QLFont::GlyphPicture, same));

    EXPECT_TRUE(font.SetPreSpacing(L'b', -3));
    EXPECT_TRUE(font.SetPostSpacing(L'b', 4));
    // Pre-spacing, glyph width and post-spacing are added: -3 + 3 + 4 = 4. Neither setter touches
    // the width of 3 itself.
    EXPECT_EQ(font.GetCharacterWidth(L'b'), -3 + 3 + 4);
    EXPECT_FALSE(font.SetPreSpacing(L'z', 1));
    EXPECT_FALSE(font.SetPostSpacing(L'z', 1));
    EXPECT_TRUE(font.Check());
}

TEST_F(QLFontTest, CopyOwnsItsStrips) {
    QLFont font;
    ASSERT_TRUE(LoadBytes(Build(Small()), font));
    QLFont copy(font);
    EXPECT_EQ(copy.GetCharacterList(), font.GetCharacterList());
    // Different addresses with equal contents prove a deep copy. With a shared buffer, a change to
    // one font's strip would show in the other.
    EXPECT_NE(copy.GetPicture(QLFont::GlyphPicture).GetDataPointer(),
              font.GetPicture(QLFont::GlyphPicture).GetDataPointer());
    EXPECT_EQ(0, std::memcmp(copy.GetPicture(QLFont::GlyphPicture).GetDataPointer(),
                             font.GetPicture(QLFont::GlyphPicture).GetDataPointer(), 72));
}

// Reported once per character and font name, however many fonts share it.
TEST_F(QLFontTest, MissingCharactersAreReportedOncePerName) {
    FontWriter writer = Small();
    // What has been reported is remembered per font name and outlives a single font, so this test
    // takes a name of its own; a name used elsewhere might already have had its report.
    writer.mName = "Reported once";
    QLFont one, two;
    ASSERT_TRUE(LoadBytes(Build(writer), one));
    ASSERT_TRUE(LoadBytes(Build(writer), two));
    LogCapture log;
    // 'q' is asked for three times, through three getters and two fonts, and gives one report; 'r'
    // is a new character and gets its own. A missing character yields a null pointer or a width of
    // 0.
    EXPECT_EQ(one.GetCharacterInfo(L'q'), nullptr);
    EXPECT_EQ(one.GetCharacterWidth(L'q'), 0);
    EXPECT_EQ(two.GetCharacterRawWidth(L'q'), 0u);
    EXPECT_EQ(two.GetCharacterRawWidth(L'r'), 0u);
    EXPECT_EQ(log.Count("Warning ! Character 0x71 is missing in the font 'Reported once'"), 1u);
    EXPECT_EQ(log.Count("Warning ! Character 0x72 is missing in the font 'Reported once'"), 1u);
}

TEST_F(QLFontTest, HeaderAlone) {
    Put("font.fnt", Build(Small()));
    QLFont::Header header;
    ASSERT_TRUE(QLFont::LoadHeaderFromFile("font.fnt", header));
    EXPECT_EQ(header.mulBaseline, 3u);

    QLFile file("header.fnt", QLFile::kWrite);
    ASSERT_TRUE(QLFont::SaveHeader(file, header));
    // The file is closed before it is read back, so that buffered bytes are on disk for the
    // comparison.
    file.Close();
    const Bytes written = Get("header.fnt");
    const Bytes whole = Build(Small());
    // SaveHeader() writes the magic as well as the header: 6 + 64 = 70 bytes, the same as the
    // start of a complete font file.
    EXPECT_EQ(written, Bytes(whole.begin(), whole.begin() + 70));
}

// Damaged files are refused with one report naming the file, the record
// and the offset, and the font keeps no strip of a half-read file.
TEST_F(QLFontTest, DamagedFilesAreRefusedWithAReason) {
    // Magic and header, then three glyph records; the strips follow.
    constexpr size_t kGlyphStrip = 6 + 64 + 3 * 18;
    Bytes alpha;
    ASSERT_TRUE(Small().mAlphaStrip.Build(PictureSixteenWriter::kBzip2, alpha));
    // The alpha strip ends the file, so its start is the file size less its own length. The kind
    // passed to the strip's Build() must be the one the font's Build() uses by default, or the
    // lengths would not match.
    const size_t alphaStrip = Build(Small()).size() - alpha.size();
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        // The start of the expected line or all of it; where the rest depends on sizes, the text
        // stops before them.
        std::string report;
    };
    // 0x10000000 records of 18 bytes are 4831838208 bytes, more than 32 bits hold, so the size
    // must be computed wider. One record too many swallows the first 18 bytes of the glyph strip,
    // and the strip header is then read from offset 142 to 154. A file cut to 30 bytes has its
    // magic and version read, 10 bytes, which leaves 20 of the 60 still wanted. The magic is
    // judged once read, at offset 6, and the version likewise at 10.
    const Case cases[] = {
        {"huge glyph count", [](Bytes& b) { PutU32(b, 6 + 56, 0x10000000); },
         "broken.fnt, glyph records, offset 70: 268435456 glyph records need 4831838208 bytes, "},
        {"one record more than written", [](Bytes& b) { PutU32(b, 6 + 56, 4); },
         "broken.fnt, glyph strip header, offset " + std::to_string(kGlyphStrip + 18 + 12) + ": "},
        {"cut in the alpha strip", [](Bytes& b) { b.resize(b.size() - 3); },
         "broken.fnt, alpha strip header, offset " + std::to_string(alphaStrip + 12) + ": the "},
        {"cut in the glyph strip", [](Bytes& b) { b.resize(kGlyphStrip + 5); },
         "broken.fnt, glyph strip header, offset 124: the 12-byte header runs past the end of the data (5 bytes left)"},
        {"cut in the header", [](Bytes& b) { b.resize(30); },
         "broken.fnt, header, offset 10: a 64-byte header: 60 bytes wanted, 20 left"},
        {"wrong magic", [](Bytes& b) { b[0] = 'X'; },
         "broken.fnt, header, offset 6: Wrong file type : not a valid QLFont file"},
        {"newer version", [](Bytes& b) { PutU32(b, 6, 0x201); },
         "broken.fnt, header, offset 10: Wrong font version : current font version is '200', version attempted "
         "to read is '201'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = Build(Small());
        c.damage(bytes);
        LogCapture log;
        QLFont font;
        EXPECT_FALSE(LoadBytes(bytes, font, "broken.fnt"));
        // Exactly one line, so a failure deep in the strip reader is not reported again by its
        // callers. It is an ASSERT because the next check indexes the first line.
        ASSERT_EQ(log.Size(), 1u);
        EXPECT_EQ(log.Count(c.report), 1u) << log.Lines()[0];
        // This matters most for the cut in the alpha strip, where the glyph strip before it is
        // undamaged and still must not stay behind in the font.
        EXPECT_EQ(font.GetPicture(QLFont::GlyphPicture).GetSize(), 0u);
        EXPECT_EQ(font.GetPicture(QLFont::AlphaPicture).GetSize(), 0u);
    }
}

// Colour-key preparation walks both strips with the glyph strip's size.
TEST_F(QLFontTest, StripsOfDifferentSizesAreRefused) {
    FontWriter writer = Small();
    writer.mAlphaStrip = PictureSixteenWriter(8, 4);
    Bytes glyphs, alpha, bytes = Build(Small());
    ASSERT_TRUE(writer.mGlyphStrip.Build(PictureSixteenWriter::kRaw, glyphs));
    ASSERT_TRUE(writer.mAlphaStrip.Build(PictureSixteenWriter::kRaw, alpha));
    // Cuts the good file after its glyph records, at byte 124, and appends two strips that are
    // valid by themselves. Only their sizes disagree, so no other check can cause the refusal.
    bytes.resize(6 + 64 + 3 * 18);
    bytes.insert(bytes.end(), glyphs.begin(), glyphs.end());
    bytes.insert(bytes.end(), alpha.begin(), alpha.end());
    LogCapture log;
    QLFont font;
    EXPECT_FALSE(LoadBytes(bytes, font));
    EXPECT_EQ(log.Count("the glyph strip is 9 x 4 pixels but the alpha strip 8 x 4"), 1u);
}

// Every truncation and every single-bit flip of a real font: refused or
// loaded, never a crash or a read out of bounds (the sanitizers watch).
TEST_F(QLFontTest, TruncatedAndBitFlippedFilesNeverCrash) {
    FontWriter writer = Small();
    const Bytes good = Build(writer, PictureSixteenWriter::kZlib);
    LogCapture quiet;  // thousands of refusals
    int refused = 0;
    // Runs from an empty file to one that lacks just its last byte. None of them may load, so the
    // number refused must equal the number of sizes tried.
    for (size_t size = 0; size < good.size(); ++size) {
        QLFont font;
        refused += !LoadBytes(Bytes(good.begin(), good.begin() + static_cast<long>(size)), font);
    }
    EXPECT_EQ(refused, static_cast<int>(good.size()));

    int flipsRefused = 0;
    for (size_t at = 0; at < good.size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            // Starts again from the good bytes, so that exactly one bit differs and flips do not
            // add up.
            Bytes bytes = good;
            bytes[at] ^= static_cast<uint8_t>(1 << bit);
            QLFont font;
            if (!LoadBytes(bytes, font)) {
                ++flipsRefused;
                continue;
            }
            // What loads can be measured safely.
            for (wchar_t c : font.GetCharacterList()) font.GetCharacterWidth(c);
        }
    }
    // Every flip in the magic, the version's high bits, the counts and the
    // compressed bodies is caught.
    EXPECT_GT(flipsRefused, static_cast<int>(good.size()) * 2);
}

TEST_F(QLFontTest, StreamsMustBeOpenTheRightWay) {
    Put("font.fnt", Build(Small()));
    QLFont font;
    QLFile writing("out.fnt", QLFile::kWrite);
    EXPECT_FALSE(font.LoadFromStream(writing));
    writing.Close();
    QLFile reading("font.fnt", QLFile::kRead);
    ASSERT_TRUE(font.LoadFromStream(reading));
    // A file opened for reading is refused as a save target, and the comparison below checks that
    // its contents were left alone.
    EXPECT_FALSE(font.SaveToStream(reading));
    EXPECT_EQ(Get("font.fnt"), Build(Small()));
}

}  // namespace

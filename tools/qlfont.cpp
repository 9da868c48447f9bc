// qlfont: authors and inspects ".fnt" bitmap fonts.
//   qlfont make TTF PIXELS OUT [options]   rasterises a scalable font
//     --name NAME        font name (default: family, style and size)
//     --colour RRGGBB    glyph colour (default FFFFFF)
//     --outline RRGGBB   a one-pixel outline in this colour, for text over pictures
//     --styles N         style bits (1 bold, 2 italic; default from the face)
//     --spacing N        pixels added after every character (default 0)
//   qlfont dump FILE                       header and glyphs, read as the game does
// Glyphs: printable ASCII, Latin-1 and the usual typographic marks. FreeType
// serves this build-time tool only; the game reads the result.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FontWriter.h"
#include "engine/QLFile.h"
#include "ui/fonts/QLFont.h"
#include "platform/zarsdlfw.h"

namespace {

// Returning the exit code lets callers write `return Usage();`. A bad command line exits with 2,
// while failures in the work itself exit with 1.
int Usage() {
    std::fprintf(stderr,
                 "usage: qlfont make TTF PIXELS OUT [--name NAME] [--colour RRGGBB] [--outline RRGGBB]\n"
                 "                                  [--styles N] [--spacing N]\n"
                 "       qlfont dump FILE\n");
    return 2;
}

struct Colour {
    uint8_t r = 255, g = 255, b = 255;
};

// Writes `colour` only once the whole text has passed, so rejected text leaves the caller's value
// as it was. "FF8000" gives 255, 128, 0: each shift brings one byte to the bottom and the cast
// drops what lies above it.
bool ParseColour(const char* text, Colour& colour) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 16);
    // The length test turns down short forms such as "FFF", which strtoul would accept as 000FFF.
    if (end == text || *end != '\0' || std::string(text).size() != 6) return false;
    colour.r = static_cast<uint8_t>(value >> 16);
    colour.g = static_cast<uint8_t>(value >> 8);
    colour.b = static_cast<uint8_t>(value);
    return true;
}

// `value` is overwritten even when the result is false, so callers must give up on failure rather
// than go on with their default.
bool ParseInt(const char* text, long low, long high, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    // `end != text` rejects text with no digits, and the test for the terminator rejects trailing
    // characters such as "12px". A number too big for long is clamped by strtol and then fails the
    // range test.
    return end != text && *end == '\0' && value >= low && value <= high;
}

// The gap from 0x7F to 0x9F holds control codes, which have no glyphs. Every code here must fit in
// 16 bits, because Make narrows it to uint16_t when it stores the glyph; the largest is 0x20AC.
std::vector<char32_t> CharacterSet() {
    std::vector<char32_t> set;
    for (char32_t c = 0x20; c <= 0x7E; ++c) set.push_back(c);
    for (char32_t c = 0xA0; c <= 0xFF; ++c) set.push_back(c);
    for (char32_t c : {0x152, 0x153, 0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2026, 0x20AC}) set.push_back(c);
    return set;
}

// One rasterised glyph: coverage rows of the cell, and where it sits.
struct Cell {
    char32_t code = 0;
    int width = 0;    // columns in the strip
    int left = 0;     // pre-spacing
    int advance = 0;  // pen advance in whole pixels
    // Stored row by row: the pixel at (column, y) is element y * width + column.
    std::vector<uint8_t> coverage;  // width x strip height
};

// Works in two passes, because FontWriter needs the strip's size when it is constructed. The first
// pass rasterises each character into a Cell and adds up the widths; the second paints the cells
// side by side. Needs argc of at least 5, which main checks.
int Make(int argc, char** argv) {
    const char* ttf = argv[2];
    long pixels = 0;
    if (!ParseInt(argv[3], 4, 200, pixels)) {
        std::fprintf(stderr, "qlfont: PIXELS must be 4 to 200\n");
        return 2;
    }
    const char* out = argv[4];
    std::string name;
    Colour colour, outlineColour;
    bool outline = false;
    // -1 means "not given". The option accepts only 0 and up, so it cannot collide with a real
    // value.
    long styles = -1, spacing = 0;
    // Options come in pairs of word and value. A value that does not parse falls through the chain
    // to the last branch, so it ends in the usage text just like an unknown option.
    for (int i = 5; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return Usage();
        const char* value = argv[i + 1];
        if (option == "--name") name = value;
        else if (option == "--colour" && ParseColour(value, colour)) continue;
        else if (option == "--outline" && ParseColour(value, outlineColour)) outline = true;
        else if (option == "--styles" && ParseInt(value, 0, 0xFFFF, styles)) continue;
        else if (option == "--spacing" && ParseInt(value, -100, 100, spacing)) continue;
        else return Usage();
    }

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "qlfont: FreeType cannot start\n");
        return 1;
    }
    // The size is set only if the face opened, so `face` is still null when opening failed and the
    // cleanup must test it. A width of 0 tells FreeType to use the same size as the height.
    if (FT_New_Face(library, ttf, 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0) {
        std::fprintf(stderr, "qlfont: %s: not a scalable font FreeType can read\n", ttf);
        if (face != nullptr) FT_Done_Face(face);
        FT_Done_FreeType(library);
        return 1;
    }

    const int pad = outline ? 1 : 0;
    // Face metrics are in 64ths of a pixel. Rounding away from the baseline on both sides keeps
    // partly covered rows: 950 gives 15 rows above and -250 gives -4, so the strip is 19 rows
    // high, or 21 with an outline.
    const int ascender = static_cast<int>(std::ceil(face->size->metrics.ascender / 64.0));
    const int descender = static_cast<int>(std::floor(face->size->metrics.descender / 64.0));
    const int baseline = ascender + pad;
    const int height = ascender - descender + 2 * pad;

    std::vector<Cell> cells;
    long stripWidth = 0;
    for (char32_t code : CharacterSet()) {
        // Without this test, FreeType would render its missing-glyph shape for each character the
        // face lacks.
        if (code != U' ' && FT_Get_Char_Index(face, code) == 0) continue;
        if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) continue;
        // The slot belongs to the face and is overwritten by the next load, so the coverage has to
        // be copied into the cell within this pass.
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        Cell cell;
        cell.code = code;
        cell.advance = static_cast<int>(std::lround(slot->advance.x / 64.0));
        if (bitmap.width == 0 || bitmap.rows == 0) {
            // An empty glyph still needs a column so drawing moves the pen.
            cell.width = std::max(1, cell.advance);
            cell.coverage.assign(static_cast<size_t>(cell.width) * height, 0);
        } else {
            cell.width = static_cast<int>(bitmap.width) + 2 * pad;
            // The cell grew by `pad` on each side, so it starts that much further left and the ink
            // keeps its place.
            cell.left = slot->bitmap_left - pad;
            cell.coverage.assign(static_cast<size_t>(cell.width) * height, 0);
            for (unsigned row = 0; row < bitmap.rows; ++row) {
                // bitmap_top counts rows upwards from the baseline to the bitmap's top: with
                // baseline 15 and top 10, row 0 lands on strip row 5. Rows that reach outside the
                // strip are cut off.
                const int y = baseline - slot->bitmap_top + static_cast<int>(row);
                if (y < 0 || y >= height) continue;
                // The pitch is the signed byte distance between rows and may differ from the
                // width. The cast keeps the product signed, where unsigned arithmetic would wrap.
                const unsigned char* source = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
                for (unsigned column = 0; column < bitmap.width; ++column)
                    cell.coverage[static_cast<size_t>(y) * cell.width + column + pad] = source[column];
            }
        }
        stripWidth += cell.width;
        cells.push_back(std::move(cell));
    }
    // The default name and styles are read from the face, so both must be settled before
    // FT_Done_Face.
    if (name.empty())
        name = std::string(face->family_name ? face->family_name : "Font") + " " +
               (face->style_name ? face->style_name : "") + " " + std::to_string(pixels);
    if (styles < 0)
        styles = ((face->style_flags & FT_STYLE_FLAG_BOLD) ? FontWriter::kBold : 0) |
                 ((face->style_flags & FT_STYLE_FLAG_ITALIC) ? FontWriter::kItalic : 0);
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // Must come before the casts to uint16_t below, which would silently wrap a wider strip. A
    // width of 0 means that no character could be loaded.
    if (stripWidth == 0 || stripWidth > 65535) {
        std::fprintf(stderr, "qlfont: %s: the glyphs take %ld columns, the strip holds 1 to 65535\n", ttf, stripWidth);
        return 1;
    }

    FontWriter font(static_cast<uint16_t>(stripWidth), static_cast<uint16_t>(height));
    font.mName = name.substr(0, 31);
    font.mStyles = static_cast<uint32_t>(styles);
    // This is the requested pixel size, not the number of rows in the strip, which follows from
    // the face's metrics.
    font.mHeight = static_cast<uint32_t>(pixels);
    font.mBaseline = static_cast<uint32_t>(baseline);
    font.mSpacing = static_cast<int32_t>(spacing);
    // First strip column of the current cell, the sum of the widths before it; cells touch without
    // a gap.
    uint32_t x = 0;
    for (const Cell& cell : cells) {
        for (int y = 0; y < height; ++y) {
            for (int column = 0; column < cell.width; ++column) {
                const uint8_t ink = cell.coverage[static_cast<size_t>(y) * cell.width + column];
                // The strongest coverage among the pixel and its eight neighbours, which spreads
                // the glyph by one pixel. The padding gives that ring its room, and the bounds
                // test stops a lookup from running into the next row.
                uint8_t edge = 0;
                if (outline) {
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int yy = y + dy, xx = column + dx;
                            if (yy >= 0 && yy < height && xx >= 0 && xx < cell.width)
                                edge = std::max(edge, cell.coverage[static_cast<size_t>(yy) * cell.width + xx]);
                        }
                }
                const uint8_t alpha = std::max(ink, edge);
                // The colour runs from the outline's to the glyph's as the
                // glyph's own coverage grows.
                const Colour& from = outline ? outlineColour : colour;
                // Ink 0 gives `a` and 255 gives `b`; between black and white, ink 128 gives 128.
                // Without an outline both ends are the same colour, so only the opacity varies.
                auto mix = [&](uint8_t a, uint8_t b) {
                    return static_cast<uint8_t>((a * (255 - ink) + b * ink) / 255);
                };
                const uint16_t pixel = PictureSixteenWriter::Rgb565(mix(from.r, colour.r), mix(from.g, colour.g),
                                                                    mix(from.b, colour.b));
                font.mGlyphStrip.Set(static_cast<uint16_t>(x + column), static_cast<uint16_t>(y), pixel);
                font.mAlphaStrip.Set(static_cast<uint16_t>(x + column), static_cast<uint16_t>(y),
                                     FontWriter::Opacity(alpha));
            }
        }
        // Pre-spacing, width and post-spacing add up to the advance. With advance 10, left 1 and
        // width 7 the post-spacing is 2; an outline makes them 0, 9 and 1, still 10. It is
        // negative when the ink overhangs the advance.
        font.mGlyphs.push_back({static_cast<uint16_t>(cell.code), x, static_cast<uint32_t>(cell.width), cell.left,
                                cell.advance - cell.left - cell.width});
        x += static_cast<uint32_t>(cell.width);
    }
    std::string error;
    if (!font.WriteTo(out, PictureSixteenWriter::kBzip2, &error)) {
        std::fprintf(stderr, "qlfont: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int Dump(const char* path) {
    // A file named on the command line is no game data path: let the file
    // layer take it as it is.
    const std::filesystem::path absolute = std::filesystem::absolute(path);
    zarsdlfw_pref_path = absolute.parent_path().string() + "/";
    QLFile::AddAlternatePath("");
    QLFont font;
    if (!font.LoadFromFile(absolute.string())) {
        std::fprintf(stderr, "qlfont: %s: not a readable font\n", path);
        return 1;
    }
    const QLFont::Header& header = font.GetHeader();
    std::printf("name       \"%s\"\n", font.GetName().c_str());
    std::printf("version    0x%x\n", header.mulVersion);
    std::printf("styles     0x%x\n", header.mulStyles);
    std::printf("height     %u (strip %u x %u)\n", header.mulHeight,
                font.GetPicture(QLFont::GlyphPicture).GetWidth(), font.GetHeight());
    std::printf("baseline   %u\n", header.mulBaseline);
    std::printf("spacing    %d\n", header.mlCharacterSpacing);
    std::printf("reserved   0x%x 0x%x\n", header.mulReserved36, header.mulReserved48);
    std::printf("glyphs     %u\n", header.mulNumberOfCharacters);
    std::printf("code    char      x  width    pre   post\n");
    for (const auto& [code, info] : font.GetCharacterMap()) {
        const unsigned c = static_cast<unsigned>(code);
        char shown[8] = "";
        // Other characters, the space included, leave this column blank and are known by their
        // code. The quoted character and its terminator take 4 of the 8 bytes.
        if (c >= 0x21 && c <= 0x7E) std::snprintf(shown, sizeof shown, "'%c'", static_cast<char>(c));
        std::printf("0x%04x  %-4s %6u %6u %6d %6d\n", c, shown, info.mulX, info.mulWidth, info.mlPreSpacing,
                    info.mlPostSpacing);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    // Make reads argv[2] to argv[4] unchecked, hence the minimum of 5; it parses whatever follows
    // itself.
    if (command == "make" && argc >= 5) return Make(argc, argv);
    if (command == "dump" && argc == 3) return Dump(argv[2]);
    return Usage();
}

// Authors ".fnt" bitmap font files: the magic "QLFONT", a 64-byte header
// (60 bytes before version 0x200: no character spacing), one 18-byte record
// per glyph (u16 code, u32 x, u32 width, s32 pre-spacing, s32
// post-spacing), then the glyph strip and the alpha strip as 16-bit
// picture streams of the same size. Little-endian throughout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "PictureSixteenWriter.h"

class FontWriter {
public:
    static constexpr uint32_t kCurrentVersion = 0x200;
    static constexpr uint32_t kBold = 0x1;
    static constexpr uint32_t kItalic = 0x2;
    static constexpr uint16_t kOpaque = 0xFFFF;  // alpha strip value of a solid pixel

    struct Glyph {
        uint16_t code = 0;
        uint32_t x = 0;
        uint32_t width = 0;
        int32_t preSpacing = 0;
        int32_t postSpacing = 0;
    };

    FontWriter(uint16_t stripWidth, uint16_t stripHeight);

    // A test font: one glyph per character, each `glyphWidth` columns of
    // solid `colour` over the whole strip height, side by side from column
    // 0; a space is as wide but wholly transparent.
    static FontWriter MakeBlockFont(const std::u16string& characters, uint16_t height, uint32_t glyphWidth,
                                    uint16_t colour);
    // Alpha strip value for a coverage of 0 (transparent) to 255 (solid).
    static uint16_t Opacity(uint8_t coverage);

    // The whole file with both strips in the given body kind. The header's
    // glyph count is the number of records unless `mCountOverride` is set.
    bool Build(Bytes& out, uint32_t kind = PictureSixteenWriter::kBzip2, std::string* error = nullptr) const;
    bool WriteTo(const std::string& path, uint32_t kind = PictureSixteenWriter::kBzip2,
                 std::string* error = nullptr) const;

    uint32_t mVersion = kCurrentVersion;
    std::string mName;  // at most 31 bytes are kept, zero-padded to 32
    uint32_t mReserved36 = 0;
    uint32_t mStyles = 0;
    uint32_t mHeight = 0;  // nominal height
    uint32_t mReserved48 = 0;
    uint32_t mBaseline = 0;
    int32_t mSpacing = 0;
    bool mHasCountOverride = false;
    uint32_t mCountOverride = 0;
    std::vector<Glyph> mGlyphs;  // written in this order
    PictureSixteenWriter mGlyphStrip;
    PictureSixteenWriter mAlphaStrip;
};

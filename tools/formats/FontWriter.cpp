/*
 * Assembles a QLFONT file from a glyph table and two strips of equal size, one for the glyphs'
 * colours and one for their opacity. MakeBlockFont fills a writer with solid rectangles set side
 * by side. Build encodes both strips before it lays out header, glyph records and strips, and
 * WriteTo saves the result.
 */
#include "FontWriter.h"

#include <utility>

#include "LittleEndianWriter.h"

FontWriter::FontWriter(uint16_t stripWidth, uint16_t stripHeight)
    : mGlyphStrip(stripWidth, stripHeight), mAlphaStrip(stripWidth, stripHeight) {}

FontWriter FontWriter::MakeBlockFont(const std::u16string& characters, uint16_t height, uint32_t glyphWidth,
                                     uint16_t colour) {
    const uint32_t stripWidth = static_cast<uint32_t>(characters.size()) * glyphWidth;
    // An empty string still gets a strip one pixel wide.
    FontWriter font(static_cast<uint16_t>(stripWidth == 0 ? 1 : stripWidth), height);
    font.mName = "Blocks";
    font.mHeight = height;
    // The baseline lies three rows above the bottom, so height 10 gives 7, and heights up to 3
    // give 0.
    font.mBaseline = height > 3 ? height - 3u : 0u;
    uint32_t x = 0;
    for (char16_t c : characters) {
        font.mGlyphs.push_back({static_cast<uint16_t>(c), x, glyphWidth, 0, 0});
        for (uint16_t row = 0; row < height; ++row) {
            for (uint32_t column = x; column < x + glyphWidth; ++column) {
                font.mGlyphStrip.Set(static_cast<uint16_t>(column), row, colour);
                // A space is painted like any other glyph but stays transparent through its zero
                // opacity.
                font.mAlphaStrip.Set(static_cast<uint16_t>(column), row, c == u' ' ? 0 : kOpaque);
            }
        }
        x += glyphWidth;
    }
    return font;
}

uint16_t FontWriter::Opacity(uint8_t coverage) { return PictureSixteenWriter::Rgb565(coverage, coverage, coverage); }

bool FontWriter::Build(Bytes& out, uint32_t kind, std::string* error) const {
    if (mGlyphStrip.Width() != mAlphaStrip.Width() || mGlyphStrip.Height() != mAlphaStrip.Height()) {
        if (error) *error = "the glyph and alpha strips differ in size";
        return false;
    }
    Bytes glyphStrip, alphaStrip;
    if (!mGlyphStrip.Build(kind, glyphStrip, error) || !mAlphaStrip.Build(kind, alphaStrip, error)) return false;

    LittleEndianWriter file;
    // Cutting the name to 31 characters leaves at least one byte of its field unused.
    file.Raw("QLFONT", 6).U32(mVersion).FixedText(mName.substr(0, 31), 32);
    file.U32(mReserved36).U32(mStyles).U32(mHeight).U32(mReserved48).U32(mBaseline);
    file.U32(mHasCountOverride ? mCountOverride : static_cast<uint32_t>(mGlyphs.size()));
    // Files below this version have no spacing field, so their glyph records start four bytes
    // earlier.
    if (mVersion >= kCurrentVersion) file.I32(mSpacing);
    for (const Glyph& glyph : mGlyphs)
        file.U16(glyph.code).U32(glyph.x).U32(glyph.width).I32(glyph.preSpacing).I32(glyph.postSpacing);
    file.Raw(glyphStrip).Raw(alphaStrip);
    out = std::move(file.bytes());
    return true;
}

bool FontWriter::WriteTo(const std::string& path, uint32_t kind, std::string* error) const {
    Bytes bytes;
    return Build(bytes, kind, error) && WriteFileBytes(path, bytes, error);
}

#include "FontWriter.h"

FontWriter::FontWriter(uint16_t stripWidth, uint16_t stripHeight)
    : mGlyphStrip(stripWidth, stripHeight), mAlphaStrip(stripWidth, stripHeight) {}

FontWriter FontWriter::MakeBlockFont(const std::u16string& characters, uint16_t height, uint32_t glyphWidth,
                                     uint16_t colour) {
    const uint32_t stripWidth = static_cast<uint32_t>(characters.size()) * glyphWidth;
    FontWriter font(static_cast<uint16_t>(stripWidth == 0 ? 1 : stripWidth), height);
    font.mName = "Blocks";
    font.mHeight = height;
    font.mBaseline = height > 3 ? height - 3u : 0u;
    uint32_t x = 0;
    for (char16_t c : characters) {
        font.mGlyphs.push_back({static_cast<uint16_t>(c), x, glyphWidth, 0, 0});
        for (uint16_t row = 0; row < height; ++row) {
            for (uint32_t column = x; column < x + glyphWidth; ++column) {
                font.mGlyphStrip.Set(static_cast<uint16_t>(column), row, colour);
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

    out.clear();
    AppendText(out, "QLFONT");
    AppendU32(out, mVersion);
    AppendFixedText(out, mName.substr(0, 31), 32);
    AppendU32(out, mReserved36);
    AppendU32(out, mStyles);
    AppendU32(out, mHeight);
    AppendU32(out, mReserved48);
    AppendU32(out, mBaseline);
    AppendU32(out, mHasCountOverride ? mCountOverride : static_cast<uint32_t>(mGlyphs.size()));
    if (mVersion >= kCurrentVersion) AppendU32(out, static_cast<uint32_t>(mSpacing));
    for (const Glyph& glyph : mGlyphs) {
        AppendU16(out, glyph.code);
        AppendU32(out, glyph.x);
        AppendU32(out, glyph.width);
        AppendU32(out, static_cast<uint32_t>(glyph.preSpacing));
        AppendU32(out, static_cast<uint32_t>(glyph.postSpacing));
    }
    out.insert(out.end(), glyphStrip.begin(), glyphStrip.end());
    out.insert(out.end(), alphaStrip.begin(), alphaStrip.end());
    return true;
}

bool FontWriter::WriteTo(const std::string& path, uint32_t kind, std::string* error) const {
    Bytes bytes;
    return Build(bytes, kind, error) && WriteFileBytes(path, bytes, error);
}

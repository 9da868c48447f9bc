/*
 * Measures and draws a line of text with a TrueType font through stb_truetype. Load must return
 * true before Width or Draw is called, since both read the font it parsed. They move the pen by
 * the same advances and kerning, so a measured width matches where drawing ends. Draw leaves the
 * pixels to the caller's plot function.
 */
#include "TrueTypeText.h"

#include <cmath>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include "FileBytes.h"

// The parsed info points into data, so the bytes must stay unchanged for as long as info is used.
struct TrueTypeText::Face {
    Bytes data;
    stbtt_fontinfo info{};
};

TrueTypeText::TrueTypeText() : mFace(std::make_unique<Face>()) {}
// Defaulted here rather than in the class, because destroying the Face needs its complete type.
TrueTypeText::~TrueTypeText() = default;
TrueTypeText::TrueTypeText(TrueTypeText&&) noexcept = default;
TrueTypeText& TrueTypeText::operator=(TrueTypeText&&) noexcept = default;

bool TrueTypeText::Load(const std::string& path, std::string* error) {
    std::string readError;
    if (!ReadFileBytes(path, mFace->data, &readError) || mFace->data.empty()) {
        if (error) *error = readError.empty() ? path + ": empty font file" : readError;
        return false;
    }
    if (!stbtt_InitFont(&mFace->info, mFace->data.data(), stbtt_GetFontOffsetForIndex(mFace->data.data(), 0))) {
        if (error) *error = path + ": not a TrueType font";
        return false;
    }
    return true;
}

float TrueTypeText::Width(const std::string& text, float size) const {
    const stbtt_fontinfo* info = &mFace->info;
    const float scale = stbtt_ScaleForPixelHeight(info, size);
    float x = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(info, static_cast<unsigned char>(text[i]), &advance, &bearing);
        x += advance * scale;
        if (i + 1 < text.size())
            x += scale * stbtt_GetCodepointKernAdvance(info, static_cast<unsigned char>(text[i]),
                                                      static_cast<unsigned char>(text[i + 1]));
    }
    return x;
}

void TrueTypeText::Draw(const std::string& text, float size, float left, int baseline, const Plot& plot) const {
    const stbtt_fontinfo* info = &mFace->info;
    const float scale = stbtt_ScaleForPixelHeight(info, size);
    float x = left;
    for (size_t i = 0; i < text.size(); ++i) {
        const int cp = static_cast<unsigned char>(text[i]);
        int advance = 0, bearing = 0, w = 0, h = 0, xoff = 0, yoff = 0;
        stbtt_GetCodepointHMetrics(info, cp, &advance, &bearing);
        // The glyph is rendered at the pen's fraction of a pixel.
        const float shift = x - std::floor(x);
        // The offsets lead from the pen on the baseline to the bitmap's top left corner. A glyph
        // without a shape, such as a space, may give a null bitmap; nothing is plotted, but the
        // pen still advances. The plot function gets every bitmap pixel, zero coverage included,
        // and no clipping happens here.
        unsigned char* bitmap = stbtt_GetCodepointBitmapSubpixel(info, scale, scale, shift, 0, cp, &w, &h, &xoff, &yoff);
        for (int by = 0; bitmap != nullptr && by < h; ++by)
            for (int bx = 0; bx < w; ++bx)
                plot(static_cast<int>(std::floor(x)) + xoff + bx, baseline + yoff + by, bitmap[by * w + bx]);
        stbtt_FreeBitmap(bitmap, nullptr);
        x += advance * scale;
        if (i + 1 < text.size())
            x += scale * stbtt_GetCodepointKernAdvance(info, cp, static_cast<unsigned char>(text[i + 1]));
    }
}

/*
 * Copies a font's glyph and alpha strips to draw-manager surfaces and draws text from them, glyph
 * by glyph. The constructor attaches the surfaces first and then settles which blit mpBlit points
 * to; the single-character Render goes through that pointer. Boxed text takes a longer path:
 * SplitIntoWords cuts it up, BuildTextLine picks the last word of a line, and Render_b places the
 * words and hands them to Render. Holds_b runs the same splitting and line building without
 * drawing, so a change to the wrapping rules reaches the measuring and the drawing together.
 */
#include "ui/fonts/QLFontRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/QLColor.h"
#include "engine/QLDrawManager.h"
#include "engine/QLDrawViewport.h"
#include "engine/QLError.h"
#include "ui/fonts/QLFont.h"
#include "geometry/QLGeoVector2D.h"
#include "ui/fonts/QLTextSpliter.h"

namespace {

const char* const kSource = "ui/fonts/QLFontRenderer";

constexpr uint32_t kFetchPixels = QLDrawManager::kLockRead;
constexpr uint32_t kMarkChanged = QLDrawManager::kLockWrite;

// An exact match: a separator that holds anything besides one line feed counts as an ordinary gap
// between words.
bool IsLineFeed(const std::wstring& separator) { return separator == L"\n"; }

// Widths of lines wider than the box would come out as huge unsigned
// offsets and gaps; they are held at 0 instead.
uint32_t Room(uint32_t boxWidth, uint32_t lineWidth) { return boxWidth > lineWidth ? boxWidth - lineWidth : 0; }

}  // namespace

QLFontRenderer::QLFontRenderer(const QLFont* font, unsigned flags)
    : mpFont(font),
      mpHardwareSupport(QLDrawManager::mpDrawManager),
      mulGlyphSurface(0),
      mulAlphaSurface(0),
      mpBlit(&QLFontRenderer::AlphaBlit) {
    // Has to come before PrepareForNoAlpha, which rewrites pixels of the surfaces created here.
    AttachToDisplay();
    if (flags & kNoAlpha) {
        PrepareForNoAlpha();
        mpBlit = &QLFontRenderer::NoAlphaBlit;
    }
}

QLFontRenderer::~QLFontRenderer() {
    // The class name is spelled out because a virtual call from a destructor would not reach an
    // override in a derived class anyway. After an earlier detach the pointer is null and there is
    // nothing to do.
    if (mpHardwareSupport != nullptr) QLFontRenderer::DetachFromDisplay();
}

bool QLFontRenderer::AttachToDisplay() {
    if (mpHardwareSupport == nullptr || mpFont == nullptr) return false;
    const QLPictureSixteen& glyphs = mpFont->GetPicture(QLFont::GlyphPicture);
    const QLPictureSixteen& alpha = mpFont->GetPicture(QLFont::AlphaPicture);
    mulGlyphSurface = mpHardwareSupport->CreateSurface(glyphs.GetWidth(), glyphs.GetHeight(), 16);
    mulAlphaSurface = mpHardwareSupport->CreateSurface(alpha.GetWidth(), alpha.GetHeight(), 16);
    // A surface that was created before the other one failed keeps its number in the member, which
    // is how DetachFromDisplay finds it later.
    if (mulGlyphSurface == 0 || mulAlphaSurface == 0) return false;
    // The strips are RGB565 already, so the copies leave the font's
    // pictures as they are.
    return const_cast<QLPictureSixteen&>(glyphs).SaveToSurface(mpHardwareSupport, mulGlyphSurface) &&
           const_cast<QLPictureSixteen&>(alpha).SaveToSurface(mpHardwareSupport, mulAlphaSurface);
}

bool QLFontRenderer::DetachFromDisplay() {
    if (mpHardwareSupport == nullptr) return true;
    QLDrawManager* manager = mpHardwareSupport;
    // Cleared before the surfaces go: from here on both blits refuse to draw, and a second detach
    // returns true at once.
    mpHardwareSupport = nullptr;
    if (mulGlyphSurface != 0 && !manager->DeleteSurface(mulGlyphSurface)) return false;
    mulGlyphSurface = 0;
    bool deleted = true;
    if (mulAlphaSurface != 0) deleted = manager->DeleteSurface(mulAlphaSurface);
    mulAlphaSurface = 0;
    return deleted;
}

// A surface number 0 means the screen to the draw manager: without its
// surfaces the renderer draws nothing rather than copying the screen.
bool QLFontRenderer::AlphaBlit(const QLGeoBoundingBox2D& source, unsigned surface,
                               const QLGeoBoundingBox2D& destination) {
    if (mpHardwareSupport == nullptr || mulGlyphSurface == 0 || mulAlphaSurface == 0) return false;
    // Copies, so that whatever the manager does through these pointers cannot reach the caller's
    // boxes.
    QLGeoBoundingBox2D from(source), to(destination);
    return mpHardwareSupport->BlitAlpha(mulGlyphSurface, &from, surface, &to, mulAlphaSurface, 1);
}

// Needs no alpha surface while drawing: PrepareForNoAlpha has already written the transparency
// into the glyph pixels as the colour key.
bool QLFontRenderer::NoAlphaBlit(const QLGeoBoundingBox2D& source, unsigned surface,
                                 const QLGeoBoundingBox2D& destination) {
    if (mpHardwareSupport == nullptr || mulGlyphSurface == 0) return false;
    QLGeoBoundingBox2D from(source), to(destination);
    return mpHardwareSupport->Blit(mulGlyphSurface, &from, surface, &to, 1) != 0;
}

uint16_t QLFontRenderer::MakeRGB15(uint8_t r, uint8_t g, uint8_t b) {
    return QLColor::Pack555(r, g, b);
}

uint16_t QLFontRenderer::MakeRGB16(uint8_t r, uint8_t g, uint8_t b) {
    return QLColor::Pack565(r, g, b);
}

void QLFontRenderer::PrepareForNoAlpha() {
    if (mpHardwareSupport == nullptr || mulGlyphSurface == 0 || mulAlphaSurface == 0) return;
    QLDrawViewport glyphs, alpha;
    // Asks for the present pixels as well as for writing, since just the transparent ones are
    // replaced and the others must survive the lock.
    if (!mpHardwareSupport->GetSurfaceViewport(mulGlyphSurface, glyphs, kFetchPixels | kMarkChanged)) {
        QLError(false, kSource, __LINE__, "Cannot lock the glyph surface %u", mulGlyphSurface);
        return;
    }
    if (!mpHardwareSupport->GetSurfaceViewport(mulAlphaSurface, alpha, kFetchPixels)) {
        QLError(false, kSource, __LINE__, "Cannot lock the alpha surface %u", mulAlphaSurface);
        // The glyph surface is locked by now, so this early way out has to release it too.
        mpHardwareSupport->ReleaseSurfaceViewport(glyphs);
        return;
    }
    // The key must be packed in the surface's own pixel layout, because it is both written into
    // the pixels and passed as the value to skip.
    const uint16_t key = glyphs.musDepth == 15 ? MakeRGB15(0, 255, 0) : MakeRGB16(0, 255, 0);
    if (glyphs.mpPixels != nullptr && alpha.mpPixels != nullptr) {
        // Each surface is walked with its own pitch, over the part both
        // cover, so a smaller alpha surface is never read past its end.
        const uint16_t width = std::min(glyphs.musWidth, alpha.musWidth);
        const uint16_t height = std::min(glyphs.musHeight, alpha.musHeight);
        for (uint32_t y = 0; y < height; ++y) {
            // The pitch is in bytes while the pointer steps in 16-bit pixels, hence the half: a
            // pitch of 512 moves 256 pixels per row.
            uint16_t* glyphRow = glyphs.mpPixels + y * (glyphs.mulPitch / 2);
            const uint16_t* alphaRow = alpha.mpPixels + y * (alpha.mulPitch / 2);
            // Nothing but an alpha of exactly 0 turns into the key; a faint edge pixel keeps its
            // glyph colour.
            for (uint32_t x = 0; x < width; ++x)
                if (alphaRow[x] == 0) glyphRow[x] = key;
        }
    }
    mpHardwareSupport->ReleaseSurfaceViewport(alpha);
    mpHardwareSupport->ReleaseSurfaceViewport(glyphs);
    mpHardwareSupport->SetColorKeyingForSurface(mulGlyphSurface, key);
}

// The spacing is added after the last character as well: three characters 10 wide with a spacing
// of 1 measure 33, not 32. The sum is kept signed in 64 bits so that negative spacings can pull it
// down without wrapping.
uint32_t QLFontRenderer::GetWidth(const std::wstring& text) const {
    if (mpFont == nullptr) return 0;
    int64_t width = 0;
    for (wchar_t c : text) width += mpFont->GetCharacterWidth(c) + mpFont->GetCharacterSpacing();
    // A negative total (large negative spacings) measures as nothing.
    return static_cast<uint32_t>(std::clamp<int64_t>(width, 0, std::numeric_limits<uint32_t>::max()));
}

bool QLFontRenderer::Render(wchar_t c, unsigned surface, QLGeoPoint2D& pen, const QLGeoBoundingBox2D& clip) {
    if (mpFont == nullptr) return false;
    const QLFont::CharacterInfo* info = mpFont->GetCharacterInfo(c);
    if (info == nullptr) return false;
    pen.x += static_cast<float>(info->mlPreSpacing);

    const float height = static_cast<float>(mpFont->GetHeight());
    const QLGeoBoundingBox2D glyphBox(pen.x, pen.y, pen.x + static_cast<float>(info->mulWidth), pen.y + height);
    const QLGeoBoundingBox2D cut = glyphBox.Clip(clip);
    // Boxes that do not overlap can come out of the clipping with crossed corners, so the order of
    // the corners is tested as well.
    if (!cut.IsSomewhere() || cut.GetMin().x > cut.GetMax().x || cut.GetMin().y > cut.GetMax().y) return false;
    // The source keeps the glyph's top-left corner: a glyph cut on its left
    // shows its own left part at the clip edge.
    const QLGeoVector2D toStrip(static_cast<float>(info->mulX) - cut.GetMin().x, -cut.GetMin().y);
    const QLGeoBoundingBox2D source = cut + toStrip;
    // The result is kept for the caller but does not hold back the pen: a failed blit still
    // advances it, so the following glyphs stay in place.
    const bool drawn = (this->*mpBlit)(source, surface, cut);

    // Signed: a negative post-spacing moves the pen back, where the
    // unsigned sum threw it billions of pixels to the right.
    const int64_t advance = int64_t{info->mlPostSpacing} + info->mulWidth + mpFont->GetCharacterSpacing();
    pen.x += static_cast<float>(advance);
    return drawn;
}

bool QLFontRenderer::Render(const std::wstring& text, unsigned surface, QLGeoPoint2D& pen,
                            const QLGeoBoundingBox2D& clip) {
    bool result = true;
    for (wchar_t c : text) result = Render(c, surface, pen, clip);
    return result;
}

bool QLFontRenderer::Render(const std::wstring& text, unsigned surface, const QLGeoPoint2D& point) {
    // The pen is a copy, so the caller's point does not move.
    QLGeoPoint2D pen(point);
    float width = 0.0f, height = 0.0f;
    if (mpHardwareSupport != nullptr) {
        width = mpHardwareSupport->GetWidth(surface);
        height = mpHardwareSupport->GetHeight(surface);
    }
    return Render(text, surface, pen, QLGeoBoundingBox2D(0.0f, 0.0f, width, height));
}

// Adds words while they fit and returns the index of the line's last word, which is never below
// first; the loops in Render_b and Holds_b rely on that to move forward. Expects at least one word
// and first within range, because the last index is taken as size minus one. Widths are summed in
// 64 bits and clamped when handed out.
size_t QLFontRenderer::BuildTextLine(const std::vector<std::wstring>& words,
                                     const std::vector<std::wstring>& separators, size_t first, uint32_t boxWidth,
                                     uint32_t spaceWidth, uint32_t& lineWidth) const {
    const size_t last = words.size() - 1;
    const int64_t B = boxWidth;
    const int64_t S = spaceWidth;
    auto width = [&](size_t k) { return int64_t{GetWidth(words[k])}; };
    // Separator k follows word k. The last word has none, which the bounds test answers with
    // false.
    auto separatorIsLineFeed = [&](size_t k) { return k < separators.size() && IsLineFeed(separators[k]); };
    auto keep = [](int64_t value) { return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, UINT32_MAX)); };

    // Holds the words placed so far plus one space after each, so a line that ends before word i
    // has to give one space back. With a box of 100, a space of 5 and words of 40, 40 and 30, it
    // reaches 90; the third word would make 120, so the line ends at the second with 85.
    int64_t acc = 0;
    size_t placed = 0;
    size_t i = first;
    size_t end = first;
    int64_t endWidth = 0;
    bool found = false;
    while (i < last) {
        if (acc + width(i) > B) {
            if (width(i) > B) {
                end = i;  // a word wider than the box stays on this line
                endWidth = acc;
            } else {
                // Cannot fall before first: word i would fit an empty line, so an overflow means
                // that at least one word is already placed.
                end = i - 1;
                endWidth = acc - S;
            }
            found = true;
            break;
        }
        acc += width(i);
        // Tested before the space is added, so a line ended by a line feed carries no trailing
        // space in its width.
        if (separatorIsLineFeed(i)) {
            lineWidth = keep(acc);
            return i;
        }
        acc += S;
        ++placed;
        ++i;
    }

    if (!found) {
        // i is the last word of the text.
        if (acc + width(i) <= B) {
            lineWidth = keep(acc + width(i));
            return i;
        }
        if (width(i) > B) {
            lineWidth = keep(acc);
            return i;
        }
        // Two placed words are required so that one stays behind. With words 0 and 1 placed and a
        // short word 2 left over, the line ends at word 0 and the next starts at word 1. Short is
        // counted in characters, not pixels.
        if (placed >= 2 && words[i].size() <= 5) {
            // A short last word takes the word before it along.
            lineWidth = keep(acc - width(i - 1) - S);
            return i - 2;
        }
        lineWidth = keep(acc - S);
        return i - 1;
    }

    // A short word that ends its paragraph is not left alone on a line.
    const size_t j = end;
    // If words 4 to 7 fit and word 8 is "end." before a line feed, the line stops at word 6 and
    // word 7 moves down with it. The first test matters for a word wider than the box, whose own
    // separator the loop has not looked at; j > first keeps one word on the line.
    if (!separatorIsLineFeed(j) && j + 1 <= last && words[j + 1].size() <= 5 &&
        (j + 1 == last || separatorIsLineFeed(j + 1)) && j > first) {
        lineWidth = keep(endWidth - width(j));
        return j - 1;
    }
    lineWidth = keep(endWidth);
    return j;
}

// Prepares the input that Render_b and Holds_b share, so both wrap with the same box and space
// widths.
bool QLFontRenderer::SplitIntoWords(const std::wstring& text, const QLGeoBoundingBox2D& box, Words& split) const {
    QLTextSpliter<wchar_t> spliter(text, L" \n\r\t");
    split.words = spliter.GetWords();
    if (split.words.empty() || mpFont == nullptr) return false;
    split.separators = spliter.GetSeparators();
    // Leaves one separator between each pair of neighbouring words: surplus ones are dropped, and
    // missing ones become empty strings, which are no line feed. The subtraction relies on the
    // empty case having returned above.
    split.separators.resize(split.words.size() - 1);
    const float span = box.GetMax().x - box.GetMin().x;
    // The cap is the largest float below 2^32; converting 2^32 or more to 32 bits would be
    // undefined. Fractions are dropped, so a span of 99.8 gives 99, and a box without positive
    // width gives 0.
    split.boxWidth = span > 0.0f ? static_cast<uint32_t>(std::min(span, 4294967040.0f)) : 0;
    const int64_t spaceWidth = mpFont->GetCharacterWidth(L' ') + mpFont->GetCharacterSpacing();
    // Held at 0 or above so that the running width in BuildTextLine never shrinks from word to
    // word.
    split.spaceWidth = static_cast<uint32_t>(std::clamp<int64_t>(spaceWidth, 0, UINT32_MAX));
    return true;
}

bool QLFontRenderer::Holds_b(const std::wstring& text, const QLGeoBoundingBox2D& box,
                             unsigned short pitchReduction) const {
    Words split;
    // Without words or a font Render_b lays out no lines, so there is nothing that could fail to
    // fit.
    if (!SplitIntoWords(text, box, split)) return true;
    for (const std::wstring& word : split.words)
        if (GetWidth(word) > split.boxWidth) return false;
    int64_t lines = 0;
    for (size_t first = 0; first < split.words.size(); ++lines) {
        uint32_t width = 0;
        first = BuildTextLine(split.words, split.separators, first, split.boxWidth, split.spaceWidth, width) + 1;
    }
    // Every line a step below the one before; the last one whole.
    const int64_t step = int64_t{mpFont->GetHeight()} - pitchReduction;
    // At least one line exists here. Three lines of a font 20 high with a reduction of 4 need 2 *
    // 16 + 20 = 52.
    return static_cast<double>((lines - 1) * step + mpFont->GetHeight()) <= box.GetMax().y - box.GetMin().y;
}

unsigned short QLFontRenderer::Render_b(const std::wstring& text, unsigned surface, const QLGeoBoundingBox2D& box,
                                        Alignment alignment, unsigned short pitchReduction) {
    Words split;
    if (!SplitIntoWords(text, box, split)) return 0;
    const std::vector<std::wstring>& words = split.words;
    const std::vector<std::wstring>& separators = split.separators;
    const float minX = box.GetMin().x;
    const float maxX = box.GetMax().x;
    const float span = maxX - minX;
    const uint32_t B = split.boxWidth;
    const uint32_t S = split.spaceWidth;
    // Subtracted as signed values, so a reduction above the font height gives a negative step
    // instead of a huge wrapped one.
    const float lineStep = static_cast<float>(int32_t{mpFont->GetHeight()} - int32_t{pitchReduction});

    QLGeoPoint2D pen(minX, box.GetMin().y);
    unsigned short lines = 0;
    size_t first = 0;
    while (first < words.size()) {
        uint32_t W = 0;
        const size_t last = BuildTextLine(words, separators, first, B, S, W);
        const size_t count = last - first + 1;
        float x = minX;
        float gap = static_cast<float>(S);
        // With a box of 200 and a line of 150, centring starts 25 pixels in and right alignment
        // 50. A line wider than the box starts at the left edge in both cases.
        switch (alignment) {
            case AlignCenter:
                x = minX + static_cast<float>(Room(B, W) >> 1);
                break;
            case AlignRight:
                x = minX + static_cast<float>(Room(B, W));
                break;
            case AlignJustified:
                // The spare width is divided by the number of words, not of gaps. A span of 200, a
                // line of 170, four words and a space of 5 give 30 / 4, cut to 7, so each gap is
                // 12. The three gaps take up 21 of the 30 pixels, and the other 9 open before the
                // last word when it is set on the right edge.
                if (count >= 3)
                    gap = static_cast<float>(S) +
                          std::trunc(std::max(0.0f, span - static_cast<float>(W)) / static_cast<float>(count));
                break;
            default:
                break;
        }
        pen.x = x;
        // Stops short of the last word, which is drawn separately because its position may be
        // replaced below.
        for (size_t k = first; k < last; ++k) {
            Render(words[k], surface, pen, box);
            pen.x += gap;
        }
        // A line filled to 70 % ends on the right edge. A box less than a
        // pixel wide has no fill ratio.
        if (alignment == AlignJustified && B > 0 && uint64_t{W} * 100 / B >= 70)
            pen.x = maxX - static_cast<float>(GetWidth(words[last]));
        Render(words[last], surface, pen, box);

        pen.x = minX;
        pen.y += lineStep;
        ++lines;
        first = last + 1;
    }
    return lines;
}

// Expects a line no wider than the box, because the differences are unsigned. An alignment outside
// the list leaves both outputs as the caller set them.
void QLFontRenderer::GetRenderMetrics(uint32_t boxWidth, uint32_t lineWidth, uint32_t gaps, Alignment alignment,
                                      uint32_t& offset, uint32_t& extra) {
    switch (alignment) {
        case AlignLeft:
            offset = 0;
            extra = 0;
            break;
        case AlignCenter:
            offset = (boxWidth - lineWidth) >> 1;
            extra = 0;
            break;
        // Widens the gaps from a fill of 90 % on: a box of 200, a line of 185 and 3 gaps give 15 /
        // 3 = 5 extra pixels per gap.
        case AlignJustified:
            offset = 0;
            extra = 0;
            // No gap to widen: a single word keeps its place.
            if (gaps > 0 && static_cast<float>(lineWidth) / static_cast<float>(boxWidth) >= 0.9f)
                extra = (boxWidth - lineWidth) / gaps;
            break;
        case AlignRight:
            offset = boxWidth - lineWidth;
            extra = 0;
            break;
    }
}

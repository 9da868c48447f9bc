// Draws the text of one QLFont onto draw-manager surfaces. The font's two
// strips are copied into two surfaces at construction (later changes of
// the font's pictures are not seen); glyphs are blitted from them, either
// alpha-blended through the alpha strip or colour-keyed. The font must
// outlive the renderer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"

class QLDrawManager;
class QLFont;

class QLFontRenderer {
public:
    // A fixed type: values outside the list reach the renderer and take its default case.
    enum Alignment : int { AlignLeft = 0, AlignCenter = 1, AlignJustified = 2, AlignRight = 3 };

    // Bit 0: draw colour-keyed (the transparent pixels become pure green).
    static constexpr unsigned kNoAlpha = 0x1;

    QLFontRenderer(const QLFont* font, unsigned flags);
    QLFontRenderer(const QLFontRenderer&) = delete;
    QLFontRenderer& operator=(const QLFontRenderer&) = delete;
    virtual ~QLFontRenderer();
    virtual bool DetachFromDisplay();
    // One glyph at the pen, clipped; moves the pen past it. False, without
    // drawing, for a character without glyph or a glyph outside the clip.
    virtual bool Render(wchar_t c, unsigned surface, QLGeoPoint2D& pen, const QLGeoBoundingBox2D& clip);

    bool AttachToDisplay();

    // Every character in turn; the result of the last one, true for none.
    bool Render(const std::wstring& text, unsigned surface, QLGeoPoint2D& pen, const QLGeoBoundingBox2D& clip);
    // One line from the point, clipped to the whole surface.
    bool Render(const std::wstring& text, unsigned surface, const QLGeoPoint2D& point);
    // Word-wrapped into the box; returns the number of lines laid out,
    // those below the box included.
    unsigned short Render_b(const std::wstring& text, unsigned surface, const QLGeoBoundingBox2D& box,
                            Alignment alignment, unsigned short pitchReduction);
    // Whether Render_b lays `text` out within `box` whole: every line
    // within its height, no word wider than it. Nothing is drawn.
    bool Holds_b(const std::wstring& text, const QLGeoBoundingBox2D& box, unsigned short pitchReduction) const;
    // The line of Render_b that starts at word `first`: returns its last
    // word and sets its width.
    size_t BuildTextLine(const std::vector<std::wstring>& words, const std::vector<std::wstring>& separators,
                         size_t first, uint32_t boxWidth, uint32_t spaceWidth, uint32_t& lineWidth) const;
    static void GetRenderMetrics(uint32_t boxWidth, uint32_t lineWidth, uint32_t gaps, Alignment alignment,
                                 uint32_t& offset, uint32_t& extra);

    // Width in pixels: every character's width plus the character spacing.
    uint32_t GetWidth(const std::wstring& text) const;

    bool AlphaBlit(const QLGeoBoundingBox2D& source, unsigned surface, const QLGeoBoundingBox2D& destination);
    bool NoAlphaBlit(const QLGeoBoundingBox2D& source, unsigned surface, const QLGeoBoundingBox2D& destination);
    // Turns the glyph surface's transparent pixels into its colour key.
    void PrepareForNoAlpha();

    static uint16_t MakeRGB15(uint8_t r, uint8_t g, uint8_t b);
    static uint16_t MakeRGB16(uint8_t r, uint8_t g, uint8_t b);

    const QLFont* GetFont() const { return mpFont; }
    uint32_t GetGlyphSurface() const { return mulGlyphSurface; }
    uint32_t GetAlphaSurface() const { return mulAlphaSurface; }

private:
    // `text`'s words and the separators between them, the box's width and
    // the space's width, as Render_b lays them out; false for no words or
    // no font.
    struct Words {
        std::vector<std::wstring> words;
        std::vector<std::wstring> separators;
        uint32_t boxWidth = 0;
        uint32_t spaceWidth = 0;
    };
    bool SplitIntoWords(const std::wstring& text, const QLGeoBoundingBox2D& box, Words& split) const;

    using BlitOperation = bool (QLFontRenderer::*)(const QLGeoBoundingBox2D&, unsigned, const QLGeoBoundingBox2D&);

    const QLFont* mpFont;
    QLDrawManager* mpHardwareSupport;
    uint32_t mulGlyphSurface;
    uint32_t mulAlphaSurface;
    BlitOperation mpBlit;
};

// TrueTypeText: lines of text in a TrueType font, for the art tools. It
// lays the glyphs out (advances, kerning, sub-pixel placement) and hands
// every glyph pixel's coverage to the caller, which blends it into its own
// kind of picture.
#pragma once

#include <functional>
#include <memory>
#include <string>

class TrueTypeText {
public:
    // (x, y, coverage 0..255) of one glyph pixel; pixels may lie outside
    // the caller's picture.
    using Plot = std::function<void(int x, int y, unsigned char coverage)>;

    TrueTypeText();
    ~TrueTypeText();
    TrueTypeText(TrueTypeText&&) noexcept;
    TrueTypeText& operator=(TrueTypeText&&) noexcept;

    // Reads the font file; on failure `error` names the file and the fault.
    bool Load(const std::string& path, std::string* error);

    // Advance of `text` at pixel height `size`, kerning included.
    float Width(const std::string& text, float size) const;

    // Plots `text` at pixel height `size`, starting at `left` with its
    // baseline on row `baseline`. Characters are bytes (Latin-1).
    void Draw(const std::string& text, float size, float left, int baseline, const Plot& plot) const;

private:
    struct Face;
    std::unique_ptr<Face> mFace;
};

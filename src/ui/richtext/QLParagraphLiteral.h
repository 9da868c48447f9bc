// A word: its width is that of its text in its font, measured whenever it
// is asked for. A word wider than its line is clipped: it claims exactly
// the line's width, so it stands alone on a line, and is drawn whole.
#pragma once

#include <cstdint>
#include <string>

#include "ui/richtext/QLParagraphLineItem.h"

class QLParagraphLiteral : public QLParagraphLineItem {
public:
    QLParagraphLiteral(const QLFontManager* fontManager, const std::wstring& text);
    ~QLParagraphLiteral() override;
    void SetFontAttributs(const QLFontAttributs* attributes) override;

    bool AddToLine(QLParagraphLine& line) const override;
    uint32_t GetWidth(unsigned x) const override;
    bool IsEndCritical() const override { return true; }
    bool IsStartCritical() const override { return true; }
    // False, with the pen left where it is, when no font renders it.
    bool Render(unsigned surface, QLLayoutPoint& pen, unsigned baseline) const override;

    const std::wstring& GetText() const { return mstrText; }
    bool IsClipped() const { return mbClipped; }

protected:
    // The width of the text in the current font; without a renderer, the
    // last width measured (0 at first).
    uint32_t MeasureWidth() const;

    std::wstring mstrText;
    mutable uint32_t mulWidth;
    mutable bool mbClipped;
    mutable uint32_t mulLineWidth;  // of the line it was last placed on
};

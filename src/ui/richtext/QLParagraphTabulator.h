// A tab stop: claims the room from the pen to its position (pixels from
// the line's left edge), or nothing when the pen is already past it. A
// position beyond the line's width has no effect.
#pragma once

#include <cstdint>

#include "ui/richtext/QLParagraphLineItem.h"

class QLParagraphTabulator : public QLParagraphLineItem {
public:
    QLParagraphTabulator(const QLFontManager* fontManager, unsigned position);
    ~QLParagraphTabulator() override;

    bool AddToLine(QLParagraphLine& line) const override;
    uint32_t GetBaseLine() const override { return 0; }
    uint32_t GetHeight() const override { return 0; }
    uint32_t GetWidth(unsigned x) const override;
    bool IsEndCritical() const override { return false; }
    bool IsStartCritical() const override { return true; }
    // Moves the pen to the tab position.
    bool Render(unsigned surface, QLLayoutPoint& pen, unsigned baseline) const override;

    uint32_t GetPosition() const { return mulPosition; }

private:
    uint32_t mulPosition;
    mutable uint32_t mulPlacedAt;  // pen offset where it was last placed
};

// A run of white space, as wide as one space in its font. It never opens
// a line and is dropped from the end of a line when the line is drawn.
#pragma once

#include "ui/richtext/QLParagraphLiteral.h"

class QLParagraphSpace : public QLParagraphLiteral {
public:
    explicit QLParagraphSpace(const QLFontManager* fontManager);
    ~QLParagraphSpace() override;

    uint32_t GetBaseLine() const override { return 0; }
    uint32_t GetHeight() const override { return 0; }
    bool IsEndCritical() const override { return false; }
    bool IsStartCritical() const override { return false; }
    // Moves the pen only.
    bool Render(unsigned surface, QLLayoutPoint& pen, unsigned baseline) const override;
};

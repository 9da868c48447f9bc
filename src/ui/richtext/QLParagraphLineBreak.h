// A forced line break: it takes the rest of its line, so the next item
// starts a new one, and keeps a justified line from being stretched.
#pragma once

#include <cstdint>

#include "ui/richtext/QLParagraphLineItem.h"

class QLParagraphLineBreak : public QLParagraphLineItem {
public:
    explicit QLParagraphLineBreak(const QLFontManager* fontManager);
    ~QLParagraphLineBreak() override;

    bool AddToLine(QLParagraphLine& line) const override;
    uint32_t GetBaseLine() const override { return 0; }
    uint32_t GetWidth(unsigned x) const override { return mulWidth; }
    bool IsEndCritical() const override { return false; }
    bool IsStartCritical() const override { return true; }
    bool Render(unsigned surface, QLLayoutPoint& pen, unsigned baseline) const override { return true; }

private:
    mutable uint32_t mulWidth;
};

// An item that is placed on a line: it claims a width at the pen offset
// where it lands, and tells whether it may open a line (start-critical)
// and whether it must stay at the end of one (end-critical). By default
// it is as high as its font and sits on the font's baseline.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/richtext/QLParagraphItem.h"

class QLLayoutPoint;
class QLParagraphLine;

class QLParagraphLineItem : public QLParagraphItem {
public:
    explicit QLParagraphLineItem(const QLFontManager* fontManager);
    ~QLParagraphLineItem() override;
    void GetLineItems(std::vector<const QLParagraphLineItem*>& out) const override;

    virtual bool AddToLine(QLParagraphLine& line) const;
    // Rows from the top of the font's glyph strip down to its baseline.
    virtual uint32_t GetBaseLine() const;
    virtual uint32_t GetHeight() const;
    // The width claimed when placed at pen offset x within the line.
    virtual uint32_t GetWidth(unsigned x) const = 0;
    virtual bool IsEndCritical() const = 0;
    virtual bool IsStartCritical() const = 0;
    // Draws at the pen, on the line's baseline, and moves the pen past.
    virtual bool Render(unsigned surface, QLLayoutPoint& pen, unsigned baseline) const = 0;
};

/*
 * Fills whatever is left of a line with a break item and stores that width, which GetWidth then
 * reports until the item is placed again.
 */
#include "ui/richtext/QLParagraphLineBreak.h"

#include "ui/richtext/QLParagraphLine.h"

QLParagraphLineBreak::QLParagraphLineBreak(const QLFontManager* fontManager)
    : QLParagraphLineItem(fontManager), mulWidth(0) {}

QLParagraphLineBreak::~QLParagraphLineBreak() = default;

bool QLParagraphLineBreak::AddToLine(QLParagraphLine& line) const {
    const uint32_t used = line.GetUsedWidth();
    // A full line refuses the break, so the subtraction below cannot wrap: 70 used of 100 gives a
    // width of 30.
    if (used >= line.GetMaxWidth()) return false;
    mulWidth = line.GetMaxWidth() - used;
    const bool added = line.AddItem(this);
    if (line.GetAlignment() == QLParagraphLine::Justified) line.SetAlignment(QLParagraphLine::Regular);
    return added;
}

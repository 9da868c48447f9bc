/*
 * Supplies the defaults for items placed on a line. An item lists itself as its one line item,
 * asks the line to take it, and reads baseline and height from the font its attributes select, or
 * 0 when there is no font.
 */
#include "ui/richtext/QLParagraphLineItem.h"

#include "ui/fonts/QLFont.h"
#include "ui/richtext/QLParagraphLine.h"

QLParagraphLineItem::QLParagraphLineItem(const QLFontManager* fontManager) : QLParagraphItem(fontManager) {}

QLParagraphLineItem::~QLParagraphLineItem() = default;

void QLParagraphLineItem::GetLineItems(std::vector<const QLParagraphLineItem*>& out) const { out.push_back(this); }

bool QLParagraphLineItem::AddToLine(QLParagraphLine& line) const { return line.AddItem(this); }

uint32_t QLParagraphLineItem::GetBaseLine() const {
    const QLFont* font = GetFont();
    return font != nullptr ? font->GetHeader().mulBaseline : 0;
}

uint32_t QLParagraphLineItem::GetHeight() const {
    const QLFont* font = GetFont();
    return font != nullptr ? font->GetHeight() : 0;
}

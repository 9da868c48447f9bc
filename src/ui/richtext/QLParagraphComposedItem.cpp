/*
 * Owns a sequence of child items and forwards font changes and line collection to them, which
 * makes the item tree recursive.
 */
#include "ui/richtext/QLParagraphComposedItem.h"

QLParagraphComposedItem::QLParagraphComposedItem(const QLFontManager* fontManager)
    : QLParagraphItem(fontManager) {}

QLParagraphComposedItem::QLParagraphComposedItem(const QLFontManager* fontManager,
                                                 const std::list<QLParagraphItem*>& items)
    : QLParagraphItem(fontManager), mvectorItems(items.begin(), items.end()) {}

QLParagraphComposedItem::~QLParagraphComposedItem() {
    // Each child must come from new and belong to one parent only, or it would be deleted twice.
    for (QLParagraphItem* item : mvectorItems) delete item;
}

void QLParagraphComposedItem::SetFontAttributs(const QLFontAttributs* attributes) {
    QLParagraphItem::SetFontAttributs(attributes);
    // Runs after the base call, because the children get the pointer held in mpFontAttributs.
    for (QLParagraphItem* item : mvectorItems) item->SetFontAttributs(mpFontAttributs);
}

void QLParagraphComposedItem::GetLineItems(std::vector<const QLParagraphLineItem*>& out) const {
    for (const QLParagraphItem* item : mvectorItems) item->GetLineItems(out);
}

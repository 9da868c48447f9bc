/*
 * Gives its children the run's own attributes merged with the surrounding ones, and merges again
 * whenever the surroundings change.
 */
#include "ui/richtext/QLParagraphFontItem.h"

QLParagraphFontItem::QLParagraphFontItem(const QLFontManager* fontManager, const std::list<QLParagraphItem*>& items,
                                         const QLFontAttributs& attributes)
    : QLParagraphComposedItem(fontManager, items), mOwnAttributs(attributes), mEffectiveAttributs(attributes) {
    // Until surrounding attributes arrive, the children work with the run's own.
    for (QLParagraphItem* item : mvectorItems) item->SetFontAttributs(&mEffectiveAttributs);
}

QLParagraphFontItem::~QLParagraphFontItem() = default;

void QLParagraphFontItem::SetFontAttributs(const QLFontAttributs* attributes) {
    if (attributes == nullptr) return;
    // Merges from the own attributes, not the previous result, so nothing from former surroundings
    // lingers. It must precede the loop, as nested runs merge with this value at once.
    mEffectiveAttributs = mOwnAttributs.Union(*attributes);
    mpFontAttributs = attributes;
    for (QLParagraphItem* item : mvectorItems) item->SetFontAttributs(&mEffectiveAttributs);
}

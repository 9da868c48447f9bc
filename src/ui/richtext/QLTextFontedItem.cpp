/*
 * Looks up the font and its renderer in the manager on each call instead of keeping them, so
 * changed attributes take effect at the next lookup. Callers have to check the result for null.
 */
#include "ui/richtext/QLTextFontedItem.h"

#include "ui/richtext/QLFontManager.h"

QLTextFontedItem::QLTextFontedItem(const QLFontManager* fontManager, const QLFontAttributs* attributes)
    : mpFontManager(fontManager), mpFontAttributs(attributes) {}

QLTextFontedItem::~QLTextFontedItem() = default;

void QLTextFontedItem::SetFontAttributs(const QLFontAttributs* attributes) { mpFontAttributs = attributes; }

QLFont* QLTextFontedItem::GetFont() const {
    return mpFontManager != nullptr ? mpFontManager->GetFont(mpFontAttributs) : nullptr;
}

QLFontRenderer* QLTextFontedItem::GetFontRenderer() const {
    return mpFontManager != nullptr ? mpFontManager->GetFontRenderer(mpFontAttributs) : nullptr;
}

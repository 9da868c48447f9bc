/*
 * Starts each paragraph item with null font attributes, to be supplied later.
 */
#include "ui/richtext/QLParagraphItem.h"

QLParagraphItem::QLParagraphItem(const QLFontManager* fontManager) : QLTextFontedItem(fontManager, nullptr) {}

QLParagraphItem::~QLParagraphItem() = default;

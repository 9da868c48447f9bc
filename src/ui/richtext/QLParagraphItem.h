// An item of a paragraph's tree: a word, a space, a tab stop, a line break
// or a font run holding further items.
#pragma once

#include <vector>

#include "ui/richtext/QLTextFontedItem.h"

class QLParagraphLineItem;

class QLParagraphItem : public QLTextFontedItem {
public:
    explicit QLParagraphItem(const QLFontManager* fontManager);
    ~QLParagraphItem() override;
    // Appends the items that go on lines, depth first, in order.
    virtual void GetLineItems(std::vector<const QLParagraphLineItem*>& out) const = 0;
};

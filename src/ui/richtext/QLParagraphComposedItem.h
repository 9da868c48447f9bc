// An item made of further items (owned, in order); the font attributes it
// is given pass on to every child.
#pragma once

#include <list>
#include <vector>

#include "ui/richtext/QLParagraphItem.h"

class QLParagraphComposedItem : public QLParagraphItem {
public:
    explicit QLParagraphComposedItem(const QLFontManager* fontManager);
    // Takes ownership of the items.
    QLParagraphComposedItem(const QLFontManager* fontManager, const std::list<QLParagraphItem*>& items);
    ~QLParagraphComposedItem() override;
    void SetFontAttributs(const QLFontAttributs* attributes) override;
    void GetLineItems(std::vector<const QLParagraphLineItem*>& out) const override;

    const std::vector<QLParagraphItem*>& GetItems() const { return mvectorItems; }

protected:
    std::vector<QLParagraphItem*> mvectorItems;
};

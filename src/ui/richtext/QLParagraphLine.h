// One line of a paragraph laid out for a maximum width: the items on it
// (not owned), the width they use, and the height and baseline of the
// tallest of them. Drawn with the paragraph's alignment, every item on the
// line's baseline.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/richtext/QLTextRenderedItem.h"

class QLParagraphLineItem;

class QLParagraphLine : public QLTextRenderedItem {
public:
    enum Alignment { Regular = 0, Centered = 1, Opposite = 2, Justified = 3 };

    QLParagraphLine(unsigned maxWidth, Alignment alignment);
    ~QLParagraphLine() override;

    // False when the item does not fit. A space that would open the line
    // is taken but left out.
    bool AddItem(const QLParagraphLineItem* item);
    uint32_t GetHeight() const override { return mulHeight; }
    // Drops trailing spaces, tabs and breaks first (once), so that the
    // line is placed by its visible items. Nothing is clipped.
    bool Render(unsigned surface, const QLLayoutBox& box) const override;

    uint32_t GetMaxWidth() const { return mulMaxWidth; }
    uint32_t GetUsedWidth() const { return mulUsedWidth; }
    uint32_t GetBaseLine() const { return mulBaseLine; }
    Alignment GetAlignment() const { return meAlignment; }
    void SetAlignment(Alignment alignment) { meAlignment = alignment; }
    const std::vector<const QLParagraphLineItem*>& GetItems() const { return mvectorItems; }

private:
    uint32_t mulMaxWidth;
    mutable uint32_t mulUsedWidth;
    uint32_t mulHeight;
    uint32_t mulBaseLine;
    mutable std::vector<const QLParagraphLineItem*> mvectorItems;
    mutable std::vector<uint32_t> mvectorWidths;  // what each item claimed
    Alignment meAlignment;
};

// A paragraph: a tree of items (owned) with an alignment, and its lines
// for the last width asked (owned), rebuilt only when the width changes.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "ui/richtext/QLParagraphLine.h"
#include "ui/richtext/QLTextItem.h"

class QLParagraphItem;
class QLParagraphLineItem;

class QLTextParagraph : public QLTextItem {
public:
    // Takes ownership of the items.
    QLTextParagraph(const std::list<QLParagraphItem*>& items, QLParagraphLine::Alignment alignment);
    QLTextParagraph(const QLTextParagraph&) = delete;
    QLTextParagraph& operator=(const QLTextParagraph&) = delete;
    ~QLTextParagraph() override;

    // The lines start out laid out for width 0, that is as none.
    void GetRenderedItem(std::vector<QLTextRenderedItem*>& out, unsigned width) const override;
    void SetFontAttributs(const QLFontAttributs* attributes) override;
    void GetLineItems(std::vector<const QLParagraphLineItem*>& out) const;
    void CreateLines(unsigned width) const;
    void DestroyLines() const;

    QLParagraphLine::Alignment GetAlignment() const { return meAlignment; }
    const std::vector<QLParagraphItem*>& GetItems() const { return mvectorItems; }
    const std::vector<QLParagraphLine*>& GetLines() const { return mvectorLines; }
    uint32_t GetWidth() const { return mulWidth; }

private:
    mutable uint32_t mulWidth;
    std::vector<QLParagraphItem*> mvectorItems;
    mutable std::vector<QLParagraphLine*> mvectorLines;
    QLParagraphLine::Alignment meAlignment;
};

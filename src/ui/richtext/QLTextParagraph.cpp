/*
 * Turns a tree of items into lines for one width. GetRenderedItem() is the way in: on a new width
 * it drops the old lines, CreateLines() flattens the tree through GetLineItems() and fills lines
 * from the row, and the lines are appended to the caller's list. The caller only borrows them: a
 * later call with another width deletes them.
 */
#include "ui/richtext/QLTextParagraph.h"

#include <cstddef>

#include "ui/richtext/QLParagraphItem.h"
#include "ui/richtext/QLParagraphLineItem.h"

QLTextParagraph::QLTextParagraph(const std::list<QLParagraphItem*>& items, QLParagraphLine::Alignment alignment)
    : mulWidth(0), mvectorItems(items.begin(), items.end()), meAlignment(alignment) {}

QLTextParagraph::~QLTextParagraph() {
    DestroyLines();
    for (QLParagraphItem* item : mvectorItems) delete item;
}

void QLTextParagraph::GetRenderedItem(std::vector<QLTextRenderedItem*>& out, unsigned width) const {
    if (width != mulWidth) {
        mulWidth = width;
        // CreateLines() only appends, so the old lines must go first.
        DestroyLines();
        CreateLines(width);
    }
    out.insert(out.end(), mvectorLines.begin(), mvectorLines.end());
}

void QLTextParagraph::SetFontAttributs(const QLFontAttributs* attributes) {
    for (QLParagraphItem* item : mvectorItems) item->SetFontAttributs(attributes);
}

void QLTextParagraph::GetLineItems(std::vector<const QLParagraphLineItem*>& out) const {
    for (const QLParagraphItem* item : mvectorItems) item->GetLineItems(out);
}

void QLTextParagraph::CreateLines(unsigned width) const {
    std::vector<const QLParagraphLineItem*> row;
    GetLineItems(row);
    QLParagraphLine* line = new QLParagraphLine(width, meAlignment);
    // The index moves on only once an item is placed, so an item refused by a full line is offered
    // again to the fresh one.
    for (size_t i = 0; i < row.size();) {
        if (row[i]->AddToLine(*line)) {
            ++i;
        } else if (!line->GetItems().empty()) {
            mvectorLines.push_back(line);
            line = new QLParagraphLine(width, meAlignment);
        } else {
            // Only a break or a tab at width 0 is refused by an empty line;
            // it can never be placed, so it is passed over.
            ++i;
        }
    }
    if (!line->GetItems().empty())
        mvectorLines.push_back(line);
    else
        delete line;
    // The last line of a justified paragraph is set to Regular.
    if (meAlignment == QLParagraphLine::Justified && !mvectorLines.empty())
        mvectorLines.back()->SetAlignment(QLParagraphLine::Regular);
}

void QLTextParagraph::DestroyLines() const {
    for (QLParagraphLine* line : mvectorLines) delete line;
    mvectorLines.clear();
}

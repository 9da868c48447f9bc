/*
 * Fills a line item by item until one does not fit, then draws it with the chosen alignment.
 * AddItem records the width each item claimed, and Render uses those records to take trailing
 * blanks off again. Since Render trims the line's mutable state, items should be added before the
 * first drawing.
 */
#include "ui/richtext/QLParagraphLine.h"

#include <algorithm>

#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoVector2D.h"
#include "ui/fonts/QLLayoutBox.h"
#include "ui/richtext/QLParagraphLineItem.h"

QLParagraphLine::QLParagraphLine(unsigned maxWidth, Alignment alignment)
    : mulMaxWidth(maxWidth), mulUsedWidth(0), mulHeight(0), mulBaseLine(0), meAlignment(alignment) {}

QLParagraphLine::~QLParagraphLine() = default;

bool QLParagraphLine::AddItem(const QLParagraphLineItem* item) {
    // The width can depend on where the item starts, so it is asked for once and stored for later
    // subtraction.
    const uint32_t width = item->GetWidth(mulUsedWidth);
    // The 64-bit sum cannot wrap. This test comes first, so even a leading space is refused when
    // it is wider than the line.
    if (uint64_t{mulUsedWidth} + width > mulMaxWidth) return false;
    if (mvectorItems.empty() && !item->IsStartCritical()) return true;
    mulBaseLine = std::max(mulBaseLine, item->GetBaseLine());
    mulHeight = std::max(mulHeight, item->GetHeight());
    mulUsedWidth += width;
    mvectorItems.push_back(item);
    mvectorWidths.push_back(width);
    return true;
}

bool QLParagraphLine::Render(unsigned surface, const QLLayoutBox& box) const {
    QLLayoutPoint pen = box.mpointMin;
    // At least one item stays, even if it is blank. Height and baseline keep the values they had
    // with the trimmed items.
    while (mvectorItems.size() >= 2 && !mvectorItems.back()->IsEndCritical()) {
        mulUsedWidth -= mvectorWidths.back();
        mvectorItems.pop_back();
        mvectorWidths.pop_back();
    }
    const QLGeoBoundingBox2D screen = box;
    const float span = screen.GetMax().x - screen.GetMin().x;
    // The cap is the largest float below 2^32, which keeps the cast in range; an empty or negative
    // span gives 0.
    const uint32_t W = span > 0.0f ? static_cast<uint32_t>(std::min(span, 4294967040.0f)) : 0;
    // A line drawn into a box narrower than it was laid out for starts at
    // the left edge rather than far beyond the right one.
    const uint32_t spare = W > mulUsedWidth ? W - mulUsedWidth : 0;
    uint32_t share = 0, remainder = 0;
    switch (meAlignment) {
    case Centered:
        // Each half is rounded down by itself: a box of 100 and a used width of 51 give 50 - 25 =
        // 25.
        pen += QLGeoVector2D(static_cast<float>(W / 2 > mulUsedWidth / 2 ? W / 2 - mulUsedWidth / 2 : 0), 0.0f);
        break;
    case Opposite:
        pen += QLGeoVector2D(static_cast<float>(spare), 0.0f);
        break;
    case Justified:
        if (!mvectorItems.empty()) {
            const uint32_t n = static_cast<uint32_t>(mvectorItems.size());
            // A spare width of 10 over 4 items gives share 2 and remainder 2, so the gaps are 3,
            // 3, 2 and 2. The check for an empty line avoids a division by zero.
            share = spare / n;
            remainder = spare % n;
        }
        break;
    case Regular:
        break;
    }
    for (const QLParagraphLineItem* item : mvectorItems) {
        item->Render(surface, pen, mulBaseLine);
        if (meAlignment == Justified) {
            uint32_t gap = share;
            if (remainder > 0) {
                ++gap;
                --remainder;
            }
            // Adds only the extra gap, which follows each item, the last one included.
            pen += QLGeoVector2D(static_cast<float>(gap), 0.0f);
        }
    }
    return true;
}

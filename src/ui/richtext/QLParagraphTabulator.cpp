/*
 * Claims the gap between the pen and a tab position, and remembers the offset at which it was
 * placed so that Render moves the pen by the same gap.
 */
#include "ui/richtext/QLParagraphTabulator.h"

#include "geometry/QLGeoVector2D.h"
#include "ui/fonts/QLLayoutPoint.h"
#include "ui/richtext/QLParagraphLine.h"

QLParagraphTabulator::QLParagraphTabulator(const QLFontManager* fontManager, unsigned position)
    : QLParagraphLineItem(fontManager), mulPosition(position), mulPlacedAt(0) {}

QLParagraphTabulator::~QLParagraphTabulator() = default;

// For position 100, x = 30 gives 70 and x = 120 gives 0, where a plain unsigned subtraction would
// wrap.
uint32_t QLParagraphTabulator::GetWidth(unsigned x) const { return mulPosition > x ? mulPosition - x : 0; }

bool QLParagraphTabulator::AddToLine(QLParagraphLine& line) const {
    const uint32_t used = line.GetUsedWidth();
    const uint32_t room = line.GetMaxWidth();
    if (mulPosition <= room && used < room) {
        mulPlacedAt = used;
        return line.AddItem(this);
    }
    // Beyond the edge of a line that is not full: nothing to reach.
    return used < room;
}

bool QLParagraphTabulator::Render(unsigned, QLLayoutPoint& pen, unsigned) const {
    pen += QLGeoVector2D(static_cast<float>(GetWidth(mulPlacedAt)), 0.0f);
    return true;
}

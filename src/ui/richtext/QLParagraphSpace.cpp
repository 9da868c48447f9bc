/*
 * Renders a space by moving the pen by the width of its one-character text, so neither surface nor
 * baseline matters.
 */
#include "ui/richtext/QLParagraphSpace.h"

#include "geometry/QLGeoVector2D.h"
#include "ui/fonts/QLLayoutPoint.h"

QLParagraphSpace::QLParagraphSpace(const QLFontManager* fontManager) : QLParagraphLiteral(fontManager, L" ") {}

QLParagraphSpace::~QLParagraphSpace() = default;

bool QLParagraphSpace::Render(unsigned, QLLayoutPoint& pen, unsigned) const {
    pen += QLGeoVector2D(static_cast<float>(GetWidth(0)), 0.0f);
    return true;
}

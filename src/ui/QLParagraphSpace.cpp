/*
 * A blank in a paragraph: a literal fixed to one space that draws nothing and only advances the
 * pen by its width.
 */
#include "QLParagraphSpace.h"

#include "QLGeoVector2D.h"
#include "QLLayoutPoint.h"

QLParagraphSpace::QLParagraphSpace(const QLFontManager* fontManager) : QLParagraphLiteral(fontManager, L" ") {}

QLParagraphSpace::~QLParagraphSpace() = default;

bool QLParagraphSpace::Render(unsigned, QLLayoutPoint& pen, unsigned) const {
    pen += QLGeoVector2D(static_cast<float>(GetWidth(0)), 0.0f);
    return true;
}

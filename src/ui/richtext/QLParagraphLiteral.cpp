/*
 * Measures a word, places it on a line and draws it. Placing fixes whether the word is clipped and
 * to what width, and GetWidth answers from that until the word is placed again. Rendering ignores
 * the clipping and uses the full text.
 */
#include "ui/richtext/QLParagraphLiteral.h"

#include "ui/fonts/QLFont.h"
#include "ui/fonts/QLFontRenderer.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoVector2D.h"
#include "ui/fonts/QLLayoutPoint.h"
#include "ui/richtext/QLParagraphLine.h"

QLParagraphLiteral::QLParagraphLiteral(const QLFontManager* fontManager, const std::wstring& text)
    : QLParagraphLineItem(fontManager), mstrText(text), mulWidth(0), mbClipped(false), mulLineWidth(0) {}

QLParagraphLiteral::~QLParagraphLiteral() = default;

void QLParagraphLiteral::SetFontAttributs(const QLFontAttributs* attributes) {
    QLParagraphLineItem::SetFontAttributs(attributes);
}

uint32_t QLParagraphLiteral::MeasureWidth() const {
    // Without a renderer the last measured width stays in place.
    if (const QLFontRenderer* renderer = GetFontRenderer()) mulWidth = renderer->GetWidth(mstrText);
    return mulWidth;
}

bool QLParagraphLiteral::AddToLine(QLParagraphLine& line) const {
    mulLineWidth = line.GetMaxWidth();
    mbClipped = MeasureWidth() > mulLineWidth;
    return line.AddItem(this);
}

uint32_t QLParagraphLiteral::GetWidth(unsigned) const { return mbClipped ? mulLineWidth : MeasureWidth(); }

bool QLParagraphLiteral::Render(unsigned surface, QLLayoutPoint& pen, unsigned baseline) const {
    QLFontRenderer* renderer = GetFontRenderer();
    const QLFont* font = GetFont();
    if (renderer == nullptr || font == nullptr) return false;
    // Every item of a line sits on the line's baseline.
    const float drop = static_cast<float>(int64_t{baseline} - int64_t{font->GetHeader().mulBaseline});
    // With a line baseline of 20 and a font baseline of 14, the text is drawn 6 below the pen. The
    // difference is taken in signed 64 bits because it is negative when the font's baseline is the
    // larger.
    const QLGeoPoint2D at = static_cast<QLGeoPoint2D>(pen) + QLGeoVector2D(0.0f, drop);
    const bool drawn = renderer->Render(mstrText, surface, at);
    pen += QLGeoVector2D(static_cast<float>(renderer->GetWidth(mstrText)), 0.0f);
    return drawn;
}

#include "ui/widgets/QLUIRendererText.h"

#include "ui/fonts/QLFontRenderer.h"
#include "geometry/QLGeoVector2D.h"

bool QLUIRendererText::SetFont(QLFontRenderer* disabled, QLFontRenderer* normal, QLFontRenderer* focused,
                               QLFontRenderer* pushed) {
    mpFontDisabled = disabled;
    mpFontNormal = normal;
    mpFontFocused = focused;
    mpFontPushed = pushed;
    return true;
}

QLFontRenderer* QLUIRendererText::FontFor(QLResourceWidgetID id) const {
    switch (id) {
        case QLResourceWidgetIDDisabled: return mpFontDisabled;
        case QLResourceWidgetIDFocused: return mpFontFocused;
        case QLResourceWidgetIDPushed: return mpFontPushed;
        default: return mpFontNormal;
    }
}

uint32_t QLUIRendererText::GetWillBeRendered(QLResourceWidgetID id) {
    // The selected looks (a toggle that is on, under the pointer) draw too:
    // answering 0 for them would only restore the background, and the
    // widget would vanish while the pointer rests on it.
    if (id < QLResourceWidgetIDDisabled || id > QLResourceWidgetIDSelectedPushed) return 0;
    return FontFor(id) != nullptr ? static_cast<uint32_t>(id) + 1 : 0;
}

bool QLUIRendererText::Render(QLResourceWidgetID id) {
    // The background picture first; its slot is what the probe compares.
    if (mulResource != 0) QLUIRendererShadow::Render(id);
    mCurrentID = id;
    if (id == QLResourceWidgetIDNone) {
        CurrentSlot() = 0;
        return false;
    }
    QLFontRenderer* font = FontFor(id);
    if (font == nullptr) {
        CurrentSlot() = 0;
        return true;
    }
    // The font renderer knows four alignments; any other value is left.
    const auto alignment =
        mulAlignment <= 3 ? static_cast<QLFontRenderer::Alignment>(mulAlignment) : QLFontRenderer::AlignLeft;
    if (mBox.GetMax().x - mBox.GetMin().x > 0.0f) {
        QLGeoBoundingBox2D box = mBox;
        if (mvectorTextMargin.x != 0.0f || mvectorTextMargin.y != 0.0f)
            box = QLGeoBoundingBox2D(mBox.GetMin().x + mvectorTextMargin.x, mBox.GetMin().y + mvectorTextMargin.y,
                                     mBox.GetMax().x, mBox.GetMax().y);
        font->Render_b(mText, 0, box, alignment, 0);
        return true;
    }
    QLGeoPoint2D anchor = mBox.GetMin();
    const float width = static_cast<float>(font->GetWidth(mText));
    if (alignment == QLFontRenderer::AlignCenter)
        anchor = anchor - QLGeoVector2D(static_cast<float>(static_cast<uint32_t>(width) / 2), 0.0f);
    else if (alignment == QLFontRenderer::AlignRight)
        anchor = anchor - QLGeoVector2D(width, 0.0f);
    font->Render(mText, 0, anchor);
    return true;
}

/*
 * Draws the state picture, then the text centred between the left and right edges of the text box,
 * then the caret measured from the start of that text.
 */
#include "ui/widgets/QLUIRendererInputFieldCenter.h"

#include "ui/fonts/QLFontRenderer.h"
#include "ui/widgets/QLUIInputFieldText.h"

bool QLUIRendererInputFieldCenter::Render(QLResourceWidgetID id) {
    if (!QLUIRendererShadow::Render(id) || !mbEnabled || mpText == nullptr) return false;
    const uint32_t c = mpText->GetCaretPosition();
    const float boxWidth = mboxText.GetMax().x - mboxText.GetMin().x;
    const uint32_t W = boxWidth <= 0.0f ? 0 : static_cast<uint32_t>(boxWidth);
    // The guard keeps W - c from wrapping around when the caret lies beyond the box; the right
    // part is then empty.
    const std::wstring text = mpText->GetTextFromCaret(QLUIInputFieldText::SideLeft, c) +
                              mpText->GetTextFromCaret(QLUIInputFieldText::SideRight, W > c ? W - c : 0);
    const float width = mpFontRenderer == nullptr ? 0.0f : static_cast<float>(mpFontRenderer->GetWidth(text));
    // A text 40 wide in a box from x 100 to 200 starts at 130, and a caret at 15 is drawn at 145.
    const float left = (mboxText.GetMin().x + mboxText.GetMax().x) * 0.5f - width * 0.5f;
    if (mpFontRenderer != nullptr) mpFontRenderer->Render(text, mulSurface, QLGeoPoint2D(left, mboxText.GetMin().y));
    if (mpText->IsCaretShown()) return DrawCaret(left + static_cast<float>(c), mboxText.GetMin().y);
    return true;
}

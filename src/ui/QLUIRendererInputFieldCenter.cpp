/*
 * Draws an input field's text centred in its box, then the caret over it. Render lets the base
 * renderer go first, gathers the text on both sides of the caret, measures it to find the left
 * edge, and places the caret from that same edge.
 */
#include "QLUIRendererInputFieldCenter.h"

#include "QLDrawManager.h"
#include "QLError.h"
#include "QLFontRenderer.h"
#include "QLResourceManager.h"
#include "QLUIInputFieldText.h"

namespace {

const char* const kSource = "ui/QLUIRendererInputFieldCenter";

}  // namespace

bool QLUIRendererInputFieldCenter::Render(QLResourceWidgetID id) {
    if (!QLUIRendererShadow::Render(id) || !mbEnabled || mpText == nullptr) return false;
    const uint32_t c = mpText->GetCaretPosition();
    const float boxWidth = mboxText.GetMax().x - mboxText.GetMin().x;
    // A negative float has no defined conversion to unsigned, so an empty or inverted box counts
    // as width 0.
    const uint32_t W = boxWidth <= 0.0f ? 0 : static_cast<uint32_t>(boxWidth);
    // The caret position is used as a distance in the box's units. In a box 200 wide with the
    // caret at 60, the left side is asked for 60 and the right for 140; a caret beyond the box
    // gets 0 on the right instead of a wrapped difference.
    const std::wstring text = mpText->GetTextFromCaret(QLUIInputFieldText::SideLeft, c) +
                              mpText->GetTextFromCaret(QLUIInputFieldText::SideRight, W > c ? W - c : 0);
    const float width = mpFontRenderer == nullptr ? 0.0f : static_cast<float>(mpFontRenderer->GetWidth(text));
    // For a box from 50 to 250 and text 100 wide, left is 150 - 50 = 100; a caret at 60 then lands
    // at 160 plus its offset.
    const float left = (mboxText.GetMin().x + mboxText.GetMax().x) * 0.5f - width * 0.5f;
    if (mpFontRenderer != nullptr) mpFontRenderer->Render(text, mulSurface, QLGeoPoint2D(left, mboxText.GetMin().y));
    if (mpText->IsCaretShown()) {
        uint32_t caret = 0;
        // The text is already drawn at this point, so a missing caret image costs only the caret
        // and the return value.
        if (mpResourceManager == nullptr ||
            !mpResourceManager->GetSurfaceForResource(mulResource, QLResourceWidgetIDSelectedFocused, caret) ||
            caret == 0 || mpDrawManager == nullptr) {
            QLError(false, kSource, __LINE__, "Unable to retrieve a resource for the input field renderer");
            return false;
        }
        const float x = left + static_cast<float>(c) + mvectorCaretOffset.x;
        const float y = mboxText.GetMin().y + mvectorCaretOffset.y;
        const QLDrawBox box(x, y, x + mpDrawManager->GetWidth(caret), y + mpDrawManager->GetHeight(caret));
        mpDrawManager->BlitAlphaKeying(caret, nullptr, mulSurface, &box, 31, 65, QLDrawManager::kBlitColorKey);
    }
    return true;
}

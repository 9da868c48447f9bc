/*
 * Draws an input field in layers: the state picture through the shadow renderer, the text around
 * the caret, an optional second text at the right edge, and last the caret. AttachToInputFieldText
 * has to come first, since without a text only the state picture is drawn. Render stores the caret
 * and length in the entry chosen by the parity of mulDrawCounter, then advances the counter, so
 * GetWillBeRendered compares the text with the entry that the next draw will overwrite.
 */
#include "ui/widgets/QLUIRendererInputField.h"

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "ui/fonts/QLFont.h"
#include "ui/fonts/QLFontRenderer.h"
#include "engine/QLResourceManager.h"
#include "ui/widgets/QLUIInputFieldText.h"

namespace {

const char* const kSource = "ui/widgets/QLUIRendererInputField";

}  // namespace

// Defined here because the header only forward-declares QLFontRenderer, and delete needs the
// complete type to run its destructor.
QLUIRendererInputField::~QLUIRendererInputField() {
    delete mpFontRenderer;
    delete mpFontRendererDisabled;
}

void QLUIRendererInputField::AttachToInputFieldText(QLUIInputFieldText* text) {
    delete mpFontRenderer;
    delete mpFontRendererDisabled;
    // Cleared before the null test, so that detaching leaves no stale pointer for the destructor
    // to delete again.
    mpFontRenderer = mpFontRendererDisabled = nullptr;
    mpText = text;
    if (text == nullptr) return;
    mpFontRenderer = new QLFontRenderer(text->GetFont(), 0);
    mpFontRendererDisabled = new QLFontRenderer(text->GetFontDisable(), 0);
}

bool QLUIRendererInputField::SetTextFieldBox(const QLGeoBoundingBox2D& box) {
    const QLGeoVector2D shift(mBox.GetMin().x, mBox.GetMin().y);
    // The stored box is absolute, so mBox must be set before this call. With the widget at (100,
    // 50), a relative box (5, 2)-(95, 18) becomes (105, 52)-(195, 68). On failure the previous
    // text box stays.
    const QLGeoBoundingBox2D moved = box + shift;
    if (!mBox.IsInside_p(moved.GetMin()) || !mBox.IsInside_p(moved.GetMax())) {
        QLError(false, kSource, __LINE__,
                "Unable to set the new text field box : the relative given box is not inside the widget bounding box");
        return false;
    }
    mboxText = moved;
    return true;
}

uint32_t QLUIRendererInputField::GetWillBeRendered(QLResourceWidgetID id) {
    if (mpText != nullptr) {
        const uint32_t p = mulDrawCounter & 1;
        if (mpText->IsCaretShown() != mbCaretShown[p] || mpText->GetCaretPosition() != mulCaretPosition[p] ||
            mpText->GetNumberOfChar() != muwCharacterCount[p])
            return kRedrawAlways;
    }
    return QLUIRendererShadow::GetWillBeRendered(id);
}

bool QLUIRendererInputField::Render(QLResourceWidgetID id) {
    if (mpText == nullptr) return QLUIRendererShadow::Render(id);
    const uint32_t p = mulDrawCounter & 1;
    mulCaretPosition[p] = mpText->GetCaretPosition();
    mbCaretShown[p] = mpText->IsCaretShown();
    muwCharacterCount[p] = mpText->GetNumberOfChar();
    ++mulDrawCounter;

    QLFontRenderer* font = mbEnabled ? mpFontRenderer : mpFontRendererDisabled;
    const float strip = font != nullptr && font->GetFont() != nullptr ? font->GetFont()->GetHeight() : 0.0f;
    // Centres the line vertically: a 12 pixel font in a 20 pixel box starts 4 pixels down. The
    // caret is placed without this offset.
    const QLGeoVector2D offset(0.0f, ((mboxText.GetMax().y - mboxText.GetMin().y) - strip) * 0.5f);

    if (!QLUIRendererShadow::Render(id)) return false;
    // A disabled field ends with its state picture, and the slot that the shadow renderer has just
    // filled is cleared again.
    if (!mbEnabled) {
        CurrentSlot() = 0;
        return false;
    }
    const uint32_t c = mpText->GetCaretPosition();
    const float boxWidth = mboxText.GetMax().x - mboxText.GetMin().x;
    const uint32_t W = boxWidth <= 0.0f ? 0 : static_cast<uint32_t>(boxWidth);
    // A caret beyond the box scrolls the text so that it sits on the right edge.
    const int64_t shift = c >= W ? int64_t{W} - c : 0;
    // Caret and widths are in pixels. With W = 100 and c = 40 the left part gets 40 and the right
    // part 60. With c = 130 the shift is -30, so the left part gets 100, the right part 0, and the
    // caret lands at 100.
    const std::wstring left = mpText->GetTextFromCaret(QLUIInputFieldText::SideLeft, static_cast<uint32_t>(c + shift));
    const std::wstring right =
        mpText->GetTextFromCaret(QLUIInputFieldText::SideRight, static_cast<uint32_t>(int64_t{W} - c - shift));
    const QLGeoPoint2D origin = mboxText.GetMin() + offset;
    if (font != nullptr) {
        font->Render(left + right, mulSurface, origin);
        // The second text gives way to the caret. It is right-aligned: a width of 30 in a box
        // ending at x 195 starts at 165.
        if (mbSecondTextShown && !mpText->IsCaretShown()) {
            const QLGeoPoint2D pen(mboxText.GetMax().x - static_cast<float>(font->GetWidth(mstrSecondText)),
                                   mboxText.GetMin().y);
            font->Render(mstrSecondText, mulSurface, pen + offset);
        }
    }
    if (mpText->IsCaretShown())
        return DrawCaret(mboxText.GetMin().x + static_cast<float>(c + shift), mboxText.GetMin().y);
    return true;
}

bool QLUIRendererInputField::DrawCaret(float x, float y) {
    uint32_t caret = 0;
    // The caret picture is the SelectedFocused entry of the widget's own resource, so a resource
    // without it fails here after the text is already drawn.
    if (mpResourceManager == nullptr ||
        !mpResourceManager->GetSurfaceForResource(mulResource, QLResourceWidgetIDSelectedFocused, caret) ||
        caret == 0 || mpDrawManager == nullptr) {
        QLError(false, kSource, __LINE__, "Unable to retrieve a resource for the input field renderer");
        return false;
    }
    const float left = x + mvectorCaretOffset.x;
    const float top = y + mvectorCaretOffset.y;
    const QLDrawBox box(left, top, left + mpDrawManager->GetWidth(caret), top + mpDrawManager->GetHeight(caret));
    mpDrawManager->BlitAlphaKeying(caret, nullptr, mulSurface, &box, 31, 65, QLDrawManager::kBlitColorKey);
    return true;
}

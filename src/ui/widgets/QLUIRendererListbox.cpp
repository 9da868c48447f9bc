/*
 * Draws a list box in two independent parts. Render builds the bar and knob surfaces on first use
 * and blits them, with the knob's size and place taken from the fractions that SetKnobParameters
 * stores. The rows come from the caller: StartListRefresh resets mwCurrentRow, then each
 * RefreshItem draws one text and answers whether another row fits. Both parts share the widget
 * box, and the text boxes give up the bar's width once its surface exists.
 */
#include "ui/widgets/QLUIRendererListbox.h"

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "ui/fonts/QLFont.h"
#include "ui/fonts/QLFontRenderer.h"
#include "engine/QLResourceManager.h"

namespace {

const char* const kSource = "ui/widgets/QLUIRendererListbox";

// A missing renderer or font counts as height 0, so two missing fonts pass as equal and the row
// code can test for 0 in place of null.
uint32_t FontHeight(const QLFontRenderer* font) {
    return font == nullptr || font->GetFont() == nullptr ? 0 : font->GetFont()->GetHeight();
}

}  // namespace

bool QLUIRendererListbox::SetFont(QLFontRenderer* normal, QLFontRenderer* highlighted, QLFontRenderer* selected) {
    mpFontNormal = normal;
    mpFontHighlighted = highlighted;
    mpFontSelected = selected;
    if (FontHeight(normal) != FontHeight(highlighted) || FontHeight(highlighted) != FontHeight(selected)) {
        QLError(false, kSource, __LINE__, "Inconsistency in font.");
        return false;
    }
    return true;
}

bool QLUIRendererListbox::SetFontAlternate(QLFontRenderer* normal, QLFontRenderer* highlighted,
                                           QLFontRenderer* selected) {
    mpFontNormalAlt = normal;
    mpFontHighlightedAlt = highlighted;
    mpFontSelectedAlt = selected;
    // Each alternate font is compared with its main counterpart, so SetFont has to be called
    // first. Rows are spaced by the plain font, and a taller alternate would not match that
    // spacing.
    if (FontHeight(normal) != FontHeight(mpFontNormal) || FontHeight(highlighted) != FontHeight(mpFontHighlighted) ||
        FontHeight(selected) != FontHeight(mpFontSelected)) {
        QLError(false, kSource, __LINE__, "Inconsistency in alternate font.");
        return false;
    }
    return true;
}

uint32_t QLUIRendererListbox::GetRowHeight() const { return FontHeight(mpFontNormal); }

uint32_t QLUIRendererListbox::CalculateNumberOfDisplayableItem() const {
    const uint32_t h = GetRowHeight();
    // Without a font no row fits; never divide by the empty strip.
    if (h == 0) return 0;
    const float H = mBox.GetMax().y - mBox.GetMin().y;
    // Only whole rows count: a box 100 high with rows of 16 gives 6.
    return H <= 0.0f ? 0 : static_cast<uint32_t>(H) / h;
}

bool QLUIRendererListbox::SetKnobParameters(uint16_t first, uint16_t count) {
    muwItemCount = count;
    const uint32_t visible = CalculateNumberOfDisplayableItem();
    // A list shorter than the box, or an empty one, gets a knob over the full bar, which also
    // avoids dividing by zero. Otherwise 10 visible rows of 40, starting at item 10, give size
    // 0.25 and offset 0.25.
    if (visible > count || count == 0) {
        mfKnobSize = 1.0f;
        mfKnobOffset = 0.0f;
    } else {
        mfKnobSize = static_cast<float>(visible) / count;
        mfKnobOffset = static_cast<float>(first) / count;
    }
    return true;
}

QLGeoBoundingBox2D QLUIRendererListbox::GetScrollbarPosition() const {
    // Before Render has made the bar surface there is no width to measure, so the box is built
    // from zeros and takes nothing from the rows.
    if (mulScrollbarSurface == kNoSurface || mpDrawManager == nullptr) return QLGeoBoundingBox2D(0.0f, 0.0f);
    const float tw = mpDrawManager->GetWidth(mulScrollbarSurface);
    return QLGeoBoundingBox2D(mBox.GetMax().x - tw, mBox.GetMin().y, mBox.GetMax().x, mBox.GetMax().y);
}

QLGeoBoundingBox2D QLUIRendererListbox::GetKnobPosition() {
    const float kw = mulKnobSurface == kNoSurface || mpDrawManager == nullptr ? 0.0f
                                                                               : mpDrawManager->GetWidth(mulKnobSurface);
    // The knob keeps one pixel free at the top, bottom and right. In a box 102 high the span is
    // 100, so size 0.25 and offset 0.25 put it from 25 to 50 below the first free pixel.
    const float span = (mBox.GetMax().y - mBox.GetMin().y) - 2.0f;
    const float x = mBox.GetMax().x - 1.0f - kw;
    const float y = mBox.GetMin().y + 1.0f;
    return QLGeoBoundingBox2D(x, y + mfKnobOffset * span, x + kw, y + (mfKnobOffset + mfKnobSize) * span);
}

uint32_t QLUIRendererListbox::GetKnobHeightForOneItem() {
    const float span = (mBox.GetMax().y - mBox.GetMin().y) - 2.0f;
    if (span <= 0.0f) return 0;
    if (muwItemCount == 0) return static_cast<uint32_t>(span);
    // Rounded down: a span of 100 over 40 items gives 2. With more items than pixels the result is
    // 0, so a caller must not divide by it unchecked.
    return static_cast<uint32_t>(span / muwItemCount);
}

QLGeoBoundingBox2D QLUIRendererListbox::CalculateTextBox(uint16_t row, uint32_t flags) const {
    const float h = static_cast<float>(GetRowHeight());
    const QLGeoBoundingBox2D bar = GetScrollbarPosition();
    const float tw = bar.GetMax().x - bar.GetMin().x;
    float minX = mBox.GetMin().x;
    if (flags & kIndent) minX += muwIndent;
    // Rows are counted from the top of the box, not from the start of the list: with rows of 16
    // and a box at y 50, row 2 covers 82 to 98.
    const float y = mBox.GetMin().y + row * h;
    return QLGeoBoundingBox2D(minX, y, mBox.GetMax().x - tw, y + h);
}

bool QLUIRendererListbox::Compose(uint32_t surface, uint32_t first, uint16_t height, uint32_t flags) {
    uint32_t top = 0, middle = 0, bottom = 0;
    // All three pictures are fetched before anything is drawn, so a missing one leaves the surface
    // untouched. The draw manager is used without a test; Render has already checked it.
    if (mpResourceManager == nullptr || !mpResourceManager->GetSurfaceForResource(mulResource, first, top) ||
        !mpResourceManager->GetSurfaceForResource(mulResource, first + 1, middle) ||
        !mpResourceManager->GetSurfaceForResource(mulResource, first + 2, bottom) || top == 0 || middle == 0 ||
        bottom == 0)
        return false;
    const float topW = mpDrawManager->GetWidth(top), topH = mpDrawManager->GetHeight(top);
    const float bottomW = mpDrawManager->GetWidth(bottom), bottomH = mpDrawManager->GetHeight(bottom);
    const float H = height;
    const QLDrawBox topBox(0, 0, topW, topH);
    const QLDrawBox bottomBox(0, H - bottomH, bottomW, H);
    // The middle fills what the ends leave: at height 100 with ends of 8 it is stretched from 8 to
    // 92. When the ends meet or overlap it is not drawn.
    const QLDrawBox middleBox(0, topH, bottomW, H - bottomH);
    mpDrawManager->Blit(top, nullptr, surface, &topBox, flags);
    mpDrawManager->Blit(bottom, nullptr, surface, &bottomBox, flags);
    if (H - bottomH > topH) mpDrawManager->Blit(middle, nullptr, surface, &middleBox, flags);
    return true;
}

bool QLUIRendererListbox::Render(QLResourceWidgetID) {
    if (mpDrawManager == nullptr || mulResource == kNoResource) return true;
    const float boxH = mBox.GetMax().y - mBox.GetMin().y;
    if (boxH < 1.0f) return true;
    const uint16_t H = static_cast<uint16_t>(boxH);
    // Both surfaces are made together, so testing the knob's is enough. They take the box height
    // of this first draw.
    if (mulKnobSurface == kNoSurface) {
        uint32_t knobTop = 0, barTop = 0;
        if (mpResourceManager == nullptr || !mpResourceManager->GetSurfaceForResource(mulResource, kKnobTop, knobTop) ||
            !mpResourceManager->GetSurfaceForResource(mulResource, kBarTop, barTop) || knobTop == 0 || barTop == 0)
            return true;  // a resource without the scroll-bar pictures draws rows only
        mulKnobSurface = mpDrawManager->CreateSurface(mpDrawManager->GetWidth(knobTop), H, 16);
        mulScrollbarSurface = mpDrawManager->CreateSurface(mpDrawManager->GetWidth(barTop), H, 16);
        Compose(mulKnobSurface, kKnobTop, H, 0);
        Compose(mulScrollbarSurface, kBarTop, H, 0);
        muwKnobHeight = H;
    }
    // Must follow the creation above, because the bar's position depends on the width of its
    // surface.
    const QLGeoBoundingBox2D bar = GetScrollbarPosition();
    mpDrawManager->Blit(mulScrollbarSurface, nullptr, mulSurface, &bar, QLDrawManager::kBlitColorKey);
    const QLGeoBoundingBox2D knob = GetKnobPosition();
    const float knobH = knob.GetMax().y - knob.GetMin().y;
    const uint16_t whole = knobH <= 0.0f ? 0 : static_cast<uint16_t>(knobH);
    // The knob is composed again only when its height differs from the last one, so that its end
    // pictures keep their size while the middle stretches. A knob under one pixel is not composed.
    if (knobH != muwKnobHeight && whole > 0) {
        muwKnobHeight = whole;
        Compose(mulKnobSurface, kKnobTop, whole, QLDrawManager::kBlitColorKey);
    }
    // The surface is as tall as the bar but the knob fills only its upper part, so just that part
    // is copied.
    const QLDrawBox part(0, 0, knob.GetMax().x - knob.GetMin().x, knobH);
    mpDrawManager->BlitAlphaKeying(mulKnobSurface, &part, mulSurface, &knob, 31, 20, QLDrawManager::kBlitColorKey);
    return true;
}

bool QLUIRendererListbox::StartListRefresh() {
    // Has to run before the first RefreshItem of a pass, or the rows would continue below those
    // already drawn.
    mwCurrentRow = 0;
    return true;
}

bool QLUIRendererListbox::EndListRefresh() {
    mwCurrentRow = 0;
    return true;
}

QLFontRenderer* QLUIRendererListbox::FontFor(uint32_t flags) const {
    const bool alternate = (flags & kAlternate) != 0;
    // Flags 0x2010 give the alternate selected font. Selected and highlighted together match no
    // case, so such a row gets no text but still takes its place.
    switch (flags & kFontMask) {
        case 0: return alternate ? mpFontNormalAlt : mpFontNormal;
        case kFontSelected: return alternate ? mpFontSelectedAlt : mpFontSelected;
        case kFontHighlighted: return alternate ? mpFontHighlightedAlt : mpFontHighlighted;
        default: return nullptr;
    }
}

bool QLUIRendererListbox::NextRowFits(uint32_t flags) const {
    const QLGeoBoundingBox2D next = CalculateTextBox(static_cast<uint16_t>(mwCurrentRow), flags);
    // Without a font every row is empty; stop at once.
    if (GetRowHeight() == 0) return false;
    return next.GetMin().x >= mBox.GetMin().x && next.GetMin().y >= mBox.GetMin().y &&
           next.GetMax().x <= mBox.GetMax().x && next.GetMax().y <= mBox.GetMax().y;
}

// The row is drawn without a test of its own; the answer speaks for the following one, so the
// caller stops at false. In a box 40 high with rows of 16, the first call answers true and the
// second false, as a third row would end at 48.
bool QLUIRendererListbox::RefreshItem(std::wstring& text, uint32_t flags) {
    const QLGeoBoundingBox2D box = CalculateTextBox(static_cast<uint16_t>(mwCurrentRow), flags);
    QLFontRenderer::Alignment alignment = QLFontRenderer::AlignLeft;
    switch (flags & kAlignMask) {
        case 0x100: alignment = QLFontRenderer::AlignRight; break;
        case 0x200: alignment = QLFontRenderer::AlignCenter; break;
        case 0x300: alignment = QLFontRenderer::AlignJustified; break;
        default: break;
    }
    if (QLFontRenderer* font = FontFor(flags)) font->Render_b(text, 0, box, alignment, 0);
    // Advanced before the test, since NextRowFits measures the row that mwCurrentRow names.
    ++mwCurrentRow;
    return NextRowFits(flags);
}

// Draws a list box: the scroll bar and its knob, composed from the six
// pictures of the widget resource, and one text row at a time. Rows are
// one line of the plain font tall.
#pragma once

#include <cstdint>
#include <string>

#include "ui/widgets/QLUIRenderer.h"

class QLFontRenderer;

class QLUIRendererListbox : public QLUIRenderer {
public:
    // Pictures of the widget resource.
    static constexpr uint32_t kBarTop = 0, kBarMiddle = 1, kBarBottom = 2;
    static constexpr uint32_t kKnobTop = 3, kKnobMiddle = 4, kKnobBottom = 5;
    // Row flags.
    static constexpr uint32_t kAlignMask = 0x0F00;
    static constexpr uint32_t kFontMask = 0x00F0;
    static constexpr uint32_t kFontSelected = 0x10;
    static constexpr uint32_t kFontHighlighted = 0x20;
    static constexpr uint32_t kIndent = 0x1000;
    static constexpr uint32_t kAlternate = 0x2000;
    static constexpr uint32_t kNoSurface = 0xFFFFFFFF;

    QLUIRendererListbox() = default;
    ~QLUIRendererListbox() override = default;

    // The fonts are not owned. False, with a report, when their heights
    // differ; they stay set.
    bool SetFont(QLFontRenderer* normal, QLFontRenderer* highlighted, QLFontRenderer* selected);
    bool SetFontAlternate(QLFontRenderer* normal, QLFontRenderer* highlighted, QLFontRenderer* selected);

    bool SetKnobParameters(uint16_t first, uint16_t count);
    QLGeoBoundingBox2D GetKnobPosition();
    QLGeoBoundingBox2D GetScrollbarPosition() const;
    // The drag distance that moves the list by one row; the bar's height
    // for an empty list.
    uint32_t GetKnobHeightForOneItem();
    uint32_t CalculateNumberOfDisplayableItem() const;
    // Visible row `row`; rows above the first visible one wrap far below.
    QLGeoBoundingBox2D CalculateTextBox(uint16_t row, uint32_t flags) const;
    // One line of the plain font; 0 without it.
    uint32_t GetRowHeight() const;

    bool Render(QLResourceWidgetID id);
    bool StartListRefresh();
    bool EndListRefresh();
    bool RefreshItem(std::wstring& text, uint32_t flags);
    uint32_t GetWillBeRendered(QLResourceWidgetID) { return kRedrawAlways; }
    uint32_t GetLastRendered() const { return 0; }

    QLFontRenderer* mpFontNormal = nullptr;
    QLFontRenderer* mpFontSelected = nullptr;
    QLFontRenderer* mpFontHighlighted = nullptr;
    QLFontRenderer* mpFontNormalAlt = nullptr;
    QLFontRenderer* mpFontSelectedAlt = nullptr;
    QLFontRenderer* mpFontHighlightedAlt = nullptr;
    uint32_t mulKnobSurface = kNoSurface;
    uint32_t mulScrollbarSurface = kNoSurface;
    float mfKnobSize = 1.0f;
    float mfKnobOffset = 0.0f;
    uint16_t muwKnobHeight = 0;
    int16_t mwCurrentRow = 0;
    uint16_t muwItemCount = 0;
    uint16_t muwIndent = 20;

protected:
    // The font of a row's flags, null for none.
    QLFontRenderer* FontFor(uint32_t flags) const;
    // Whether the row after the current one still fits in the box.
    bool NextRowFits(uint32_t flags) const;

private:
    // Top, middle stretched, bottom: pictures `first` to `first` + 2 into
    // `surface` at height `height`.
    bool Compose(uint32_t surface, uint32_t first, uint16_t height, uint32_t flags);
};

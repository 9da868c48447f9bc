// Draws the widget's name in the font of its state, over the shadow
// renderer's picture when it has a background resource. A box with width
// wraps the text inside it; a box without width anchors one line at its
// min corner by the alignment. The text always goes to the screen.
#pragma once

#include <cstdint>

#include "geometry/QLGeoVector2D.h"
#include "ui/widgets/QLUIRendererShadow.h"

class QLFontRenderer;

class QLUIRendererText : public QLUIRendererShadow {
public:
    QLUIRendererText() = default;
    ~QLUIRendererText() override = default;

    // The fonts are not owned; null draws no text for that state.
    bool SetFont(QLFontRenderer* disabled, QLFontRenderer* normal, QLFontRenderer* focused, QLFontRenderer* pushed);
    // id + 1 for ids 0-6 whose font is set (the selected looks take the
    // normal font), else 0. Render never stores
    // that value, so a caption with a font redraws at every probe.
    uint32_t GetWillBeRendered(QLResourceWidgetID id);
    bool Render(QLResourceWidgetID id);

    QLFontRenderer* mpFontNormal = nullptr;
    QLFontRenderer* mpFontDisabled = nullptr;
    QLFontRenderer* mpFontFocused = nullptr;
    QLFontRenderer* mpFontPushed = nullptr;
    uint32_t mulAlignment = 1;  // QLFontRenderer::Alignment
    // A caption laid over its picture starts this far in from the box's
    // left and top edges; (0, 0) writes from the box's corner.
    QLGeoVector2D mvectorTextMargin;

private:
    QLFontRenderer* FontFor(QLResourceWidgetID id) const;
};

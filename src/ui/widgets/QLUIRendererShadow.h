// Draws the widget's picture through the alpha-keyed blit: pixels of the
// shadow key colour are laid over the background at the shadow level, the
// others opaque.
#pragma once

#include <cstdint>

#include "ui/widgets/QLUIRenderer.h"

class QLUIRendererShadow : public QLUIRenderer {
public:
    QLUIRendererShadow() = default;
    ~QLUIRendererShadow() override = default;

    // 255, or no resource, draws nothing and answers false.
    bool Render(QLResourceWidgetID id);

    uint16_t muwShadowKey = 31;    // pure blue in RGB565
    uint16_t muwShadowLevel = 50;  // per cent
};

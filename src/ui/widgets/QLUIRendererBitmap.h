// Draws the widget's picture for its state as it is, colour-keyed.
#pragma once

#include "ui/widgets/QLUIRenderer.h"

class QLUIRendererBitmap : public QLUIRenderer {
public:
    QLUIRendererBitmap() = default;
    ~QLUIRendererBitmap() override = default;

    // 255 draws nothing and answers false; a state without a picture draws
    // nothing and answers true.
    bool Render(QLResourceWidgetID id);
};

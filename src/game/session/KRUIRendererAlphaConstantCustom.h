// The two-picture gauge at the sliding opacity of the alpha-constant
// renderer, cross-fading like it. Here the second resource's picture fills
// from the bottom as the value grows, over the widget's own picture. It
// records nothing for the refresh protocol, so its widget redraws at every
// refresh.
#pragma once

#include <cstdint>

#include "ui/widgets/QLUIRendererAlphaConstant.h"

class KRUIRendererAlphaConstantCustom : public QLUIRendererAlphaConstant {
public:
    KRUIRendererAlphaConstantCustom() = default;
    // The alpha-constant renderer deletes the mixing surface, once.
    ~KRUIRendererAlphaConstantCustom() override = default;

    bool Render(QLResourceWidgetID id);

    // Written by the owner.
    float mfValue = 100.0f;
    float mfMaximum = 100.0f;
    uint32_t mulSecondResource = kNoResource;
    // The second picture as it was given: the HUD swaps the two when a
    // character dies and tells a swapped portrait by it.
    uint32_t mulRememberedResource = kNoResource;
};

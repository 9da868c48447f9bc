// An opaque two-picture gauge over the bitmap renderer: the widget's box
// is cut across at a height set by value over maximum; the lost part (the
// top) shows the second resource's picture, the rest the widget's own, so
// the gauge fills from the bottom as the value grows. Picture 0 (disabled)
// is always drawn whole. It records nothing for the refresh protocol, so
// its widget redraws at every refresh.
#pragma once

#include <cstdint>

#include "ui/widgets/QLUIRendererBitmap.h"

class KRUIRendererCustom : public QLUIRendererBitmap {
public:
    KRUIRendererCustom() = default;
    ~KRUIRendererCustom() override = default;

    bool Render(QLResourceWidgetID id);

    // The lost share of the gauge, 1 - value / maximum, kept within 0 to 1;
    // a maximum that is not above 0 counts as a full gauge.
    static float LostFraction(float value, float maximum);
    // The gauge's upper part, down to `lost` of the box's height, and the
    // part below it, both relative to the box's min corner.
    static void Parts(const QLGeoBoundingBox2D& box, float lost, QLGeoBoundingBox2D& top, QLGeoBoundingBox2D& bottom);

    // Written by the owner.
    float mfValue = 100.0f;
    float mfMaximum = 100.0f;
    uint32_t mulSecondResource = kNoResource;
    // The second picture as it was given: the HUD swaps the two when a
    // character dies and tells a swapped portrait by it.
    uint32_t mulRememberedResource = kNoResource;
};

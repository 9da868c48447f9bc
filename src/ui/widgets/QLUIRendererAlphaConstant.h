// Draws the widget's picture at an opacity that slides towards a target
// frame by frame, and cross-fades from the previous resource when an
// odd-numbered widget changes resource. The owner lowers the mix level of
// a cross-fade; the renderer never does. A cross-fade composes in a mixing
// surface of its own, made on first need and kept until destruction.
#pragma once

#include <cstdint>

#include "ui/widgets/QLUIRenderer.h"

class QLUIRendererAlphaConstant : public QLUIRenderer {
public:
    QLUIRendererAlphaConstant() = default;
    // Deletes the mixing surface.
    ~QLUIRendererAlphaConstant() override;

    // Starts a cross-fade when the widget id is odd, the target is not 0
    // and one resource replaces another; counts one more user of the new
    // resource and sizes a box without width from it.
    bool SetResource(uint32_t resource);
    // A target of 0 lets the pointer through.
    bool IsRealPoint(const QLGeoPoint2D& p) const;
    // Starts a slide from `start` to `target` after `delay` frames.
    void SetSlidingAlphaLevel(uint16_t target, bool up, int16_t start, int16_t delay);
    // One slide step; the opacity, 0 to 100.
    uint16_t IncrementSliding();
    // Ends a cross-fade; the previous resource and the mixing surface stay.
    void ClearMixing() { mbMixing = false; }
    bool Render(QLResourceWidgetID id);

    static constexpr uint32_t kNoSurface = 0xFFFFFFFF;

    uint16_t muwAlphaTarget = 100;  // per cent
    uint32_t mulMixSurface = kNoSurface;
    bool mbSlideUp = false;
    bool mbSlideDone = true;
    int16_t mwAlphaCurrent = 0;  // may leave 0-100 by one step
    int16_t mwSlideDelay = 0;    // frames before the slide moves
    uint16_t muwMixLevel = 0;    // weight of the previous picture, per cent
    bool mbMixing = false;
    uint32_t mulPreviousResource = 0;

protected:
    // The mixing surface, the size of picture 1 of the current resource,
    // once a cross-fade may need it. False when it cannot be made (tried
    // again at the next Render).
    bool PrepareMixSurface();
};

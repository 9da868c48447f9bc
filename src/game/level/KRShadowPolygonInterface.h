// What the level engine calls of its view-cone renderer, which lies above
// it (viewcone/) and implements this.
#pragma once

#include <cstdint>

class KRShadowPolygonInterface {
public:
    virtual ~KRShadowPolygonInterface() = default;

    // Plain or checkered cones: the view-cone flag of the graphic settings.
    virtual void ChangeAspect(bool pattern) = 0;
    // A new screen size.
    virtual void Resize(uint16_t width, uint16_t height) = 0;
};

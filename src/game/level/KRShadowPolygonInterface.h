// What the level engine calls of its view-cone renderer, which lies above
// it (viewcone/) and implements this.
#pragma once

#include <cstdint>

class KRElementActor;
class QLGeoBoundingBox2D;
class QLGeoPoint3D;
struct KRviewParameters;

class KRShadowPolygonInterface {
public:
    virtual ~KRShadowPolygonInterface() = default;

    // Plain or checkered cones: the view-cone flag of the graphic settings.
    virtual void ChangeAspect(bool pattern) = 0;
    // A new screen size.
    virtual void Resize(uint16_t width, uint16_t height) = 0;
    // After each level load: the view-cone flag and the screen size.
    virtual void Initialize(bool pattern, uint16_t width, uint16_t height) = 0;
    // Draws one cone onto a surface (0: the screen); a null actor is the
    // free debug cone, which keeps the colour it has.
    virtual void DisplayDebug(const QLGeoBoundingBox2D& screenBox, float zoom, KRElementActor* actor,
                              const QLGeoPoint3D& eye, KRviewParameters& view, unsigned int surface) = 0;

    // The cone's colour, set by the watched character before it draws.
    uint16_t muwRed = 255;
    uint16_t muwGreen = 255;
    uint16_t muwBlue = 255;
};

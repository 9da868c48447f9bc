// The view-cone renderer, one per level engine. So far its stencil buffer,
// sized to the screen, and the choice between plain and checkered cones;
// the cones themselves come with the view cones.
#pragma once

#include <cstdint>

#include "game/level/KRShadowPolygonInterface.h"

class KRShadowPolygon : public KRShadowPolygonInterface {
public:
    KRShadowPolygon() = default;
    ~KRShadowPolygon() override;
    KRShadowPolygon(const KRShadowPolygon&) = delete;
    KRShadowPolygon& operator=(const KRShadowPolygon&) = delete;

    void ChangeAspect(bool pattern) override { mbPattern = pattern ? 1 : 0; }
    // A new stencil of width x height bytes, every byte free (255).
    void Resize(uint16_t width, uint16_t height) override;
    void Initialize(bool pattern, uint16_t width, uint16_t height) override;
    // No cone is drawn yet.
    void DisplayDebug(const QLGeoBoundingBox2D&, float, KRElementActor*, const QLGeoPoint3D&, KRviewParameters&,
                      unsigned int) override {}

    // Lets the level engine make its renderer.
    static void RegisterEngineCreator();

    uint8_t* mpubStencil = nullptr;  // one byte a pixel; none until Resize
    uint32_t mulStencilPitch = 0;    // bytes a row: the width given to Resize
    uint8_t mbPattern = 0;           // checkered cones
};

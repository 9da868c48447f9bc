// What the engine calls of an effect element beyond KRElement's slots:
// painting its current frame into the level's background picture before
// a view cone is blended over it; and what a background patch calls of the
// effect that plays its change. KRElementFX (objects/) implements it.
#pragma once

#include <cstdint>

#include "game/spatial/KRPatchEffectInterface.h"
#include "geometry/QLGeoBoundingBox2D.h"

class KRElementFXInterface : public KRPatchEffectInterface {
public:
    // The element kind of effects in the level file and in saved games.
    static constexpr uint16_t kKind = 0x1001;

    KRElementFXInterface() = default;
    KRElementFXInterface(const KRElementFXInterface&) = delete;
    KRElementFXInterface& operator=(const KRElementFXInterface&) = delete;
    virtual ~KRElementFXInterface() = default;

    // Paints the current frame into `background` (a surface in map
    // coordinates) when it shows in `view`.
    virtual void BlitToBackground(uint32_t background, float zoom, const QLGeoBoundingBox2D& view, uint32_t) = 0;
};

// One animated cursor of the UI mouse: a draw-manager surface and a length
// in refreshes per frame.
#pragma once

#include <cstdint>

#include "engine/QLArray.h"
#include "geometry/QLGeoVector2D.h"

struct QLUIMouseCursor {
    static constexpr uint32_t KindNormal = 1;  // plain blit
    static constexpr uint32_t KindShadow = 2;  // alpha-keyed blit

    uint32_t mulKind = 0;  // low four bits
    uint16_t muwShadowKey = 0;
    uint16_t muwShadowLevel = 0;
    uint64_t mullReserved = 0;
    QLArray<uint32_t> marraySurfaces;
    QLArray<uint32_t> marrayFrameLengths;
    // Unused: the mouse draws with its own hot spot.
    QLGeoVector2D mvectorHotSpot;
};

// A night shadow area. Its centre, mean radius and 3D point are computed
// by Initialize when the grid is finished, from the grid's plane sectors.
#pragma once

#include <cstdint>

#include "game/spatial/KRSector.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoVector3D.h"

class KRFastFindGrid;

class KRSectorShadow : public KRSector {
public:
    KRSectorShadow() : KRSector(KRsectorTypeShadowArea) {}

    // The centre (the vertices' average), the mean radius, and the point
    // of the top face under the centre on its layer (height 0 on open
    // ground). A shadow without vertices gets centre (0, 0) and radius 0.
    void Initialize(const KRFastFindGrid& grid);
    // The same on the running grid.
    void Initialize();

    uint16_t muwLayer = 0;
    float mfMeanRadius = 0.0f;
    QLGeoPoint2D mCenter;
    QLGeoVector3D mPosition3D{0.0f, 0.0f, 0.0f};
};

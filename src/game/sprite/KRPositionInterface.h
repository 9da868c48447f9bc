// Where a placed thing is and how it stands: the base of every sprite, so
// every element carries one. So far the points, the level, the sector and
// the posture; the movement boxes, directions and motion come with the
// sprites' movement.
#pragma once

#include <cstdint>

#include "game/sprite/KRposture.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoVector3D.h"

class KRSector;

class KRPositionInterface {
public:
    // The previous posture takes the current one.
    void SetPosture(KRposture posture);

    QLGeoVector3D mPosition3D{0.0f, 0.0f, 0.0f};  // x, y on the ground, z the height
    QLGeoPoint2D mPositionMap;                     // (x, y - z): where it is drawn
    uint32_t mulPosture = KRpostureNone;
    uint32_t mulPreviousPosture = KRpostureNone;
    uint16_t muwLevel = 0;
    KRSector* mpSector = nullptr;  // the motion area stood in, none at first
};

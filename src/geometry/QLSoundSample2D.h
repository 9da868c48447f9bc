// A positional sound sample of the legacy sound front-end: where it sounds
// and how its level falls off between a near and a far distance.
#pragma once

#include <cstdint>

#include "geometry/QLGeoPoint2D.h"

class QLSoundSample2D {
public:
    QLGeoPoint2D mPosition;
    uint16_t musScale = 0;
    uint16_t musNearDistance = 0;
    uint16_t musNearLevel = 0;
    uint16_t musFarDistance = 0;
    uint16_t musFarLevel = 0;
};

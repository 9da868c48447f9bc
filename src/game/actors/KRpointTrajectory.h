// One point of a flight path: a point in space and the ticks taken to
// reach it from the one before. The horse jump of the characters and the
// thrown projectiles keep their paths in lists of them.
#pragma once

#include <cstdint>

#include "geometry/QLGeoPoint3D.h"

struct KRpointTrajectory {
    QLGeoPoint3D mPoint;
    uint16_t muwTicks = 0;
};

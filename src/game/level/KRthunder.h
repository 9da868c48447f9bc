// A lightning strike of the strike mode: drawn for a few frames at the
// struck point, with new zig-zags each frame.
#pragma once

#include <cstdint>

#include "geometry/QLGeoPoint2D.h"

struct KRthunder {
    int16_t mswCountdown = 4;
    QLGeoPoint2D mPoint;
};

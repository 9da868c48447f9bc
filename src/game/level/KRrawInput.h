// One frame of translated input, handed from the game loop to the engine
// and back. So far the fields the level drawing reads.
#pragma once

#include <cstdint>

#include "geometry/QLGeoPoint2D.h"

class KRrawInput {
public:
    uint8_t mubKey20Toggle = 1;  // the selection mark's display toggle
    uint8_t mubOverDisplay = 0;  // the heads-up display took the cursor event this pass
    uint16_t muwAction = 0;      // the current action, 0 none
    QLGeoPoint2D mCursor;        // the pointer in view pixels
};

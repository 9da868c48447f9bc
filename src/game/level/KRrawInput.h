// One frame of translated mouse and key input, handed between the game
// loop, the key translator, the camera, the level drawing and the input
// evaluation. The fields keep their order; so far those the key scrolling
// and the level drawing read and write, the others come with the
// translator.
#pragma once

#include <cstdint>

#include "geometry/QLGeoPoint2D.h"

class KRrawInput {
public:
    uint8_t mubScrollUp = 0;     // top edge or the up key
    uint8_t mubScrollDown = 0;   // bottom edge or the down key
    uint8_t mubScrollRight = 0;  // right edge or the right key
    uint8_t mubScrollLeft = 0;   // left edge or the left key
    uint8_t mubModifier = 0;     // held: the beacon's candidates cycle backwards
    uint8_t mubNextCandidate = 0;  // released: the next beacon candidate
    uint8_t mubZoomIn = 0;
    uint8_t mubZoomOut = 0;
    uint8_t mubKey20Toggle = 1;  // the selection mark's display toggle
    uint8_t mubReserved23 = 0;   // read by the key scrolling; nothing sets it
    uint8_t mubOverDisplay = 0;  // the heads-up display took the cursor event this pass
    uint16_t muwAction = 0;      // the current action, 0 none
    QLGeoPoint2D mCursor;        // the pointer in view pixels
};

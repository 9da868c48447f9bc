// One folded mouse input. Popping a record writes only the fields that the
// record concerns, so callers keep one state across pops, clear the motion
// and the wheel once used, and read the buttons as levels.
#pragma once

#include <cstdint>

struct QLInputMouseState {
    int16_t mswX = 0;      // relative motion of the last motion record
    int16_t mswY = 0;
    int16_t mswWheel = 0;  // positive away from the user
    uint8_t mubLeft = 0;   // 1 while down
    uint8_t mubRight = 0;
    uint8_t mubMiddle = 0;
};

// One edge of the polygon scanline table: seven 32-bit words.
#pragma once

#include <cstdint>

struct QLDrawPolygonEdge {
    int32_t mlState = 0;
    int32_t mlUpperX = 0;  // the end with the smaller y
    int32_t mlUpperY = 0;
    int32_t mlLowerX = 0;
    int32_t mlLowerY = 0;
    int32_t mlRunningX = 0;  // 16.16: upper x * 65536 + 0x8000
    int32_t mlStepX = 0;     // 16.16 x step per row
};

// Integer pixel rectangle of the blits: right and bottom are exclusive.
#pragma once

#include <cstdint>

#include "engine/QLDrawBox.h"

struct QLDrawRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    // Each coordinate truncated toward zero.
    static QLDrawRect FromBox(const QLDrawBox& box) {
        return {QLDrawTrunc(box.mMin.x), QLDrawTrunc(box.mMin.y), QLDrawTrunc(box.mMax.x), QLDrawTrunc(box.mMax.y)};
    }
};

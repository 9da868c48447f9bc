// Integer display point.
#pragma once

#include <cstdint>

struct QLDisPoint2D {
    int32_t x = 0;
    int32_t y = 0;
};

// Integer display vector (sizes and offsets in pixels).
#pragma once

#include <cstdint>

#include "engine/QLDrawBox.h"

class QLDisVector2D {
public:
    // Callers may not rely on the value of a default-made vector.
    QLDisVector2D() = default;
    QLDisVector2D(const QLDisVector2D&) = default;
    QLDisVector2D& operator=(const QLDisVector2D&) = default;
    QLDisVector2D(int32_t vx, int32_t vy) : x(vx), y(vy) {}
    // From a geometry vector, components truncated toward zero.
    template <QLDrawPointLike Vector>
    explicit QLDisVector2D(const Vector& v)
        : x(QLDrawTrunc(static_cast<float>(v.x))), y(QLDrawTrunc(static_cast<float>(v.y))) {}

    int32_t x = 0;
    int32_t y = 0;
};

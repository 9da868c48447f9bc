// Integer display box for dirty rectangles: maxima are exclusive (one past
// the last pixel). The empty box has minima 32767 and maxima -32767, so the
// first expansion replaces all four.
#pragma once

#include <cstdint>

#include "engine/QLDisPoint2D.h"
#include "engine/QLDrawBox.h"

class QLDisBox2D {
public:
    QLDisBox2D();
    QLDisBox2D(const QLDisBox2D&) = default;
    QLDisBox2D& operator=(const QLDisBox2D&) = default;
    // Note the argument order: both minima first.
    QLDisBox2D(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY);
    // Minima truncated; maxima truncated plus one.
    explicit QLDisBox2D(const QLDrawBox& box);
    template <QLDrawBoxLike Box>
    explicit QLDisBox2D(const Box& box) : QLDisBox2D(QLDrawBox(box)) {}

    void Expand(int32_t x, int32_t y);
    void Expand(const QLDisPoint2D& p) { Expand(p.x, p.y); }
    void Expand(const QLDisBox2D& other);
    void Expand(QLDisBox2D& out, const QLDisBox2D& other) const;
    // The overlap, not normalised: boxes apart leave a minimum at or above
    // its maximum.
    void Clip(const QLDisBox2D& other);
    void Clip(QLDisBox2D& out, const QLDisBox2D& other) const;

    bool operator==(const QLDisBox2D&) const = default;

    int32_t mlMinX;
    int32_t mlMaxX;
    int32_t mlMinY;
    int32_t mlMaxY;
};

/*
 * Grows and intersects integer rectangles whose maxima lie one past the last pixel.
 */
#include "engine/QLDisBox2D.h"

#include <algorithm>

QLDisBox2D::QLDisBox2D() : mlMinX(32767), mlMaxX(-32767), mlMinY(32767), mlMaxY(-32767) {}

QLDisBox2D::QLDisBox2D(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY)
    : mlMinX(minX), mlMaxX(maxX), mlMinY(minY), mlMaxY(maxY) {}

// The one is added in double and truncated again, so a maximum already saturated at INT32_MAX
// stays there instead of overflowing. Maxima of 3.0 and 3.9 both give 4.
QLDisBox2D::QLDisBox2D(const QLDrawBox& box)
    : mlMinX(QLDrawTrunc(box.mMin.x)),
      mlMaxX(QLDrawTrunc(static_cast<double>(QLDrawTrunc(box.mMax.x)) + 1.0)),
      mlMinY(QLDrawTrunc(box.mMin.y)),
      mlMaxY(QLDrawTrunc(static_cast<double>(QLDrawTrunc(box.mMax.y)) + 1.0)) {}

void QLDisBox2D::Expand(int32_t x, int32_t y) {
    mlMinX = std::min(mlMinX, x);
    mlMinY = std::min(mlMinY, y);
    // x + 1 saturates: INT32_MAX itself has no pixel past it.
    if (mlMaxX <= x) mlMaxX = x == INT32_MAX ? x : x + 1;
    if (mlMaxY <= y) mlMaxY = y == INT32_MAX ? y : y + 1;
}

void QLDisBox2D::Expand(const QLDisBox2D& other) {
    mlMinX = std::min(mlMinX, other.mlMinX);
    mlMinY = std::min(mlMinY, other.mlMinY);
    mlMaxX = std::max(mlMaxX, other.mlMaxX);
    mlMaxY = std::max(mlMaxY, other.mlMaxY);
}

void QLDisBox2D::Expand(QLDisBox2D& out, const QLDisBox2D& other) const {
    // `other` must not be the same object as `out`: this copy would overwrite it before it is
    // read, and the result would be this box alone.
    out = *this;
    out.Expand(other);
}

void QLDisBox2D::Clip(const QLDisBox2D& other) {
    mlMinX = std::max(mlMinX, other.mlMinX);
    mlMinY = std::max(mlMinY, other.mlMinY);
    mlMaxX = std::min(mlMaxX, other.mlMaxX);
    mlMaxY = std::min(mlMaxY, other.mlMaxY);
}

void QLDisBox2D::Clip(QLDisBox2D& out, const QLDisBox2D& other) const {
    out = *this;
    out.Clip(other);
}

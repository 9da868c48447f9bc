/*
 * Turns a pixel centre's distance from a rounded rectangle's border into coverage.
 */
#include "ShapeCoverage.h"

#include <algorithm>
#include <cmath>

float RoundRectCoverage(float x, float y, float x0, float y0, float x1, float y1, float radius) {
    const float px = x + 0.5f, py = y + 0.5f;
    // std::clamp needs ordered bounds, so radius may be at most half the shorter side.
    const float cx = std::clamp(px, x0 + radius, x1 - radius);
    const float cy = std::clamp(py, y0 + radius, y1 - radius);
    const float d = std::hypot(px - cx, py - cy) - radius;
    const float edge = std::min({px - x0, x1 - px, py - y0, y1 - py});
    return std::clamp(std::min(0.5f - d, edge + 0.5f), 0.0f, 1.0f);
}

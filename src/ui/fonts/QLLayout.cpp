/*
 * Converts coordinates between the screen and a frame with its own origin, one axis at a time,
 * through a shared helper that reads 0 as forward and 1 as mirrored.
 */
#include "ui/fonts/QLLayout.h"

QLLayout::QLLayout(const QLGeoBoundingBox2D& screenBox, const QLGeoPoint2D& origin, HorizontalOrientation horizontal,
                   VerticalOrientation vertical)
    : meHorizontal(horizontal), meVertical(vertical), mpointOrigin(origin) {
    // Set in the body, once origin and orientations hold their values, because the box receives
    // this frame while it is still being built.
    mboxBounding = QLLayoutBox(this, screenBox);
}

QLLayout::~QLLayout() = default;

// Orientation 1 mirrors the axis about the origin, which is its own inverse.
void QLLayout::MapTo(float& value, float origin, int orientation, MapType map) {
    if (map != ScreenToLayout && map != LayoutToScreen) return;
    // With origin 100, screen 130 becomes 30 forward or -30 mirrored; both map back to 130.
    if (orientation == 0)
        value = map == ScreenToLayout ? value - origin : origin + value;
    else if (orientation == 1)
        value = origin - value;
}

void QLLayout::HorizontalMapTo(float& x, MapType map) const { MapTo(x, mpointOrigin.x, meHorizontal, map); }

void QLLayout::VerticalMapTo(float& y, MapType map) const { MapTo(y, mpointOrigin.y, meVertical, map); }

void QLLayout::SetBoundingBox(const QLLayoutBox& box) { mboxBounding = box; }

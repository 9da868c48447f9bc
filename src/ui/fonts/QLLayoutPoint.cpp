/*
 * Converts points between screen and layout coordinates by handing each coordinate to the frame's
 * own mapping. Stored values are layout ones, so moves and comparisons need no mapping; the bounds
 * test alone goes back to the screen.
 */
#include "ui/fonts/QLLayoutPoint.h"

#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoVector2D.h"
#include "ui/fonts/QLLayout.h"

QLLayoutPoint::QLLayoutPoint() : QLLayoutObject(nullptr), x(0.0f), y(0.0f) {}

QLLayoutPoint::QLLayoutPoint(QLLayout* layout, float fx, float fy) : QLLayoutObject(layout), x(fx), y(fy) {}

// The base is initialized first, so the assignment in the body already has the frame to map
// through.
QLLayoutPoint::QLLayoutPoint(QLLayout* layout, const QLGeoPoint2D& screen) : QLLayoutObject(layout), x(0.0f), y(0.0f) {
    *this = screen;
}

QLLayoutPoint::QLLayoutPoint(const QLLayoutPoint& other) = default;

QLLayoutPoint::~QLLayoutPoint() = default;

QLLayoutPoint& QLLayoutPoint::operator=(const QLLayoutPoint& other) = default;

QLLayoutPoint& QLLayoutPoint::operator=(const QLGeoPoint2D& screen) {
    x = screen.x;
    y = screen.y;
    if (mpLayout != nullptr) {
        mpLayout->HorizontalMapTo(x, QLLayout::ScreenToLayout);
        mpLayout->VerticalMapTo(y, QLLayout::ScreenToLayout);
    }
    return *this;
}

QLLayoutPoint::operator QLGeoPoint2D() const {
    // The mapping works in place, so copies keep this point unchanged.
    float sx = x;
    float sy = y;
    if (mpLayout != nullptr) {
        mpLayout->HorizontalMapTo(sx, QLLayout::LayoutToScreen);
        mpLayout->VerticalMapTo(sy, QLLayout::LayoutToScreen);
    }
    return QLGeoPoint2D(sx, sy);
}

void QLLayoutPoint::SetPosition(float fx, float fy) {
    x = fx;
    y = fy;
}

QLLayoutPoint& QLLayoutPoint::operator+=(const QLGeoVector2D& vector) {
    x += vector.x;
    y += vector.y;
    return *this;
}

// Not a total order: of (5, 1) and (3, 2), neither is greater.
bool QLLayoutPoint::operator>(const QLLayoutPoint& other) const { return x > other.x && y > other.y; }

bool QLLayoutPoint::IsInsideLayout() const {
    // Without a frame there is no box, so the point counts as outside.
    if (mpLayout == nullptr) return false;
    const QLGeoBoundingBox2D screenBox = mpLayout->GetBoundingBox();
    return screenBox.IsInside_p(static_cast<QLGeoPoint2D>(*this));
}

/*
 * Keeps a rectangle in layout coordinates as two corner points tied to one layout. The
 * constructors that take coordinates or points finish with CheckCorners, which sorts the corners
 * so that the minimum is the smaller on both axes. Clip, shifting and the conversion to a screen
 * box build on that order.
 */
#include "ui/fonts/QLLayoutBox.h"

#include <algorithm>

#include "geometry/QLGeoVector2D.h"

QLLayoutBox::QLLayoutBox() : QLLayoutObject(nullptr) {}

QLLayoutBox::QLLayoutBox(QLLayout* layout, float x1, float y1, float x2, float y2)
    : QLLayoutObject(layout), mpointMin(layout, x1, y1), mpointMax(layout, x2, y2) {
    CheckCorners();
}

// The layout comes from the first point; the second one's coordinates are taken as they stand, so
// both should belong to the same frame.
QLLayoutBox::QLLayoutBox(const QLLayoutPoint& a, const QLLayoutPoint& b)
    : QLLayoutObject(a.GetLayout()), mpointMin(a), mpointMax(b) {
    CheckCorners();
}

QLLayoutBox::QLLayoutBox(const QLLayoutPoint& corner, float width, float height)
    : QLLayoutObject(corner.GetLayout()),
      mpointMin(corner),
      mpointMax(corner.GetLayout(), corner.x + width, corner.y + height) {
    CheckCorners();
}

QLLayoutBox::QLLayoutBox(QLLayout* layout, const QLGeoBoundingBox2D& screen)
    : QLLayoutObject(layout), mpointMin(layout, screen.GetMin()), mpointMax(layout, screen.GetMax()) {
    CheckCorners();
}

QLLayoutBox::QLLayoutBox(const QLLayoutBox& other) = default;

QLLayoutBox::~QLLayoutBox() = default;

QLLayoutBox& QLLayoutBox::operator=(const QLLayoutBox& other) = default;

// A mirrored axis or a negative width swaps the corners: a corner at x = 90 and another at 50
// become 50 and 90.
void QLLayoutBox::CheckCorners() {
    const float minX = std::min(mpointMin.x, mpointMax.x);
    const float maxX = std::max(mpointMin.x, mpointMax.x);
    const float minY = std::min(mpointMin.y, mpointMax.y);
    const float maxY = std::max(mpointMin.y, mpointMax.y);
    mpointMin = QLLayoutPoint(mpLayout, minX, minY);
    mpointMax = QLLayoutPoint(mpLayout, maxX, maxY);
}

// Leaves the corners unsorted on purpose: clipping 0..10 against 20..30 gives a minimum of 20 and
// a maximum of 10, which shows that nothing overlaps. Sorting would turn that into a real box from
// 10 to 20.
QLLayoutBox QLLayoutBox::Clip(const QLLayoutBox& other) const {
    QLLayoutBox result;
    result.mpLayout = mpLayout;
    result.mpointMin = QLLayoutPoint(mpLayout, std::max(mpointMin.x, other.mpointMin.x),
                                     std::max(mpointMin.y, other.mpointMin.y));
    result.mpointMax = QLLayoutPoint(mpLayout, std::min(mpointMax.x, other.mpointMax.x),
                                     std::min(mpointMax.y, other.mpointMax.y));
    return result;
}

QLLayoutBox& QLLayoutBox::operator+=(const QLGeoVector2D& vector) {
    mpointMin += vector;
    mpointMax += vector;
    return *this;
}

bool QLLayoutBox::IsInsideLayout() const { return mpointMin.IsInsideLayout() && mpointMax.IsInsideLayout(); }

QLLayoutBox::operator QLGeoBoundingBox2D() const {
    const QLGeoPoint2D a = mpointMin;
    const QLGeoPoint2D b = mpointMax;
    // Sorted again, since going back over a mirrored axis reverses the order of the corners.
    return QLGeoBoundingBox2D(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

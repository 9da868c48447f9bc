// A point in layout coordinates: its frame's origin and axis directions
// turn it into a screen point and back. A point without a frame maps to
// itself.
#pragma once

#include "geometry/QLGeoPoint2D.h"
#include "ui/fonts/QLLayoutObject.h"

class QLGeoVector2D;

class QLLayoutPoint : public QLLayoutObject {
public:
    QLLayoutPoint();
    QLLayoutPoint(QLLayout* layout, float fx, float fy);
    // A screen point taken into the frame.
    QLLayoutPoint(QLLayout* layout, const QLGeoPoint2D& screen);
    QLLayoutPoint(const QLLayoutPoint& other);
    ~QLLayoutPoint() override;

    QLLayoutPoint& operator=(const QLLayoutPoint& other);
    // Keeps the frame; the screen point is taken into it.
    QLLayoutPoint& operator=(const QLGeoPoint2D& screen);
    // The screen point.
    operator QLGeoPoint2D() const;

    void SetPosition(float fx, float fy);
    QLLayoutPoint& operator+=(const QLGeoVector2D& vector) override;
    // Strictly greater on both axes, in layout coordinates.
    bool operator>(const QLLayoutPoint& other) const;
    // Inside the frame's bounding box, borders included.
    bool IsInsideLayout() const override;

    float x;
    float y;
};

// A rectangle in layout coordinates, kept as a min and a max corner of
// the same frame.
#pragma once

#include "geometry/QLGeoBoundingBox2D.h"
#include "ui/fonts/QLLayoutObject.h"
#include "ui/fonts/QLLayoutPoint.h"

class QLLayoutBox : public QLLayoutObject {
public:
    QLLayoutBox();
    QLLayoutBox(QLLayout* layout, float x1, float y1, float x2, float y2);
    // Takes the frame of the first point.
    QLLayoutBox(const QLLayoutPoint& a, const QLLayoutPoint& b);
    QLLayoutBox(const QLLayoutPoint& corner, float width, float height);
    // A screen box taken into the frame.
    QLLayoutBox(QLLayout* layout, const QLGeoBoundingBox2D& screen);
    QLLayoutBox(const QLLayoutBox& other);
    ~QLLayoutBox() override;
    QLLayoutBox& operator=(const QLLayoutBox& other);

    // Sorts the corners into min and max per axis and gives both corners
    // the box's frame.
    void CheckCorners();
    // The overlap, in this box's frame; min exceeds max when they are apart.
    QLLayoutBox Clip(const QLLayoutBox& other) const;
    QLLayoutBox& operator+=(const QLGeoVector2D& vector) override;
    bool IsInsideLayout() const override;
    // Both corners mapped to the screen, sorted, as a non-empty box.
    operator QLGeoBoundingBox2D() const;

    QLLayoutPoint mpointMin;
    QLLayoutPoint mpointMax;
};

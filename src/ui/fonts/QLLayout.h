// A coordinate frame with its own origin (a screen point) and axis
// directions, in which the rich-text layout places its items.
#pragma once

#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"
#include "ui/fonts/QLLayoutBox.h"

class QLLayout {
public:
    enum HorizontalOrientation { LeftToRight = 0, RightToLeft = 1 };
    enum VerticalOrientation { TopToBottom = 0, BottomToTop = 1 };
    // A fixed type: other values reach these calls and are left alone.
    enum MapType : int { ScreenToLayout = 0, LayoutToScreen = 1 };

    // The bounding box is the screen box taken into the frame.
    QLLayout(const QLGeoBoundingBox2D& screenBox, const QLGeoPoint2D& origin, HorizontalOrientation horizontal,
             VerticalOrientation vertical);
    QLLayout(const QLLayout&) = delete;
    QLLayout& operator=(const QLLayout&) = delete;
    virtual ~QLLayout();

    // Map one coordinate in place; unknown values leave it unchanged.
    void HorizontalMapTo(float& x, MapType map) const;
    void VerticalMapTo(float& y, MapType map) const;

    void SetBoundingBox(const QLLayoutBox& box);
    const QLLayoutBox& GetBoundingBox() const { return mboxBounding; }
    const QLGeoPoint2D& GetOrigin() const { return mpointOrigin; }
    HorizontalOrientation GetHorizontalOrientation() const { return meHorizontal; }
    VerticalOrientation GetVerticalOrientation() const { return meVertical; }

private:
    static void MapTo(float& value, float origin, int orientation, MapType map);

    HorizontalOrientation meHorizontal;
    VerticalOrientation meVertical;
    QLGeoPoint2D mpointOrigin;
    QLLayoutBox mboxBounding;
};

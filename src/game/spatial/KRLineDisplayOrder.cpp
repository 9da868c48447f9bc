#include "game/spatial/KRLineDisplayOrder.h"

#include "geometry/QLGeoVector2D.h"

uint32_t KRLineDisplayOrder::mulNumberOfZones = 0;

int32_t KRLineDisplayOrder::GetDisplayOrderBias(const QLGeoPoint2D& point, bool lineOnly) const {
    const QLGeoVector2D along(p2.x - p1.x, p2.y - p1.y);
    const QLGeoVector2D toPoint(point.x - p1.x, point.y - p1.y);
    const float side = along.Det(toPoint);
    if (mbFirstLine != 0) {
        if (side > 0.0f) return mlBase + 2;
        if (lineOnly) return mlBase;
    } else if (lineOnly || side < 0.0f) {
        return mlBase;
    }
    // The vehicle's side of its track decides; a vehicle keeps no track
    // points yet, which answers the base.
    return mlBase;
}

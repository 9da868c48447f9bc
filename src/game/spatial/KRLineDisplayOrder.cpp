/*
 * Picks the drawing bias of a point from its side of the line and, when that leaves it open, from
 * its place along the vehicle's track.
 */
#include "game/spatial/KRLineDisplayOrder.h"

#include "game/spatial/KRMobileInterface.h"
#include "geometry/QLGeoVector2D.h"

uint32_t KRLineDisplayOrder::mulNumberOfZones = 0;

int32_t KRLineDisplayOrder::GetDisplayOrderBias(const QLGeoPoint2D& point, bool lineOnly) const {
    const QLGeoVector2D along(p2.x - p1.x, p2.y - p1.y);
    const QLGeoVector2D toPoint(point.x - p1.x, point.y - p1.y);
    const float side = along.Det(toPoint);
    // A point exactly on the line has side 0 and, unless lineOnly is set, goes on to the track
    // test.
    if (mbFirstLine != 0) {
        if (side > 0.0f) return mlBase + 2;
        if (lineOnly) return mlBase;
    } else if (lineOnly || side < 0.0f) {
        return mlBase;
    }
    // Ahead of or behind the vehicle along its track.
    if (mpVehicle == nullptr) return mlBase;
    QLGeoPoint2D first, last;
    if (!mpVehicle->GetTrackEnds(first, last)) return mlBase;
    const QLGeoVector2D t(last.x - first.x, last.y - first.y);
    const QLGeoPoint2D at = mpVehicle->GetMobileMapPoint();
    const float s = QLGeoVector2D(point.x - at.x, point.y - at.y) * t;
    // The +2 goes to the points towards the track's larger-y end: ahead of the vehicle when the
    // track runs to larger y, behind it when it runs to smaller y.
    if (t.y > 0.0f) return s > 0.0f ? mlBase + 2 : mlBase;
    return s > 0.0f ? mlBase : mlBase + 2;
}

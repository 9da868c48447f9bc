// The level engine's diagnostics of the level data: bad patrol-path legs
// and badly placed boxes, kept for the view to draw.
#include "game/level/KREngine.h"
#include "game/spatial/KRWaypoint.h"

namespace {
constexpr uint16_t kRed = 0xF000;
constexpr uint16_t kBlack = 0x0000;
}  // namespace

void KREngine::AddBadPathToDisplay(const QLArray<KRWaypoint*>* path, uint16_t index) {
    if (path == nullptr) return;
    for (KRdisplayPolyLine* record : mlistBadPolyLines) {
        if (record->mpWaypoints != path) continue;
        if (index < record->marrayColours.Count()) record->marrayColours[index] = kRed;
        return;
    }
    auto* record = new KRdisplayPolyLine;
    record->mpWaypoints = path;
    for (int i = 0; i + 1 < path->Count(); ++i) {
        const KRWaypoint* a = (*path)[i];
        const KRWaypoint* b = (*path)[i + 1];
        record->marraySegments.InsertLast(QLGeoSegment2D(QLGeoPoint2D(a->mswX, a->mswY), QLGeoPoint2D(b->mswX, b->mswY)));
        record->marrayColours.InsertLast(i == index ? kRed : kBlack);
    }
    mlistBadPolyLines.InsertLast(record);
}

void KREngine::AddBadBoxToDisplay(const QLGeoBoundingBox2D& box) {
    const QLGeoPoint2D& low = box.GetMin();
    const QLGeoPoint2D& high = box.GetMax();
    const QLGeoPoint2D corners[5] = {low, {low.x, high.y}, high, {high.x, low.y}, low};
    auto* record = new KRdisplayPolyLine;
    for (int i = 0; i < 4; ++i) {
        record->marraySegments.InsertLast(QLGeoSegment2D(corners[i], corners[i + 1]));
        record->marrayColours.InsertLast(kRed);
    }
    mlistBadPolyLines.InsertLast(record);
}

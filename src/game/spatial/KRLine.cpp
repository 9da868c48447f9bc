/*
 * Tests, loads and draws a level line. Both loaders end in ReadSegment, behind a sub-reader
 * limited to the record's size, and Display passes the line itself to DrawClipped.
 */
#include "game/spatial/KRLine.h"

#include "engine/QLDrawManager.h"
#include "engine/QLRecordReader.h"
#include "geometry/QLGeoIntersection2D.h"

bool KRLine::IsCrossed(const QLGeoSegment2D& segment) const {
    if (!IsIntersecting(segment)) return false;
    const QLGeoVector2D v = segment.p1 - p1;
    // A segment that starts on the line's carrier does not cross it.
    if ((p2 - p1).Det(v) == 0.0f) return false;
    // With a line from (0, 0) to (10, 0), a vertical segment through x = 0 gives zero here and
    // does not cross, while one through x = 10 does.
    return (segment.p2 - segment.p1).Det(v) != 0.0f;
}

bool KRLine::ReadSegment(QLRecordReader& record) {
    int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Locals take the fields first, so a short record leaves the line's points unchanged.
    if (!record.Read(x1) || !record.Read(y1) || !record.Read(x2) || !record.Read(y2)) return false;
    p1 = QLGeoPoint2D(x1, y1);
    p2 = QLGeoPoint2D(x2, y2);
    return true;
}

int KRLine::LoadFromFile(QLRecordReader& parent) {
    QLRecordReader record(parent, "line", kRecordSize);
    const bool read = ReadSegment(record);
    // Finish stands first so that the sub-reader is closed even when the read failed.
    return record.Finish() && read ? kRecordSize : -1;
}

int KRLine::LoadFromFile(QLFile& file) {
    QLRecordReader reader(file, "line");
    return LoadFromFile(reader);
}

void KRLine::DrawClipped(QLDrawManager* manager, const QLGeoSegment2D& segment, const QLGeoBoundingBox2D& viewBox,
                         float zoom, unsigned short colour) {
    if (manager == nullptr) return;
    const QLGeoIntersection2D clipped = viewBox.Clip(segment);
    // A line that misses the box or only touches it at a point draws nothing.
    if (clipped.GetType() != QLGeoIntersection2D::kSegment) return;
    const QLGeoVector2D origin(viewBox.GetMin());
    QLGeoPoint2D from = clipped.GetSegment().p1 - origin;
    QLGeoPoint2D to = clipped.GetSegment().p2 - origin;
    if (zoom != 1.0f) {
        // Zoom applies after the corner is subtracted: with corner (100, 50) and zoom 2, (130, 60)
        // lands at (60, 20).
        from = from * zoom;
        to = to * zoom;
    }
    manager->DrawLine(0, from, to, colour);
}

void KRLine::Display(QLDrawManager* manager, QLGeoBoundingBox2D viewBox, float zoom, unsigned short colour) {
    DrawClipped(manager, *this, viewBox, zoom, colour);
}

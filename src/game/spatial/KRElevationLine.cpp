/*
 * Loads a step between two projection areas and draws it, plainly or as a highlight that runs out
 * by itself.
 */
#include "game/spatial/KRElevationLine.h"

#include "engine/QLRecordReader.h"
#include "game/spatial/KRFastFindGrid.h"

int KRElevationLine::LoadFromFile(QLRecordReader& parent, KRFastFindGrid* grid) {
    QLRecordReader record(parent, parent.RecordName() + ", elevation line", kRecordSize);
    uint16_t first = 0, second = 0;
    if (!ReadSegment(record) || !record.Read(first) || !record.Read(second)) return -1;
    const int areas = grid->mArrayProjectionAreas.Count();
    // Index 0 stands for none, so with 5 areas the usable numbers are 1 to 4. Both are checked
    // before either pointer is set.
    for (uint16_t number : {first, second})
        if (number != 0 && number >= areas) {
            record.Fail("projection area %u is beyond the %d of the level", number, areas);
            return -1;
        }
    mpFirstObstacle = first != 0 ? grid->mArrayProjectionAreas[first] : nullptr;
    mpSecondObstacle = second != 0 ? grid->mArrayProjectionAreas[second] : nullptr;
    return record.Finish() ? kRecordSize : -1;
}

void KRElevationLine::Display(QLDrawManager* manager, QLGeoBoundingBox2D viewBox, float zoom, unsigned short colour) {
    if (muwHighlightTicks == 0) {
        DrawClipped(manager, *this, viewBox, zoom, colour);
        return;
    }
    // Counted in drawings, not game ticks: a value of 3 gives three highlighted drawings, then the
    // plain line returns.
    --muwHighlightTicks;
    const QLGeoVector2D down(0.0f, 1.0f);
    DrawClipped(manager, QLGeoSegment2D(p1 + down, p2 + down), viewBox, zoom, muwHighlightColour);
    DrawClipped(manager, QLGeoSegment2D(p1 - down, p2 - down), viewBox, zoom, muwHighlightColour);
}

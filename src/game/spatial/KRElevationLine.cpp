#include "game/spatial/KRElevationLine.h"

void KRElevationLine::Display(QLDrawManager* manager, QLGeoBoundingBox2D viewBox, float zoom, unsigned short colour) {
    if (muwHighlightTicks == 0) {
        DrawClipped(manager, *this, viewBox, zoom, colour);
        return;
    }
    --muwHighlightTicks;
    const QLGeoVector2D down(0.0f, 1.0f);
    DrawClipped(manager, QLGeoSegment2D(p1 + down, p2 + down), viewBox, zoom, muwHighlightColour);
    DrawClipped(manager, QLGeoSegment2D(p1 - down, p2 - down), viewBox, zoom, muwHighlightColour);
}

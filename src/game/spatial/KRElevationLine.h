// A step between two ground planes (projection areas). An actor whose step
// crosses it moves onto the other area and lights the line up for a few
// drawings.
#pragma once

#include <cstdint>

#include "game/spatial/KRLine.h"

class KRFastFindGrid;
class KRSightObstacle;

class KRElevationLine : public KRLine {
public:
    // Bytes of the elevation-line record.
    static constexpr int kRecordSize = 12;

    KRElevationLine() { mulType = kLineElevation | kLineCrossing; }

    // The segment, then the numbers of its two projection areas in the
    // grid's list (0 for none): its size, or -1 after the reader reported
    // the problem (a number beyond the grid's list among them).
    int LoadFromFile(QLRecordReader& parent, KRFastFindGrid* grid);

    // While highlight drawings are left, one is spent: the line is drawn
    // twice in the highlight colour, one pixel below and one above.
    void Display(QLDrawManager* manager, QLGeoBoundingBox2D viewBox, float zoom, unsigned short colour) override;

    uint16_t muwHighlightTicks = 0;
    uint16_t muwHighlightColour = 0;
    KRSightObstacle* mpFirstObstacle = nullptr;
    KRSightObstacle* mpSecondObstacle = nullptr;
};

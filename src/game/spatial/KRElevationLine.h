// A step between two ground planes (projection areas). An actor whose step
// crosses it moves onto the other area and lights the line up for a few
// drawings.
#pragma once

#include <cstdint>

#include "game/spatial/KRLine.h"

class KRSightObstacle;

class KRElevationLine : public KRLine {
public:
    KRElevationLine() { mulType = kLineElevation | kLineCrossing; }

    // While highlight drawings are left, one is spent: the line is drawn
    // twice in the highlight colour, one pixel below and one above.
    void Display(QLDrawManager* manager, QLGeoBoundingBox2D viewBox, float zoom, unsigned short colour) override;

    uint16_t muwHighlightTicks = 0;
    uint16_t muwHighlightColour = 0;
    KRSightObstacle* mpFirstObstacle = nullptr;
    KRSightObstacle* mpSecondObstacle = nullptr;
};

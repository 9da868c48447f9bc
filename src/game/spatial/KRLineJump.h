// A line on the ground below a balcony edge from which a character jumps
// onto a horse; it belongs to its jump sector.
#pragma once

#include "game/spatial/KRLine.h"
#include "geometry/QLGeoSegment2D.h"

class KRSectorJump;

class KRLineJump : public KRLine {
public:
    KRLineJump() { mulType = kLineJump; }

    // The balcony edge: the line raised by each end's balcony height.
    QLGeoSegment2D GetSegmentBalconMap() const;

    KRSectorJump* mpSectorJump = nullptr;
    KRSector* mpMotionArea = nullptr;
    float mfStartValue = 0.0f;
    float mfEndValue = 0.0f;
    float mfStartBalconyHeight = 0.0f;
    float mfEndBalconyHeight = 0.0f;
    float mfStartZ = 0.0f;
    float mfEndZ = 0.0f;
};

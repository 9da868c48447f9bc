// One motion area of the motion hunk: its sector (a lift on the last layer)
// and its boundary segments in file order. The path finder's per-layer
// tables hold them; the sector belongs to the grid.
#pragma once

#include "engine/QLArray.h"
#include "geometry/QLGeoSegment2D.h"

class KRSectorMotionArea;

struct KRmotionArea {
    KRSectorMotionArea* mpSector = nullptr;
    QLArray<QLGeoSegment2D> marraySegments;
};

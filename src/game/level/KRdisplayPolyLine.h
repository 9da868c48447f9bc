// A diagnostic drawn over the view every frame: a badly placed NPC's box
// or a patrol path with its bad legs in red.
#pragma once

#include <cstdint>

#include "engine/QLArray.h"
#include "geometry/QLGeoSegment2D.h"

class KRWaypoint;

struct KRdisplayPolyLine {
    QLArray<QLGeoSegment2D> marraySegments;  // level coordinates
    QLArray<uint16_t> marrayColours;        // RGB565, one per segment
    const QLArray<KRWaypoint*>* mpWaypoints = nullptr;  // the path it shows; none for a box
};

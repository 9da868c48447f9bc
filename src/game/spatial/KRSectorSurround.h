// A way-point ring of the villains' surround manoeuvre: the area, then the
// way points with a flag each and the distance walked along the ring up to
// each. A ring whose ends meet is closed and drops its last position.
#pragma once

#include <cstdint>

#include "engine/QLArray.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRposition.h"

class KRSectorSurround : public KRSector {
public:
    // The max-norm distance within which the last way point closes the ring.
    static constexpr float kClosingDistance = 10.0f;
    static constexpr int kWayPointSize = 9;

    KRSectorSurround() : KRSector(KRsectorTypeSurroundArea) {}

    // The polygon, u16 count m, m way points of i16 x, i16 y, u16 sector
    // (0xFFFF none, through the grid's sector table), u16 level and a flag
    // byte: 2 + 4n + 2 + 9m bytes, or -1 after the reader reported.
    int LoadFromFile(QLRecordReader& parent);
    int LoadFromFile(QLFile& file);

    QLArray<KRposition> marrayPositions;
    QLArray<uint8_t> marrayFlags;       // one per way point read
    QLArray<uint16_t> marrayDistances;  // one per way point read
    uint8_t mbClosed = 0;
};

// A place where an NPC rests, facing its direction.
#pragma once

#include <cstdint>

#include "game/spatial/KRposition.h"

class QLFile;
class QLRecordReader;

class KRSiestaPoint {
public:
    static constexpr int kRecordSize = 10;

    virtual ~KRSiestaPoint() = default;

    // x, y, sector, level, direction (stored turned half round): 10, or -1
    // after the reader reported.
    int LoadFromFile(QLRecordReader& reader);
    // The occupied flag and the marker.
    bool SerializeStatus(QLFile& file);

    KRposition mPosition;
    uint8_t mubOccupied = 0;
    uint16_t muwDirection = 0;
};

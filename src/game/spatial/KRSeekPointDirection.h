// A level record of a place to search and the direction to look in; the AI
// merges it into a nearby seek point or makes a new one.
#pragma once

#include <cstdint>

#include "game/spatial/KRposition.h"

class QLRecordReader;

struct KRSeekPointDirection {
    static constexpr int kRecordSize = 10;

    // x, y, sector, level, direction (stored turned half round): 10, or -1
    // after the reader reported.
    int LoadFromFile(QLRecordReader& reader);

    KRposition mPosition;
    uint16_t muwDirection = 0;
};

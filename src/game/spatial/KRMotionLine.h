// A line bodies may not cross: the base of the repulsive line.
#pragma once

#include <cstdint>

#include "game/spatial/KRLine.h"

class KRMotionLine : public KRLine {
public:
    KRMotionLine() { mulType |= kLineMotion; }

    int16_t mswSectorNumber = -1;  // the sector whose border it is
};

// Display-order lines: so far only the number of display zones, which the
// level sets and from which a sprite's lowest display-order bias follows.
#pragma once

#include <cstdint>

class KRLineDisplayOrder {
public:
    static uint32_t mulNumberOfZones;
};

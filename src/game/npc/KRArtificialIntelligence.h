// The NPCs' artificial intelligence. So far what a level file sets of it:
// the standard radius of the view polygons.
#pragma once

#include <cstdint>

class KRArtificialIntelligence {
public:
    static uint16_t muwStandardViewPolygonRadius;
};

// A typed polygon area of a level. So far only its serial number, by which
// elements, saved games and level files name the sector; the polygon, the
// type mask and the kinds come with the spatial model.
#pragma once

#include <cstdint>

class KRSector {
public:
    virtual ~KRSector() = default;

    int16_t mswNumber = 0;
};

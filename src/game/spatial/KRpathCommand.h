// A switch command of the path graph: kind 0 toggles one switch of one
// layer and area; other kinds do nothing.
#pragma once

#include <cstdint>

struct KRpathCommand {
    uint8_t mubKind = 0;
    uint16_t muwLayer = 0;
    uint16_t muwArea = 0;
    uint16_t muwSwitch = 0;
};

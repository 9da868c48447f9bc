// How a flight (jump) is timed: by its row, or by the height it loses.
#pragma once

#include <cstdint>

enum KRflightstyle : uint32_t {
    KRflightstyleAnimation = 0,
    KRflightstyleFall = 1,
};

// Counts of the frame store's frames by where their data is.
#pragma once

#include <cstdint>

struct KRframeCacheInfo {
    uint32_t mulNonPagedFrames = 0;  // resident for good
    uint32_t mulPagedOutFrames = 0;  // no resident copy
    uint32_t mulResidentFrames = 0;  // a resident copy, paged or not
    uint32_t mulPagedOutBytes = 0;
    uint32_t mulResidentBytes = 0;
};

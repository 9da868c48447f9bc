// A block of a frame memory heap: free, or handed out.
#pragma once

#include <cstdint>

struct KRmemoryBlock {
    uint16_t* mpuwAddress = nullptr;
    uint32_t mulSize = 0;  // bytes
    uint16_t muwHeap = 0;  // index of the heap it lies in
};

// One 2 MiB heap of the frame memory manager.
#pragma once

#include <cstdint>

struct KRheapBlock {
    uint8_t* mpMemory = nullptr;
    uint16_t muwUsedBlocks = 0;  // blocks handed out and not yet returned
};

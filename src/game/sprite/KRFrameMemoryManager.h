// Memory for the resident copies of paged frames and the frame loader's
// scratch buffers. It takes memory from the system in 2 MiB heaps, cuts
// blocks from them by best fit (from the low end of the chosen free
// block), keeps the free blocks in address order and merges a returned
// block with its free neighbours in the same heap; a heap with no block in
// use goes back to the system while another heap remains. Paging frames in
// and out thus costs no system allocation while the heaps have room.
#pragma once

#include <cstdint>

#include "engine/QLArray.h"
#include "engine/QLList.h"
#include "game/sprite/KRheapBlock.h"
#include "game/sprite/KRmemoryBlock.h"

class KRFrameMemoryManager {
public:
    static constexpr uint32_t kHeapSize = 2 * 1024 * 1024;

    // Starts with one heap.
    KRFrameMemoryManager();
    // Frees every heap; blocks still handed out become invalid.
    ~KRFrameMemoryManager();
    KRFrameMemoryManager(const KRFrameMemoryManager&) = delete;
    KRFrameMemoryManager& operator=(const KRFrameMemoryManager&) = delete;

    // A block of `size` bytes (rounded up to an even count of at least 2),
    // or null when the request is above one heap or the system has no
    // memory for a new heap.
    uint16_t* AllocMem(uint32_t size);
    // 1 when `address` starts a block handed out, which is then returned;
    // 0 otherwise, changing nothing.
    int FreeMem(uint16_t* address);
    // Puts a free block into the free list in address order, merged with
    // the free blocks of its heap that it touches; the position it worked at.
    int InsertBlockSorted(KRmemoryBlock& block);
    int Optimize() { return 1; }
    uint32_t GetMemoryAllocatedReal() const { return static_cast<uint32_t>(marrayHeaps.Count()) * kHeapSize; }

    QLList<KRmemoryBlock> mlistFreeBlocks;  // ascending addresses
    QLList<KRmemoryBlock> mlistUsedBlocks;  // in the order handed out
    QLArray<KRheapBlock> marrayHeaps;

private:
    // Appends a heap with one free block over all of it; false when the
    // system gives no memory.
    bool AddHeap();
    void ReleaseHeap(uint16_t heap);
};

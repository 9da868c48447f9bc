#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>

#include "engine/QLArray.h"
#include "engine/QLList.h"

// Pool handing out fixed-size records from blocks of N items, so callers
// that need thousands of short-lived records per frame make no heap call for
// each. Items are raw storage: nothing is constructed or destroyed, and
// they are never freed one by one, only all together by FreeAll. The first
// block lives as long as the allocator, so a frame that fits in it
// allocates no further block.
template<class T>
class QLItemAllocator {
public:
    struct QLmemoryRange {
        uint32_t mulFirst;
        uint32_t mulCount;
    };

    struct QLmemoryBlockDescriptor {
        uint32_t mulFree;
        QLList<QLmemoryRange> mlistRanges;
    };

    explicit QLItemAllocator(unsigned int itemsPerBlock) : mulItemsPerBlock(itemsPerBlock) {
        assert(itemsPerBlock > 0);
        AddBlock();
    }

    QLItemAllocator(const QLItemAllocator&) = delete;
    QLItemAllocator& operator=(const QLItemAllocator&) = delete;

    virtual ~QLItemAllocator() {
        for (int i = marrBlocks.Count() - 1; i >= 0; --i)
            FreeBlock(marrBlocks[i]);
    }

    T* AllocMem() {
        int iBlock = 0;
        while (iBlock < marrDescriptors.Count() && marrDescriptors[iBlock].mulFree == 0)
            ++iBlock;
        if (iBlock == marrDescriptors.Count())
            AddBlock();

        QLmemoryBlockDescriptor& descriptor = marrDescriptors[iBlock];
        --descriptor.mulFree;
        QLmemoryRange& range = descriptor.mlistRanges[0];
        const uint32_t ulItem = range.mulFirst;
        ++range.mulFirst;
        --range.mulCount;
        if (range.mulCount == 0)
            descriptor.mlistRanges.DeleteFirst();
        return marrBlocks[iBlock] + ulItem;
    }

    void FreeAll() {
        for (int i = marrBlocks.Count() - 1; i >= 1; --i)
            FreeBlock(marrBlocks[i]);
        marrBlocks.Resize(1);
        marrDescriptors.Destroy();
        marrDescriptors.InsertLast(FreshDescriptor());
    }

    int BlockCount() const { return marrBlocks.Count(); }
    uint32_t ItemsPerBlock() const { return mulItemsPerBlock; }

private:
    QLmemoryBlockDescriptor FreshDescriptor() const {
        QLmemoryBlockDescriptor descriptor{mulItemsPerBlock, {}};
        descriptor.mlistRanges.InsertLast(QLmemoryRange{0, mulItemsPerBlock});
        return descriptor;
    }

    // Appends a block and its descriptor; on failure neither is kept.
    void AddBlock() {
        QLmemoryBlockDescriptor descriptor = FreshDescriptor();
        T* pBlock = static_cast<T*>(::operator new(sizeof(T) * mulItemsPerBlock, std::align_val_t{alignof(T)}));
        try {
            marrBlocks.InsertLast(pBlock);
        } catch (...) {
            FreeBlock(pBlock);
            throw;
        }
        try {
            marrDescriptors.InsertLast(descriptor);
        } catch (...) {
            marrBlocks.Resize(marrBlocks.Count() - 1);
            FreeBlock(pBlock);
            throw;
        }
    }

    static void FreeBlock(T* pBlock) { ::operator delete(pBlock, std::align_val_t{alignof(T)}); }

    uint32_t mulItemsPerBlock;
    QLArray<QLmemoryBlockDescriptor> marrDescriptors;
    QLArray<T*> marrBlocks;
};

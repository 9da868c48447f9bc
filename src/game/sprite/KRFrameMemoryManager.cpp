/*
 * Hands out even-sized blocks cut from large heaps and takes them back. A block sits in the free
 * list or the used list and carries the index of its heap in marrayHeaps, which ties both lists to
 * the per-heap count of blocks in use. AllocMem moves bytes from the free list to the used one and
 * FreeMem moves them back through InsertBlockSorted. When that empties a heap while another
 * exists, ReleaseHeap drops it and renumbers the heaps behind it in both lists.
 */
#include "game/sprite/KRFrameMemoryManager.h"

#include <new>

namespace {

// Blocks of different heaps are compared by address too, so compare them
// as integers.
uintptr_t Start(const KRmemoryBlock& block) { return reinterpret_cast<uintptr_t>(block.mpuwAddress); }
uintptr_t End(const KRmemoryBlock& block) { return Start(block) + (block.mulSize & ~1u); }

}  // namespace

KRFrameMemoryManager::KRFrameMemoryManager() { AddHeap(); }

KRFrameMemoryManager::~KRFrameMemoryManager() {
    for (int i = 0; i < marrayHeaps.Count(); ++i) delete[] marrayHeaps[i].mpMemory;
    mlistFreeBlocks.Destroy();
    mlistUsedBlocks.Destroy();
    marrayHeaps.Resize(0);
}

// The heap is appended before its block is built, because the block's heap index is the new last
// position of the array. With 65536 heaps the last index, 65535, still fits 16 bits.
bool KRFrameMemoryManager::AddHeap() {
    // Heap indices are 16-bit.
    if (marrayHeaps.Count() > 0xFFFF) return false;
    uint8_t* memory = new (std::nothrow) uint8_t[kHeapSize];
    if (memory == nullptr) return false;
    KRheapBlock heap;
    heap.mpMemory = memory;
    marrayHeaps.InsertLast(heap);
    KRmemoryBlock block;
    block.mpuwAddress = reinterpret_cast<uint16_t*>(memory);
    block.mulSize = kHeapSize;
    block.muwHeap = static_cast<uint16_t>(marrayHeaps.Count() - 1);
    InsertBlockSorted(block);
    return true;
}

uint16_t* KRFrameMemoryManager::AllocMem(uint32_t size) {
    // No heap could ever hold more, and a new heap would not either.
    if (size > kHeapSize) return nullptr;
    // Even sizes keep every block aligned for 16-bit words; distinct
    // addresses need at least one word.
    const uint32_t n = size < 2 ? 2 : (size + 1) & ~1u;
    for (;;) {
        // The smallest free block that holds n bytes, the lowest among equals.
        int chosen = -1;
        uint32_t choiceSize = 0;
        int index = 0;
        for (const KRmemoryBlock& block : mlistFreeBlocks) {
            // The first block is taken whatever its size, then gives way to a fitting one. For n =
            // 100 and free sizes 40, 300, 120, 120 the choice goes 40, 300, first 120; the second
            // 120 is not smaller and loses.
            if (chosen < 0 || (block.mulSize >= n && (block.mulSize < choiceSize || choiceSize < n))) {
                chosen = index;
                choiceSize = block.mulSize;
            }
            ++index;
        }
        if (chosen >= 0 && choiceSize >= n) {
            KRmemoryBlock& block = mlistFreeBlocks[chosen];
            // Copied because the free entry is deleted or moved up just below.
            KRmemoryBlock used = block;
            used.mulSize = n;
            if (block.mulSize == n) {
                mlistFreeBlocks.Delete(chosen);
            } else {
                // The remainder starts n bytes higher but still below the next free block, so the
                // list stays in address order without a new sort.
                block.mpuwAddress = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(block.mpuwAddress) + n);
                block.mulSize -= n;
            }
            ++marrayHeaps[used.muwHeap].muwUsedBlocks;
            mlistUsedBlocks.InsertLast(used);
            return used.mpuwAddress;
        }
        // A new heap is one free block of kHeapSize, and n cannot exceed that, so the next pass
        // succeeds.
        if (!AddHeap()) return nullptr;
    }
}

int KRFrameMemoryManager::FreeMem(uint16_t* address) {
    int found = -1;
    for (int i = 0; i < mlistUsedBlocks.Count(); ++i) {
        if (mlistUsedBlocks[i].mpuwAddress == address) {
            found = i;
            break;
        }
    }
    if (found < 0) return 0;
    KRmemoryBlock block = mlistUsedBlocks[found];
    --marrayHeaps[block.muwHeap].muwUsedBlocks;
    mlistUsedBlocks.Delete(found);
    // The block must be back in the free list before the heap is released, since ReleaseHeap
    // clears the heap's free blocks from there.
    InsertBlockSorted(block);
    // Only this heap can have just lost its last block in use.
    if (marrayHeaps.Count() >= 2 && marrayHeaps[block.muwHeap].muwUsedBlocks == 0) ReleaseHeap(block.muwHeap);
    return 1;
}

// Needs a heap without blocks in use. Deleting the array entry moves later heaps down one place,
// so blocks of heap 2 become blocks of heap 1 when heap 1 goes.
void KRFrameMemoryManager::ReleaseHeap(uint16_t heap) {
    delete[] marrayHeaps[heap].mpMemory;
    marrayHeaps.Delete(heap);
    for (int i = 0; i < mlistFreeBlocks.Count();) {
        KRmemoryBlock& block = mlistFreeBlocks[i];
        if (block.muwHeap == heap) {
            mlistFreeBlocks.Delete(i);
            continue;
        }
        if (block.muwHeap > heap) --block.muwHeap;
        ++i;
    }
    for (int i = 0; i < mlistUsedBlocks.Count(); ++i) {
        KRmemoryBlock& block = mlistUsedBlocks[i];
        if (block.muwHeap > heap) --block.muwHeap;
    }
}

int KRFrameMemoryManager::InsertBlockSorted(KRmemoryBlock& block) {
    const int count = mlistFreeBlocks.Count();
    int at = 0;
    while (at < count && Start(mlistFreeBlocks[at]) < Start(block)) ++at;
    if (at == count) {
        if (count > 0) {
            KRmemoryBlock& last = mlistFreeBlocks[count - 1];
            // Two heaps may happen to touch in memory; a block merged across them would span two
            // separate allocations, hence the heap check at each merge.
            if (End(last) == Start(block) && last.muwHeap == block.muwHeap) {
                last.mulSize += block.mulSize;
                return count - 1;
            }
        }
        mlistFreeBlocks.InsertLast(block);
        return count;
    }
    KRmemoryBlock& found = mlistFreeBlocks[at];
    if (Start(found) == End(block) && found.muwHeap == block.muwHeap) {
        found.mpuwAddress = block.mpuwAddress;
        found.mulSize += block.mulSize;
        // The grown block may now touch the one before it as well. With 0-99 and 200-299 free,
        // returning 100-199 first gives 100-299, then 0-299, and the entry at `at` goes.
        if (at > 0) {
            KRmemoryBlock& previous = mlistFreeBlocks[at - 1];
            if (End(previous) == Start(found) && previous.muwHeap == found.muwHeap) {
                previous.mulSize += found.mulSize;
                mlistFreeBlocks.Delete(at);
                return at - 1;
            }
        }
        return at;
    }
    if (at > 0) {
        KRmemoryBlock& previous = mlistFreeBlocks[at - 1];
        if (End(previous) == Start(block) && previous.muwHeap == block.muwHeap) {
            previous.mulSize += block.mulSize;
            return at - 1;
        }
    }
    mlistFreeBlocks.Insert(block, at);
    return at;
}

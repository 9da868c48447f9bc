// The frame memory manager: best fit from the low end, merging, heaps made
// and released, and its invariants over a long random run.
#include "game/sprite/KRFrameMemoryManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// The cases drive the manager through AllocMem and FreeMem alone, then read its public lists of
// free and used blocks and its heap array to see what each call did. Sound rebuilds the layout of
// the heaps from those lists and is the common check: the table test runs it once after each case,
// the random test after each step. The expected addresses follow from the sizes asked for, because
// a request is cut from the low end of the free block chosen. Small spacer blocks, never returned,
// keep free neighbours from merging where a case needs them apart.
constexpr uint32_t kHeap = KRFrameMemoryManager::kHeapSize;
constexpr uint32_t kMiB = 1024 * 1024;

// Addresses are compared as integers, so sums count bytes whether the pointer was to uint8_t or
// uint16_t, and blocks of different heaps can be ordered.
uintptr_t At(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Every byte of every heap in exactly one block, free blocks in address
// order and never touching within a heap, and the used counts right.
::testing::AssertionResult Sound(const KRFrameMemoryManager& m) {
    std::vector<KRmemoryBlock> free(m.mlistFreeBlocks.begin(), m.mlistFreeBlocks.end());
    for (size_t i = 1; i < free.size(); ++i) {
        // The order runs over the whole list, across heaps, and an address listed twice fails too.
        if (At(free[i - 1].mpuwAddress) >= At(free[i].mpuwAddress))
            return ::testing::AssertionFailure() << "free list out of order at " << i;
        // Two heaps may happen to lie next to each other in memory, so touching blocks are wrong
        // only when both belong to the same heap.
        if (free[i - 1].muwHeap == free[i].muwHeap &&
            At(free[i - 1].mpuwAddress) + free[i - 1].mulSize == At(free[i].mpuwAddress))
            return ::testing::AssertionFailure() << "free blocks " << i - 1 << " and " << i << " touch";
    }
    for (int h = 0; h < m.marrayHeaps.Count(); ++h) {
        std::vector<KRmemoryBlock> blocks;
        int used = 0;
        for (const KRmemoryBlock& b : m.mlistFreeBlocks)
            if (b.muwHeap == h) blocks.push_back(b);
        for (const KRmemoryBlock& b : m.mlistUsedBlocks)
            if (b.muwHeap == h) {
                blocks.push_back(b);
                ++used;
            }
        // The heap's own count is held against a recount of the used list, so a call that updates
        // one but not the other shows here.
        if (used != m.marrayHeaps[h].muwUsedBlocks)
            return ::testing::AssertionFailure() << "heap " << h << " counts " << m.marrayHeaps[h].muwUsedBlocks
                                                 << " blocks in use, the list " << used;
        // Free and used blocks were gathered one list after the other, so they must be sorted
        // before the walk below.
        std::sort(blocks.begin(), blocks.end(),
                  [](const KRmemoryBlock& a, const KRmemoryBlock& b) { return At(a.mpuwAddress) < At(b.mpuwAddress); });
        // next is where the following block has to start. With blocks of 100 and 200 bytes it goes
        // from base to base + 100 to base + 300; a gap makes the real address larger, an overlap
        // smaller.
        uintptr_t next = At(m.marrayHeaps[h].mpMemory);
        for (const KRmemoryBlock& b : blocks) {
            if (At(b.mpuwAddress) != next) return ::testing::AssertionFailure() << "heap " << h << " has a gap or overlap";
            next += b.mulSize;
        }
        // This catches bytes lost behind the last block, and also a heap with no blocks at all,
        // for which next never left the base.
        if (next != At(m.marrayHeaps[h].mpMemory) + kHeap)
            return ::testing::AssertionFailure() << "heap " << h << " is not covered to its end";
    }
    // The loop above visits existing heaps only, so a used block that kept the number of a
    // released heap would slip through without this.
    for (const KRmemoryBlock& b : m.mlistUsedBlocks)
        if (b.muwHeap >= m.marrayHeaps.Count()) return ::testing::AssertionFailure() << "a block of no heap";
    return ::testing::AssertionSuccess();
}

KRmemoryBlock FreeBlock(const KRFrameMemoryManager& m, int i) { return m.mlistFreeBlocks[i]; }

TEST(KRFrameMemoryManagerTest, CasesOfTheFreeListAndTheHeaps) {
    struct Case {
        const char* name;
        std::function<void(KRFrameMemoryManager&)> run;
    };
    const Case cases[] = {
        {"a 2 MiB request empties heap 0, the next makes heap 1",
         [](KRFrameMemoryManager& m) {
             // The request takes the whole block, and no remainder of size 0 may stay in the free
             // list.
             uint16_t* all = m.AllocMem(kHeap);
             EXPECT_EQ(At(all), At(m.marrayHeaps[0].mpMemory));
             EXPECT_TRUE(m.mlistFreeBlocks.IsEmpty());
             m.AllocMem(2);
             EXPECT_EQ(m.marrayHeaps.Count(), 2);
             EXPECT_EQ(m.mlistUsedBlocks[1].muwHeap, 1);
         }},
        {"a request one byte above every free block makes a heap",
         [](KRFrameMemoryManager& m) {
             uint16_t* a = m.AllocMem(kMiB);
             // This block stays in use and keeps the first MiB apart from the half MiB left at the
             // end.
             m.AllocMem(kMiB / 2);
             m.FreeMem(a);  // free: 1 MiB, then 0.5 MiB: 1.5 MiB in all
             ASSERT_EQ(m.mlistFreeBlocks.Count(), 2);
             m.AllocMem(kMiB + 1);
             EXPECT_EQ(m.marrayHeaps.Count(), 2);
             // Returning the first block took it out of the used list, so the half MiB is entry 0
             // and the new block entry 1.
             EXPECT_EQ(m.mlistUsedBlocks[1].muwHeap, 1);
         }},
        {"an exact fit wins over a larger block before it",
         [](KRFrameMemoryManager& m) {
             uint16_t* big = m.AllocMem(100);
             // The two 10-byte blocks keep the returned blocks from merging with each other or
             // with the rest of the heap.
             m.AllocMem(10);
             uint16_t* exact = m.AllocMem(64);
             m.AllocMem(10);
             m.FreeMem(big);
             m.FreeMem(exact);
             EXPECT_EQ(m.AllocMem(64), exact);
             // The free blocks are now 100 bytes and the large rest, so 50 bytes come from the
             // start of the 100.
             EXPECT_EQ(m.AllocMem(50), big) << "then the smallest that holds it, cut from its low end";
         }},
        {"a block between two free blocks merges all three",
         [](KRFrameMemoryManager& m) {
             uint16_t* a = m.AllocMem(100);
             uint16_t* b = m.AllocMem(200);
             uint16_t* c = m.AllocMem(300);
             // Without this spacer the third block would merge with the rest of the heap when
             // returned, and the count below would be 2.
             m.AllocMem(10);
             m.FreeMem(a);
             m.FreeMem(c);
             ASSERT_EQ(m.mlistFreeBlocks.Count(), 3);
             m.FreeMem(b);
             ASSERT_EQ(m.mlistFreeBlocks.Count(), 2);
             EXPECT_EQ(FreeBlock(m, 0).mpuwAddress, a);
             // 100 + 200 + 300 bytes, starting where the first block did.
             EXPECT_EQ(FreeBlock(m, 0).mulSize, 600u);
         }},
        {"every block returned, in any order, leaves one 2 MiB block",
         [](KRFrameMemoryManager& m) {
             std::vector<uint16_t*> blocks;
             for (uint32_t size : {64u, 1000u, 32768u, 6u, 500000u, 2u}) blocks.push_back(m.AllocMem(size));
             // The order covers the ways to merge: blocks 3 and 0 stay alone, 5 joins the free
             // rest behind it, 1 joins the block before it, 4 and 2 join both sides.
             for (int i : {3, 0, 5, 1, 4, 2}) EXPECT_EQ(m.FreeMem(blocks[i]), 1);
             ASSERT_EQ(m.mlistFreeBlocks.Count(), 1);
             EXPECT_EQ(FreeBlock(m, 0).mulSize, kHeap);
             EXPECT_EQ(At(FreeBlock(m, 0).mpuwAddress), At(m.marrayHeaps[0].mpMemory));
             EXPECT_EQ(m.marrayHeaps.Count(), 1) << "the last heap stays";
         }},
        {"the last block of heap 1 returned releases heap 1",
         [](KRFrameMemoryManager& m) {
             // Only 100 bytes stay free in heap 0, so the 200 asked for next must come from a new
             // heap.
             uint16_t* first = m.AllocMem(kHeap - 100);
             uint16_t* second = m.AllocMem(200);
             ASSERT_EQ(m.marrayHeaps.Count(), 2);
             uint8_t* heap0 = m.marrayHeaps[0].mpMemory;
             m.FreeMem(second);
             EXPECT_EQ(m.marrayHeaps.Count(), 1);
             EXPECT_EQ(m.marrayHeaps[0].mpMemory, heap0);
             EXPECT_EQ(m.mlistUsedBlocks[0].mpuwAddress, first);
         }},
        {"the last block of heap 0 returned releases it, heap 1 becomes heap 0",
         [](KRFrameMemoryManager& m) {
             uint16_t* first = m.AllocMem(kHeap - 100);
             uint16_t* second = m.AllocMem(200);
             // 300 bytes do not fit into the 100 left in heap 0 either, so heap 1 holds two
             // blocks.
             uint16_t* third = m.AllocMem(300);
             // The address is kept because it identifies the heap after its index has changed.
             uint8_t* heap1 = m.marrayHeaps[1].mpMemory;
             m.FreeMem(first);
             ASSERT_EQ(m.marrayHeaps.Count(), 1);
             EXPECT_EQ(m.marrayHeaps[0].mpMemory, heap1);
             EXPECT_EQ(m.marrayHeaps[0].muwUsedBlocks, 2);
             // Blocks store their heap by index, so both lists must be renumbered from 1 to 0 when
             // the heap in front goes.
             for (const KRmemoryBlock& b : m.mlistUsedBlocks) EXPECT_EQ(b.muwHeap, 0);
             for (const KRmemoryBlock& b : m.mlistFreeBlocks) EXPECT_EQ(b.muwHeap, 0);
             EXPECT_EQ(m.FreeMem(second), 1);
             EXPECT_EQ(m.FreeMem(third), 1);
         }},
        {"an address returned twice, or not a block's start, answers 0",
         [](KRFrameMemoryManager& m) {
             uint16_t* a = m.AllocMem(100);
             m.AllocMem(100);
             // a + 1 is two bytes into the block, since the pointer is to uint16_t.
             EXPECT_EQ(m.FreeMem(a + 1), 0);
             EXPECT_EQ(m.FreeMem(a), 1);
             EXPECT_EQ(m.FreeMem(a), 0);
             EXPECT_EQ(m.FreeMem(nullptr), 0);
         }},
        {"a request above 2 MiB answers null at once, making no heap",
         [](KRFrameMemoryManager& m) {
             EXPECT_EQ(m.AllocMem(3 * kMiB), nullptr);
             EXPECT_EQ(m.AllocMem(kHeap + 1), nullptr);
             // A refused request must leave the manager as it was, with its one heap and nothing
             // in use.
             EXPECT_EQ(m.marrayHeaps.Count(), 1);
             EXPECT_TRUE(m.mlistUsedBlocks.IsEmpty());
         }},
        {"odd and empty requests get even blocks of their own",
         [](KRFrameMemoryManager& m) {
             uint16_t* a = m.AllocMem(0);
             uint16_t* b = m.AllocMem(3);
             uint16_t* c = m.AllocMem(2);
             EXPECT_NE(a, b);
             // Sizes are rounded up to even with a least size of 2: the request for 0 takes 2
             // bytes, the one for 3 takes 4.
             EXPECT_EQ(At(b) - At(a), 2u);
             EXPECT_EQ(At(c) - At(b), 4u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRFrameMemoryManager manager;
        c.run(manager);
        // A failed ASSERT inside a case returns from its lambda only, so this check still runs.
        EXPECT_TRUE(Sound(manager));
    }
}

TEST(KRFrameMemoryManagerTest, RandomAllocationsAndReturnsKeepTheInvariants) {
    KRFrameMemoryManager manager;
    // The fixed seed makes a failing step come back on the next run with the same standard
    // library.
    std::mt19937 random(19);
    std::uniform_int_distribution<uint32_t> small(1, 4096);
    // The value is doubled below, so a request is at most a whole heap and null is never a proper
    // answer.
    std::uniform_int_distribution<uint32_t> large(1, kHeap / 2);
    std::vector<std::pair<uint16_t*, uint32_t>> held;
    for (int step = 0; step < 10000; ++step) {
        // Mostly frame-sized requests, now and then a large one.
        const uint32_t size = 2 * (random() % 8 == 0 ? large(random) : small(random));
        uint16_t* block = manager.AllocMem(size);
        ASSERT_NE(block, nullptr);
        // The block is really ours: write its ends.
        block[0] = 0xBEEF;
        // The last 16-bit word of the block: index 4095 for 8192 bytes, and the same word as the
        // first for 2 bytes.
        block[size / 2 - 1] = 0xBEEF;
        held.emplace_back(block, size);
        // Return one at random, so the set held stays small and churns.
        if (held.size() > 40 || random() % 2 == 0) {
            // With 41 held a return is certain, so no step ends with more than 40.
            const size_t i = random() % held.size();
            ASSERT_EQ(manager.FreeMem(held[i].first), 1);
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
        }
        ASSERT_TRUE(Sound(manager)) << "step " << step;
    }
    for (const auto& [block, size] : held) ASSERT_EQ(manager.FreeMem(block), 1);
    // With everything returned, the extra heaps must be gone and the remaining one whole again.
    EXPECT_EQ(manager.marrayHeaps.Count(), 1);
    ASSERT_EQ(manager.mlistFreeBlocks.Count(), 1);
    EXPECT_EQ(manager.mlistFreeBlocks[0].mulSize, kHeap);
}

}  // namespace

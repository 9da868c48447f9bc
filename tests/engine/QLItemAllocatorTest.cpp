/*
 * Checks a pool that hands out raw storage for fixed-size items from blocks of a chosen length.
 * The tests request items until a block runs out, compare addresses and block counts, then reset
 * the pool and expect the first block to be reused from its start. Because the pool builds and
 * destroys no objects, the tests store into the items directly.
 */
#include "engine/QLItemAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <type_traits>
#include <vector>

namespace {

struct Record {
    double x;
    int id;
    Record* pNext;
};

static_assert(std::has_virtual_destructor_v<QLItemAllocator<Record>>);
static_assert(!std::is_copy_constructible_v<QLItemAllocator<Record>>);

bool InBlock(const Record* p, const Record* pBlock, int itemsPerBlock) {
    return p >= pBlock && p < pBlock + itemsPerBlock;
}

TEST(QLItemAllocator, HandsOutFirstBlockInOrderThenAddsABlock) {
    constexpr int kItems = 8;
    QLItemAllocator<Record> pool(kItems);
    EXPECT_EQ(pool.BlockCount(), 1);

    Record* pFirst = pool.AllocMem();
    for (int i = 1; i < kItems; ++i) {
        Record* p = pool.AllocMem();
        EXPECT_EQ(p, pFirst + i);
        // Items are usable storage.
        p->id = i;
        p->pNext = pFirst;
    }
    EXPECT_EQ(pool.BlockCount(), 1);

    // The ninth request finds all eight items taken, so it must come from a new block, and the
    // next one follows directly behind it.
    Record* pSecondBlock = pool.AllocMem();
    EXPECT_EQ(pool.BlockCount(), 2);
    EXPECT_FALSE(InBlock(pSecondBlock, pFirst, kItems));
    EXPECT_EQ(pool.AllocMem(), pSecondBlock + 1);

    // Resetting drops the extra block but keeps the first, so the earlier addresses come round
    // again in order.
    pool.FreeAll();
    EXPECT_EQ(pool.BlockCount(), 1);
    EXPECT_EQ(pool.AllocMem(), pFirst);
    EXPECT_EQ(pool.AllocMem(), pFirst + 1);
}

TEST(QLItemAllocator, FillsManyBlocksWithDistinctItems) {
    constexpr int kItems = 5;
    QLItemAllocator<Record> pool(kItems);
    std::set<Record*> seen;
    // Sixteen items at five to a block fill three blocks and start a fourth.
    for (int i = 0; i < 3 * kItems + 1; ++i) {
        Record* p = pool.AllocMem();
        *p = Record{1.0, i, nullptr};
        EXPECT_TRUE(seen.insert(p).second) << "item " << i;
    }
    EXPECT_EQ(pool.BlockCount(), 4);

    // The second reset meets a pool that is already reset and must leave the one block in place.
    pool.FreeAll();
    pool.FreeAll();
    EXPECT_EQ(pool.BlockCount(), 1);
    // The whole first block is free again, and only then is a block added.
    Record* pFirst = pool.AllocMem();
    for (int i = 1; i < kItems; ++i)
        EXPECT_EQ(pool.AllocMem(), pFirst + i);
    EXPECT_EQ(pool.BlockCount(), 1);
    pool.AllocMem();
    EXPECT_EQ(pool.BlockCount(), 2);
}

TEST(QLItemAllocator, SingleItemBlocks) {
    QLItemAllocator<Record> pool(1);
    Record* pFirst = pool.AllocMem();
    Record* pSecond = pool.AllocMem();
    Record* pThird = pool.AllocMem();
    EXPECT_NE(pFirst, pSecond);
    EXPECT_NE(pSecond, pThird);
    EXPECT_EQ(pool.BlockCount(), 3);
    pool.FreeAll();
    EXPECT_EQ(pool.AllocMem(), pFirst);
}

TEST(QLItemAllocator, FreeAllOnFreshPoolKeepsFirstItem) {
    QLItemAllocator<Record> pool(4);
    Record* pFirst = pool.AllocMem();
    QLItemAllocator<Record> fresh(4);
    fresh.FreeAll();
    EXPECT_EQ(fresh.BlockCount(), 1);
    pool.FreeAll();
    EXPECT_EQ(pool.AllocMem(), pFirst);
}

struct alignas(64) Wide {
    unsigned char bytes[80];
};

// The 80 bytes are padded to 128 by the alignment of 64, and seven items reach a third block, so
// each block's start is tested too.
TEST(QLItemAllocator, ItemsAreAlignedForOverAlignedTypes) {
    QLItemAllocator<Wide> pool(3);
    for (int i = 0; i < 7; ++i) {
        Wide* p = pool.AllocMem();
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(Wide), 0u) << "item " << i;
        p->bytes[79] = 1;
    }
}

struct Constructed {
    static inline int constructions = 0;
    static inline int destructions = 0;
    int value;
    Constructed() : value(42) { ++constructions; }
    ~Constructed() { ++destructions; }
};

TEST(QLItemAllocator, ConstructsAndDestroysNothing) {
    Constructed::constructions = 0;
    Constructed::destructions = 0;
    {
        // The inner scope ends before the counts are read, so the pool's own destructor is covered
        // as well.
        QLItemAllocator<Constructed> pool(2);
        for (int i = 0; i < 5; ++i)
            pool.AllocMem();
        pool.FreeAll();
    }
    EXPECT_EQ(Constructed::constructions, 0);
    EXPECT_EQ(Constructed::destructions, 0);
}

}  // namespace

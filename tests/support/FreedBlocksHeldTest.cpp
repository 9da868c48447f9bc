// A block deleted twice stops the program in every build: the test build's
// AddressSanitizer says so; the other builds' test programs hold freed
// blocks back from the heap (FreedBlocksHeld.cpp), out of reach of its own
// check, and so make that check themselves.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Through a volatile pointer, so that the compiler sees no second delete.
void DeleteTwice(int* given) {
    int* volatile block = given;
    delete block;
    delete block;
}

// Deletes `count` blocks of its own, more than the ring holds, so that
// the oldest leave it again.
void DeleteMany(int count) {
    std::vector<int*> blocks;
    blocks.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) blocks.push_back(new int(i));
    for (int* block : blocks) delete block;
}

TEST(FreedBlocksDeathTest, ABlockDeletedTwiceStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(DeleteTwice(new int(7)), "double[ -](delete|free)");
    // Once the ring is full and lets blocks go again, a block it holds is
    // still found among the others.
    EXPECT_DEATH(
        {
            DeleteMany(600000);
            DeleteTwice(new int(8));
        },
        "double[ -](delete|free)");
}

TEST(FreedBlocks, ADeletedBlockIsNotGivenOutAgainAtOnce) {
    // Held many times over, to see that a block let go again is not taken
    // for one held.
    DeleteMany(600000);
    int* first = new int(1);
    const uintptr_t at = reinterpret_cast<uintptr_t>(first);
    delete first;
    std::vector<int*> later;
    for (int i = 0; i < 1000; ++i) later.push_back(new int(i));
    for (int* block : later) EXPECT_NE(reinterpret_cast<uintptr_t>(block), at);
    for (int* block : later) delete block;
}

}  // namespace

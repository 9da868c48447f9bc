// The test programs of a build without AddressSanitizer hold each block
// freed through delete back a while before the heap may give it out again,
// as the sanitizer's quarantine holds it in the test build. A pointer that
// a game field or a test kept across a delete (a read deleting what play
// made, then making the file's element again) then names no new object at
// the old address, so the references walk, which looks held pointers up by
// address among the live objects, still sees it gone. Up to kMostBlocks
// blocks or kMostBytes bytes are held, the oldest freed first.
// A held block is in no free list of the heap, so glibc's own check of a
// second free cannot see it: a delete of a block the ring holds is that
// second free, and stops the program as glibc would.
#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

constexpr size_t kMostBlocks = size_t{1} << 18;
constexpr size_t kMostBytes = size_t{64} << 20;

// Plain data, set before any constructor runs: a delete may come at any
// time of the program's start and end.
void* gHeld[kMostBlocks];
size_t gFirst = 0;
size_t gCount = 0;
size_t gBytes = 0;
pthread_mutex_t gLock = PTHREAD_MUTEX_INITIALIZER;

// The held blocks again, as a set (open addressing, linear probing, at
// most half full), so that a delete finds at once whether it holds one.
constexpr int kSlotBits = 19;
constexpr size_t kSlots = size_t{1} << kSlotBits;
static_assert(kSlots >= 2 * kMostBlocks);
void* gSlots[kSlots];

size_t SlotOf(const void* block) {
    // Blocks are 16-byte aligned: the low bits say nothing.
    const uint64_t bits = reinterpret_cast<uintptr_t>(block) >> 4;
    return static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
}

// The slot holding `block`, else the empty slot where it would go.
size_t Find(const void* block) {
    size_t slot = SlotOf(block);
    while (gSlots[slot] != nullptr && gSlots[slot] != block) slot = (slot + 1) & (kSlots - 1);
    return slot;
}

// Empties the slot of `block`, moving back the entries after it that
// would no longer be found past the hole.
void Forget(const void* block) {
    size_t hole = Find(block);
    gSlots[hole] = nullptr;
    for (size_t next = (hole + 1) & (kSlots - 1); gSlots[next] != nullptr; next = (next + 1) & (kSlots - 1)) {
        const size_t home = SlotOf(gSlots[next]);
        // Stays when its home lies cyclically in (hole, next].
        const bool stays = hole <= next ? hole < home && home <= next : hole < home || home <= next;
        if (stays) continue;
        gSlots[hole] = gSlots[next];
        gSlots[next] = nullptr;
        hole = next;
    }
}

[[noreturn]] void DeletedTwice(const void* block) {
    char line[160];
    const int length = std::snprintf(line, sizeof line,
                                      "FreedBlocksHeld: double delete of the block at %p, deleted before and "
                                      "held since (double free)\n",
                                      block);
    if (length > 0) (void)!write(STDERR_FILENO, line, static_cast<size_t>(length));
    std::abort();
}

void Hold(void* block) noexcept {
    if (block == nullptr) return;
    const size_t size = malloc_usable_size(block);
    pthread_mutex_lock(&gLock);
    if (gSlots[Find(block)] == block) DeletedTwice(block);
    while (gCount > 0 && (gCount == kMostBlocks || gBytes + size > kMostBytes)) {
        void* oldest = gHeld[gFirst];
        Forget(oldest);
        gBytes -= malloc_usable_size(oldest);
        std::free(oldest);
        gFirst = (gFirst + 1) % kMostBlocks;
        --gCount;
    }
    gHeld[(gFirst + gCount) % kMostBlocks] = block;
    gSlots[Find(block)] = block;
    ++gCount;
    gBytes += size;
    pthread_mutex_unlock(&gLock);
}

void* Take(size_t size) noexcept { return std::malloc(size == 0 ? 1 : size); }

void* TakeAligned(size_t size, std::align_val_t alignment) noexcept {
    void* block = nullptr;
    size_t align = static_cast<size_t>(alignment);
    if (align < sizeof(void*)) align = sizeof(void*);
    return posix_memalign(&block, align, size == 0 ? 1 : size) == 0 ? block : nullptr;
}

void* TakeOrThrow(void* block) {
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

}  // namespace

void* operator new(size_t size) { return TakeOrThrow(Take(size)); }
void* operator new[](size_t size) { return TakeOrThrow(Take(size)); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Take(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Take(size); }
void* operator new(size_t size, std::align_val_t alignment) { return TakeOrThrow(TakeAligned(size, alignment)); }
void* operator new[](size_t size, std::align_val_t alignment) { return TakeOrThrow(TakeAligned(size, alignment)); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return TakeAligned(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return TakeAligned(size, alignment);
}

void operator delete(void* block) noexcept { Hold(block); }
void operator delete[](void* block) noexcept { Hold(block); }
void operator delete(void* block, size_t) noexcept { Hold(block); }
void operator delete[](void* block, size_t) noexcept { Hold(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Hold(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Hold(block); }
void operator delete(void* block, std::align_val_t) noexcept { Hold(block); }
void operator delete[](void* block, std::align_val_t) noexcept { Hold(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { Hold(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { Hold(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { Hold(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { Hold(block); }

// The test programs of a build without AddressSanitizer hold each block
// freed through delete back a while before the heap may give it out again,
// as the sanitizer's quarantine holds it in the test build. A pointer that
// a game field or a test kept across a delete (a read deleting what play
// made, then making the file's element again) then names no new object at
// the old address, so the references walk, which looks held pointers up by
// address among the live objects, still sees it gone. Up to kMostBlocks
// blocks or kMostBytes bytes are held, the oldest freed first.
#include <malloc.h>
#include <pthread.h>

#include <cstddef>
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

void Hold(void* block) noexcept {
    if (block == nullptr) return;
    const size_t size = malloc_usable_size(block);
    pthread_mutex_lock(&gLock);
    while (gCount > 0 && (gCount == kMostBlocks || gBytes + size > kMostBytes)) {
        void* oldest = gHeld[gFirst];
        gBytes -= malloc_usable_size(oldest);
        std::free(oldest);
        gFirst = (gFirst + 1) % kMostBlocks;
        --gCount;
    }
    gHeld[(gFirst + gCount) % kMostBlocks] = block;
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

// The largest single allocation made while one of these is alive, seen
// through AddressSanitizer's allocation hooks; without the sanitizer it
// sees nothing and Available() is false. Lets a test show that a reader
// refuses a file that claims a huge size without first asking for it.
#pragma once

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define VARDELLO_HAS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARDELLO_HAS_ASAN 1
#endif
#endif

#ifdef VARDELLO_HAS_ASAN
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

class LargestAllocation {
public:
    LargestAllocation() {
        Largest().store(0);
#ifdef VARDELLO_HAS_ASAN
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;
        mbAvailable = installed;
#endif
    }
    bool Available() const { return mbAvailable; }
    size_t Bytes() const { return Largest().load(); }

private:
    static std::atomic<size_t>& Largest() {
        static std::atomic<size_t> largest{0};
        return largest;
    }
    static void OnMalloc(const volatile void*, size_t size) {
        size_t seen = Largest().load(std::memory_order_relaxed);
        while (size > seen && !Largest().compare_exchange_weak(seen, size)) {
        }
    }
    static void OnFree(const volatile void*) {}
    bool mbAvailable = false;
};

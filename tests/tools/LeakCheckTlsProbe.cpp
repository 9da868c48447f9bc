// Loads a library with thread-local storage (LeakCheckTlsModule.cpp) and
// lets the heap give its block for this thread at 16 bytes past a page's
// start: clang 14's leak checker takes a block lying there for one with an
// old C library's header before it, and reads the range it then scans at
// exit from that header. Run with the suite's leak checker options, the
// check at exit must report the one leak below and nothing else; in
// particular not the object only the block points to.
// usage: LeakCheckTlsProbe MODULE
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kMostBlocks = 100000;
void* gBlocks[kMostBlocks];
void* volatile gPlanted;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: LeakCheckTlsProbe MODULE\n");
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW);
    if (module == nullptr) {
        std::fprintf(stderr, "LeakCheckTlsProbe: %s\n", dlerror());
        return 2;
    }
    auto block = reinterpret_cast<char* (*)()>(dlsym(module, "leak_check_tls_block"));
    if (block == nullptr) {
        std::fprintf(stderr, "LeakCheckTlsProbe: %s\n", dlerror());
        return 2;
    }
    // Blocks of the thread-local block's size, one after the other, until
    // the next would begin 16 bytes past a page.
    int count = 0;
    while (count < kMostBlocks) {
        gBlocks[count] = std::malloc(40);
        ++count;
        if (count < 2) continue;
        const uintptr_t last = reinterpret_cast<uintptr_t>(gBlocks[count - 1]);
        const uintptr_t step = last - reinterpret_cast<uintptr_t>(gBlocks[count - 2]);
        if ((last + step) % 4096 == 16) break;
    }
    char* tls = block();
    // Reachable only through the thread-local block.
    *reinterpret_cast<void**>(tls) = std::malloc(55);
    for (int i = 0; i < count; ++i) std::free(gBlocks[i]);
    std::printf("LeakCheckTlsProbe: the thread-local block lies %lu bytes past a page\n",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(tls) % 4096));
    std::fflush(stdout);
    gPlanted = std::malloc(123);
    gPlanted = nullptr;
    return 0;
}

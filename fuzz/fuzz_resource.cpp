// Resource files: attached to a resource manager over a draw manager on a
// started shell (so it runs under a display, e.g. xvfb-run); every record
// is read, and the surfaces made are given back after each input.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "engine/QLDrawManager.h"
#include "engine/QLResourceManager.h"
#include "platform/zarsdlfw.h"

namespace {

QLDrawManager* gDraw = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FuzzFolder::TakeArguments(argc, argv);
    gDraw = FuzzFolder::StartScreen(640, 480);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder::Write("fuzz.res", data, size);
    {
        QLResourceManager resources;
        resources.AttachResourceFile("fuzz.res");
    }
    std::vector<uint32_t> numbers;
    for (const auto& entry : gDraw->mmapSurfaces) numbers.push_back(entry.first);
    for (uint32_t number : numbers)
        if (number != 0) gDraw->DeleteSurface(number);
    return 0;
}

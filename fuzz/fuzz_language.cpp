// "language.dat" in the preferences folder.
#include <cstdint>

#include "FuzzFolder.h"
#include "platform/zarsdlfw_boot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder::Enter();
    FuzzFolder::Write(FuzzFolder::PrefPath() + "language.dat", data, size);
    // The reader takes no arguments, so the input must already be in its file when this runs.
    zarsdlfw_read_language_file();
    return 0;
}

// QLPictureSixteen files, loaded by name as the game does.
#include <cstdint>

#include "FuzzFolder.h"
#include "engine/QLPictureSixteen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder::Enter();
    FuzzFolder::Write("fuzz.qlp", data, size);
    QLPictureSixteen picture;
    picture.LoadFromFile("fuzz.qlp");
    return 0;
}

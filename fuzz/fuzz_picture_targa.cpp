// QLPictureTarga files, loaded by name as the game does.
#include <cstdint>

#include "FuzzFolder.h"
#include "engine/QLPictureTarga.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder::Enter();
    FuzzFolder::Write("fuzz.tga", data, size);
    QLPictureTarga picture;
    picture.LoadFromFile("fuzz.tga");
    return 0;
}

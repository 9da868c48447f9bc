// QLPictureBitmap files, loaded by name as the game does.
#include <cstdint>

#include "FuzzFolder.h"
#include "engine/QLPictureBitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder::Enter();
    FuzzFolder::Write("fuzz.bmp", data, size);
    QLPictureBitmap picture;
    picture.LoadFromFile("fuzz.bmp");
    return 0;
}

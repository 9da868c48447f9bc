// QLPictureJpeg files, loaded by name as the game does.
#include <cstdint>

#include "FuzzFolder.h"
#include "engine/QLPictureJpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder::Enter();
    FuzzFolder::Write("fuzz.jpg", data, size);
    QLPictureJpeg picture;
    picture.LoadFromFile("fuzz.jpg");
    return 0;
}

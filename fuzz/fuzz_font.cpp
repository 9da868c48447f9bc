// Bitmap font files, loaded by name, then measured.
#include <cstdint>

#include "FuzzFolder.h"
#include "ui/fonts/QLFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder::Enter();
    FuzzFolder::Write("fuzz.fnt", data, size);
    QLFont::Header header;
    QLFont::LoadHeaderFromFile("fuzz.fnt", header);
    QLFont font;
    font.LoadFromFile("fuzz.fnt");
    return 0;
}

// The PNG decoding of load_texture, with the texture size limit of Mesa's
// software driver standing for GL_MAX_TEXTURE_SIZE (the upload that follows
// needs a GL context and reads nothing more).
#include <cstdint>

#include "FuzzFolder.h"
#include "platform/zarsdlfw_tech.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder::Enter();
    if (size > 0x7FFFFFFF) return 0;
    int width = 0, height = 0, channels = 0;
    uint8_t* pixels = zarsdlfw_decode_png(data, static_cast<int>(size), "fuzz.png", 16384, width, height, channels);
    zarsdlfw_free_picture(pixels);
    return 0;
}

/*
 * Makes one-colour pictures and encodes pictures as PNG files. WritePng checks the sizes, lets stb
 * encode into memory through AppendToBytes, and writes the file only once the encoding is
 * complete.
 */
#include "PngWriter.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "FileBytes.h"

namespace {

// The callback stb hands encoded data to; context is the Bytes to fill. It appends, so the data
// may come in several pieces.
void AppendToBytes(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

PngImage SolidPng(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    PngImage image(width, height, 4);
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = r;
        image.pixels[i + 1] = g;
        image.pixels[i + 2] = b;
        image.pixels[i + 3] = a;
    }
    return image;
}

bool WritePng(const std::string& path, const PngImage& image, std::string* error) {
    // stb reads height rows of width * channels bytes without knowing the vector's size, so a
    // short vector would be read past its end. A 2 x 2 RGBA picture needs exactly 16 bytes.
    if (image.width <= 0 || image.height <= 0 || (image.channels != 3 && image.channels != 4) ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height * image.channels) {
        if (error) *error = path + ": picture has no pixels or a wrong size";
        return false;
    }
    Bytes encoded;
    if (!stbi_write_png_to_func(AppendToBytes, &encoded, image.width, image.height, image.channels,
                                image.pixels.data(), image.width * image.channels)) {
        if (error) *error = path + ": PNG encoding failed";
        return false;
    }
    return WriteFileBytes(path, encoded, error);
}

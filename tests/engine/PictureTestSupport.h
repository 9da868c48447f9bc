// Helpers shared by the picture tests: pictures built in memory, and a
// working folder whose files the engine's streams find.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "engine/QLFile.h"
#include "engine/QLPicture.h"
#include "DataFolderTest.h"

// Gives `picture` these 16-bit values, rows packed (pitch in bytes).
inline void SetPixels16(QLPicture& picture, uint16_t width, uint16_t height, const std::vector<uint16_t>& values,
                        QLPicturePixel format = QLPicturePixel::RGB16) {
    // Erase has to come first, because mpData is overwritten below without being released here.
    picture.Erase();
    picture.mePixelFormat = format;
    picture.musWidth = width;
    picture.musHeight = height;
    picture.musPitch = static_cast<uint16_t>(width * 2);
    // The size follows the list, not width times height, so the caller must pass one value per
    // pixel.
    picture.mulSize = static_cast<uint32_t>(values.size() * 2);
    // An empty list still gets a one-byte block while mulSize stays 0.
    picture.mpData = new uint8_t[picture.mulSize == 0 ? 1 : picture.mulSize];
    std::memcpy(picture.mpData, values.data(), picture.mulSize);
}

// Takes raw bytes and the caller's own pitch, so rows may be padded and pixels need not be 16 bits
// wide.
inline void SetBytes(QLPicture& picture, uint16_t width, uint16_t height, uint16_t pitch, const std::vector<uint8_t>& bytes,
                     QLPicturePixel format) {
    picture.Erase();
    picture.mePixelFormat = format;
    picture.musWidth = width;
    picture.musHeight = height;
    picture.musPitch = pitch;
    picture.mulSize = static_cast<uint32_t>(bytes.size());
    picture.mpData = new uint8_t[bytes.empty() ? 1 : bytes.size()];
    std::memcpy(picture.mpData, bytes.data(), bytes.size());
}

inline std::vector<uint16_t> Pixels16(const QLPicture& picture) {
    // Halving drops an odd last byte: 5 bytes give 2 values.
    std::vector<uint16_t> values(picture.GetSize() / 2);
    if (!values.empty()) std::memcpy(values.data(), picture.GetDataPointer(), values.size() * 2);
    return values;
}

inline std::vector<uint8_t> PixelBytes(const QLPicture& picture) {
    // A picture without data gives an empty vector, since no range can be built from a null
    // pointer.
    const uint8_t* data = picture.GetDataPointer();
    return data == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t>(data, data + picture.GetSize());
}

// A deterministic spread of values.
inline std::vector<uint16_t> Ramp(size_t count, uint32_t seed = 1) {
    std::vector<uint16_t> values(count);
    uint32_t state = seed;
    for (auto& value : values) {
        // The state wraps modulo 2^32, which unsigned arithmetic defines, so a given seed yields
        // the same values on any platform. The upper half is used because the low bits of such a
        // generator repeat quickly.
        state = state * 1664525u + 1013904223u;
        value = static_cast<uint16_t>(state >> 16);
    }
    return values;
}

// Converts between Bytes and the strings that the folder fixture's file helpers take and return.
class PictureFolderTest : public DataFolderTest {
protected:
    void Put(const std::string& path, const Bytes& bytes) { WriteFile(path, std::string(bytes.begin(), bytes.end())); }
    Bytes Get(const std::string& path) {
        std::string text = ReadFile(path);
        return Bytes(text.begin(), text.end());
    }
};

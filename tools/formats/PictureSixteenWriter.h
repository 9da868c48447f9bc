// Authors the engine's 16-bit picture files: width (u16), height (u16),
// body kind (u32: 0 raw, 1 zlib, 2 bzip2), stored body size (u32), then the
// body, width x height RGB565 values row by row from the top, little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FileBytes.h"

class PictureSixteenWriter {
public:
    static constexpr uint32_t kRaw = 0;
    static constexpr uint32_t kZlib = 1;
    static constexpr uint32_t kBzip2 = 2;

    PictureSixteenWriter(uint16_t width, uint16_t height);

    // QLColor::Pack565, the name the writers and tests know.
    static uint16_t Rgb565(uint8_t red, uint8_t green, uint8_t blue);

    uint16_t Width() const { return mWidth; }
    uint16_t Height() const { return mHeight; }
    std::vector<uint16_t>& Pixels() { return mPixels; }
    const std::vector<uint16_t>& Pixels() const { return mPixels; }
    void Set(uint16_t x, uint16_t y, uint16_t value) { mPixels[size_t{y} * mWidth + x] = value; }
    // A recognisable picture: colour ramps across, a grid, a diagonal.
    void FillTestPattern();

    // The whole file; false (with a reason) when the kind is unknown or a
    // compressor fails.
    bool Build(uint32_t kind, Bytes& out, std::string* error = nullptr) const;
    bool WriteTo(const std::string& path, uint32_t kind, std::string* error = nullptr) const;

private:
    uint16_t mWidth;
    uint16_t mHeight;
    std::vector<uint16_t> mPixels;
};

/*
 * Paints or holds RGB565 pixels in memory and packs them into a .16 file. Build turns the pixels
 * into little-endian bytes, stores or compresses them as the kind asks, and puts the header in
 * front last, because it needs the final body size. WriteTo runs Build first, so a failed
 * compression leaves the path untouched.
 */
#include "PictureSixteenWriter.h"

#include <bzlib.h>
#include <zlib.h>

#include <utility>

#include "LittleEndianWriter.h"
#include "engine/QLColor.h"

PictureSixteenWriter::PictureSixteenWriter(uint16_t width, uint16_t height)
    : mWidth(width), mHeight(height), mPixels(size_t{width} * height, 0) {}

uint16_t PictureSixteenWriter::Rgb565(uint8_t red, uint8_t green, uint8_t blue) {
    return QLColor::Pack565(red, green, blue);
}

void PictureSixteenWriter::FillTestPattern() {
    for (uint32_t y = 0; y < mHeight; ++y) {
        for (uint32_t x = 0; x < mWidth; ++x) {
            // Scales the last column to exactly 255: at width 64, x = 21 gives 21 * 255 / 63 = 85.
            // A width of 1 would divide by zero, hence the test.
            uint8_t red = static_cast<uint8_t>(mWidth > 1 ? x * 255 / (mWidth - 1) : 0);
            uint8_t green = static_cast<uint8_t>(mHeight > 1 ? y * 255 / (mHeight - 1) : 0);
            uint8_t blue = static_cast<uint8_t>((x ^ y) & 0xFF);
            if (x % 32 == 0 || y % 32 == 0) red = green = blue = 255;
            // Comes after the grid so that the diagonal stays black where they cross, as at (0, 0)
            // and (32, 32).
            if (x == y) red = green = blue = 0;
            mPixels[size_t{y} * mWidth + x] = Rgb565(red, green, blue);
        }
    }
}

bool PictureSixteenWriter::Build(uint32_t kind, Bytes& out, std::string* error) const {
    LittleEndianWriter pixels;
    pixels.bytes().reserve(mPixels.size() * 2 + 1);
    for (uint16_t value : mPixels) pixels.U16(value);
    Bytes& raw = pixels.bytes();
    Bytes body;
    if (kind == kRaw) {
        body = raw;
    } else if (kind == kZlib) {
        uLongf length = compressBound(static_cast<uLong>(raw.size()));
        body.resize(length);
        raw.push_back(0);  // a valid pointer for an empty picture
        // length goes in as the capacity and comes back as the packed size, which the resize below
        // cuts the body to. The size - 1 keeps the added byte out of the data.
        int result = compress(body.data(), &length, raw.data(), static_cast<uLong>(raw.size() - 1));
        if (result != Z_OK) {
            if (error) *error = "zlib error " + std::to_string(result);
            return false;
        }
        body.resize(length);
    } else if (kind == kBzip2) {
        // Room for bzip2's worst case, one percent more plus 600 bytes, with one more for the
        // division rounding down: 8,192 bytes get 8192 + 81 + 601 = 8,874.
        unsigned int length = static_cast<unsigned int>(raw.size() + raw.size() / 100 + 601);
        body.resize(length);
        raw.push_back(0);
        int result = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(body.data()), &length,
                                              reinterpret_cast<char*>(raw.data()),
                                              static_cast<unsigned int>(raw.size() - 1), 9, 0, 0);
        if (result != BZ_OK) {
            if (error) *error = "bzip2 error " + std::to_string(result);
            return false;
        }
        body.resize(length);
    } else {
        if (error) *error = "unknown body kind " + std::to_string(kind);
        return false;
    }
    LittleEndianWriter file;
    file.U16(mWidth).U16(mHeight).U32(kind).U32(static_cast<uint32_t>(body.size())).Raw(body);
    out = std::move(file.bytes());
    return true;
}

bool PictureSixteenWriter::WriteTo(const std::string& path, uint32_t kind, std::string* error) const {
    Bytes bytes;
    if (!Build(kind, bytes, error)) {
        if (error) *error = path + ": " + *error;
        return false;
    }
    return WriteFileBytes(path, bytes, error);
}

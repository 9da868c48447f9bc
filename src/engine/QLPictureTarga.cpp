#include "engine/QLPictureTarga.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>

#include "engine/QLError.h"
#include "engine/QLFile.h"

namespace {

const char* const kSource = "engine/QLPictureTarga";

}  // namespace

QLPictureTarga::QLPictureTarga() = default;

QLPictureTarga::QLPictureTarga(QLFile& file) : QLPictureTarga() { LoadFromStream(file); }

QLPictureTarga::QLPictureTarga(const std::string& name) : QLPictureTarga() { LoadFromFile(name); }

bool QLPictureTarga::ReadHeader(QLFile& file, QLPictureTGAHeader& header) {
    return ReadU8(file, header.mubIDLength) && ReadU8(file, header.mubColorMapType) &&
           ReadU8(file, header.mubImageType) && ReadU16(file, header.musColorMapFirst) &&
           ReadU16(file, header.musColorMapLength) && ReadU8(file, header.mubColorMapEntrySize) &&
           ReadU16(file, header.musXOrigin) && ReadU16(file, header.musYOrigin) && ReadU16(file, header.musWidth) &&
           ReadU16(file, header.musHeight) && ReadU8(file, header.mubBitsPerPixel) &&
           ReadU8(file, header.mubDescriptor);
}

QLPictureInfo* QLPictureTarga::GetInfoFromFile(const std::string& name) {
    mInfo = QLPictureInfo();
    QLFile file;
    if (file.Open(name, QLFile::kRead) != QLFile::kNoError) return &mInfo;
    QLPictureTGAHeader header;
    if (ReadHeader(file, header)) {
        const uint64_t bytes = uint64_t{header.musWidth} * header.musHeight * header.mubBitsPerPixel / 8;
        mInfo.musWidth = header.musWidth;
        mInfo.musHeight = header.musHeight;
        mInfo.musBitsPerPixel = header.mubBitsPerPixel;
        mInfo.mulByteSize = static_cast<uint32_t>(std::min<uint64_t>(bytes, std::numeric_limits<uint32_t>::max()));
    }
    file.Close();
    return &mInfo;
}

bool QLPictureTarga::LoadFromFile(const std::string& name) { return LoadNamed(name); }

bool QLPictureTarga::SaveToFile(const std::string& name) { return SaveNamed(name); }

// Uncompressed files only. The ID field and a colour map are skipped so
// that they are not read as pixels. 16-bit rows are turned top-down; 8-,
// 24- and 32-bit bodies are kept in file order.
bool QLPictureTarga::LoadFromStream(QLFile& file) {
    Erase();
    QLPictureTGAHeader header;
    if (!ReadHeader(file, header))
        return RefuseLoad(kSource, __LINE__, "shorter than the %u-byte TGA header", QLPictureTGAHeader::kDiskSize);
    musWidth = header.musWidth;
    musHeight = header.musHeight;
    if (header.mubImageType < 1 || header.mubImageType > 3)
        return RefuseLoad(kSource, __LINE__, "TGA image type %u is not an uncompressed picture", header.mubImageType);

    uint32_t bytesPerPixel = 0;
    switch (header.mubBitsPerPixel) {
        case 8: mePixelFormat = QLPicturePixel::Indexed8; bytesPerPixel = 1; break;
        case 16: mePixelFormat = QLPicturePixel::RGB15; bytesPerPixel = 2; break;
        case 24: mePixelFormat = QLPicturePixel::RGB24; bytesPerPixel = 3; break;
        case 32: mePixelFormat = QLPicturePixel::Bits32; bytesPerPixel = 4; break;
        default: return RefuseLoad(kSource, __LINE__, "%u bits per pixel are not supported", header.mubBitsPerPixel);
    }
    musPitch = static_cast<uint16_t>(musWidth * bytesPerPixel);

    const uint32_t mapBytes =
        header.mubColorMapType == 0 ? 0 : uint32_t{header.musColorMapLength} * ((header.mubColorMapEntrySize + 7u) / 8u);
    if (!SkipBytes(file, header.mubIDLength) || !SkipBytes(file, mapBytes))
        return RefuseLoad(kSource, __LINE__, "cut short inside its ID field or colour map");

    const uint64_t rowBytes = uint64_t{musWidth} * bytesPerPixel;
    const uint64_t size = rowBytes * musHeight;
    if (size > BytesLeft(file))
        return RefuseLoad(kSource, __LINE__, "%u x %u pixels of %u bits need %llu bytes, %u are left", musWidth,
                          musHeight, header.mubBitsPerPixel, static_cast<unsigned long long>(size), BytesLeft(file));
    uint8_t* pixels = size == 0 ? nullptr : new (std::nothrow) uint8_t[size];
    if (size != 0 && pixels == nullptr)
        return RefuseLoad(kSource, __LINE__, "not enough memory for %u x %u pixels", musWidth, musHeight);

    bool ok = true;
    if (bytesPerPixel == 2) {
        for (uint32_t row = musHeight; ok && row-- > 0;) ok = ReadBytes(file, pixels + row * rowBytes, rowBytes);
    } else {
        ok = ReadBytes(file, pixels, size);
    }
    if (!ok) {
        delete[] pixels;
        return RefuseLoad(kSource, __LINE__, "the body is cut short");
    }
    TakePixels(pixels, static_cast<uint32_t>(size));
    return true;
}

// 16-bit pictures are written as A1R5G5B5 (RGB16 is turned into RGB15 in
// place first), 24-bit ones as their bytes; rows bottom-up.
bool QLPictureTarga::SaveToStream(QLFile& file) {
    uint8_t bits = 0;
    if (mePixelFormat == QLPicturePixel::RGB16) ConvertRGB16ToRGB15();
    if (mePixelFormat == QLPicturePixel::RGB15)
        bits = 16;
    else if (mePixelFormat == QLPicturePixel::RGB24)
        bits = 24;
    else {
        QLError(false, kSource, __LINE__, "Cannot save a picture of pixel format %u as TGA",
                static_cast<unsigned>(mePixelFormat));
        return false;
    }
    const uint64_t rowBytes = uint64_t{musWidth} * (bits / 8);
    if (rowBytes * musHeight > mulSize) {
        QLError(false, kSource, __LINE__, "Cannot save a %u x %u picture holding only %u bytes as TGA", musWidth,
                musHeight, mulSize);
        return false;
    }
    bool ok = WriteU8(file, 0) && WriteU8(file, 0) && WriteU8(file, 2) && WriteU16(file, 0) && WriteU16(file, 0) &&
              WriteU8(file, 0) && WriteU16(file, 0) && WriteU16(file, 0) && WriteU16(file, musWidth) &&
              WriteU16(file, musHeight) && WriteU8(file, bits) && WriteU8(file, 1);
    for (uint32_t row = musHeight; ok && row-- > 0;) ok = WriteBytes(file, mpData + row * rowBytes, rowBytes);
    if (!ok) QLError(false, kSource, __LINE__, "Cannot save a TGA picture: write error");
    return ok;
}

bool QLPictureTarga::FindScreenshotName(std::string& name) {
    char candidate[32];
    for (long number = 0; number < kScreenshotNames; ++number) {
        std::snprintf(candidate, sizeof candidate, "screen%03li.tga", number);
        if (!QLFile::Exists(candidate)) {
            name = candidate;
            return true;
        }
    }
    QLError(false, kSource, __LINE__, "Screenshot skipped: screen000.tga to screen%03li.tga all exist",
            kScreenshotNames - 1);
    return false;
}

bool QLPictureTarga::SaveScreenshot(bool filter, std::string* savedName) {
    std::string name;
    if (!FindScreenshotName(name)) return false;
    if (filter) FilterMedian(3, 3);
    if (!SaveToFile(name)) {
        QLError(false, kSource, __LINE__, "Unable to save the screenshot \"%s\"", name.c_str());
        return false;
    }
    if (savedName != nullptr) *savedName = name;
    return true;
}

bool QLPictureTarga::TakeScreenshot(QLDrawManager* draw, bool filter, std::string* savedName) {
    if (!LoadFromSurface(draw, 1)) {
        QLError(false, kSource, __LINE__, "Screenshot skipped: the screen could not be read");
        return false;
    }
    return SaveScreenshot(filter, savedName);
}

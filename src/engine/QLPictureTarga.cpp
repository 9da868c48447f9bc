/*
 * Reads uncompressed TGA pictures, writes 16- and 24-bit ones, and uses the writer for numbered
 * screenshots. A load walks the stream in file order through three bounded sub-readers, for the
 * header, for the ID field with the colour map, and for the pixels; one must finish before the
 * next is made. Size and format are set as soon as they are known, but the pixels reach the
 * picture only at the end, through TakePixels. The top-left origin bit ties the two directions
 * together: saving sets it and loading tests it.
 */
#include "engine/QLPictureTarga.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>
#include <vector>

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"
#include "platform/zarsdlfw.h"

namespace {

const char* const kSource = "engine/QLPictureTarga";
// The image descriptor's origin bit: the first row is the top one.
constexpr uint8_t kTopLeftOrigin = 0x20;

}  // namespace

QLPictureTarga::QLPictureTarga() = default;

// Delegation completes the object first, so virtual calls made during the load reach this class's
// overrides. A constructor returns nothing: a caller that needs the outcome as a bool calls
// LoadFromFile itself.
QLPictureTarga::QLPictureTarga(QLFile& file) : QLPictureTarga() { LoadFromStream(file); }

QLPictureTarga::QLPictureTarga(const std::string& name) : QLPictureTarga() { LoadFromFile(name); }

// The fields follow their order on disk and add up to 18 bytes. The struct cannot be filled in one
// block, since alignment normally pads it after the three leading bytes. The chain stops at the
// first field that fails and leaves the later ones untouched.
bool QLPictureTarga::ReadHeader(QLRecordReader& reader, QLPictureTGAHeader& header) {
    return reader.Read(header.mubIDLength) && reader.Read(header.mubColorMapType) &&
           reader.Read(header.mubImageType) && reader.Read(header.musColorMapFirst) &&
           reader.Read(header.musColorMapLength) && reader.Read(header.mubColorMapEntrySize) &&
           reader.Read(header.musXOrigin) && reader.Read(header.musYOrigin) && reader.Read(header.musWidth) &&
           reader.Read(header.musHeight) && reader.Read(header.mubBitsPerPixel) && reader.Read(header.mubDescriptor);
}

QLPictureInfo* QLPictureTarga::GetInfoFromFile(const std::string& name) {
    // The callback takes the size and depth as the header gives them. Whether the image type and
    // depth can be loaded is tested in ReadRecord, not here.
    return ReadInfo(name, QLPictureTGAHeader::kDiskSize, [](QLRecordReader& reader, QLPictureInfo& info) {
        QLPictureTGAHeader header;
        if (!ReadHeader(reader, header)) return false;
        info = {header.musWidth, header.musHeight, header.mubBitsPerPixel, 0};
        return true;
    });
}

bool QLPictureTarga::LoadFromFile(const std::string& name) { return LoadNamed(name); }

bool QLPictureTarga::SaveToFile(const std::string& name) { return SaveNamed(name); }

// Uncompressed files only. The ID field and a colour map are skipped so
// that they are not read as pixels. 16-bit rows are turned top-down unless
// the origin bit says they are so already; 8-, 24- and 32-bit bodies are
// kept in file order.
bool QLPictureTarga::ReadRecord(QLRecordReader& reader, const std::string& name) {
    constexpr uint32_t kHeaderSize = QLPictureTGAHeader::kDiskSize;
    // The length is capped at what is left because a sub-reader longer than its parent fails both
    // at once with a general message. Capped, it is built short, and the test below can name the
    // TGA header in its report.
    QLRecordReader head(reader, PartName(name, "header"), std::min<uint64_t>(kHeaderSize, reader.Left()));
    if (head.Left() < kHeaderSize)
        return head.Fail("the %u-byte TGA header runs past the end of the data (%llu bytes left)", kHeaderSize,
                         static_cast<unsigned long long>(head.Left()));
    QLPictureTGAHeader header;
    if (!ReadHeader(head, header) || !head.Finish()) return false;
    musWidth = header.musWidth;
    musHeight = header.musHeight;
    // Types 1 to 3 are the uncompressed colour-mapped, true-colour and grey kinds; the run-length
    // coded ones start at 9.
    if (header.mubImageType < 1 || header.mubImageType > 3)
        return head.Fail("TGA image type %u is not an uncompressed picture", header.mubImageType);

    uint32_t bytesPerPixel = 0;
    switch (header.mubBitsPerPixel) {
        case 8: mePixelFormat = QLPicturePixel::Indexed8; bytesPerPixel = 1; break;
        case 16: mePixelFormat = QLPicturePixel::RGB15; bytesPerPixel = 2; break;
        case 24: mePixelFormat = QLPicturePixel::RGB24; bytesPerPixel = 3; break;
        case 32: mePixelFormat = QLPicturePixel::Bits32; bytesPerPixel = 4; break;
        default: return head.Fail("%u bits per pixel are not supported", header.mubBitsPerPixel);
    }
    musPitch = static_cast<uint16_t>(musWidth * bytesPerPixel);

    // Entry sizes are rounded up to whole bytes: 256 entries of 24 bits take 256 * 3 = 768 bytes,
    // and a 15-bit entry takes (15 + 7) / 8 = 2.
    const uint32_t mapBytes =
        header.mubColorMapType == 0 ? 0 : uint32_t{header.musColorMapLength} * ((header.mubColorMapEntrySize + 7u) / 8u);
    const uint64_t skipped = uint64_t{header.mubIDLength} + mapBytes;
    QLRecordReader extra(reader, PartName(name, "ID field and colour map"), std::min(skipped, reader.Left()));
    // When the data is too short for the skip, the capped reader holds fewer than `skipped` bytes,
    // so Skip itself reports the shortage.
    if (!extra.Skip(skipped) || !extra.Finish()) return false;

    const uint64_t rowBytes = uint64_t{musWidth} * bytesPerPixel;
    const uint64_t size = rowBytes * musHeight;
    QLRecordReader body(reader, PartName(name, "pixels"), std::min(size, reader.Left()));
    if (body.Left() < size)
        return body.Fail("%u x %u pixels of %u bits need %llu bytes, %llu are left", musWidth, musHeight,
                         header.mubBitsPerPixel, static_cast<unsigned long long>(size),
                         static_cast<unsigned long long>(body.Left()));
    // An empty picture keeps a null pointer without being an error, which is why the memory test
    // looks at the size first.
    uint8_t* pixels = size == 0 ? nullptr : new (std::nothrow) uint8_t[size];
    if (size != 0 && pixels == nullptr) return body.Fail("not enough memory for %u x %u pixels", musWidth, musHeight);

    bool ok = true;
    if (bytesPerPixel == 2 && (header.mubDescriptor & kTopLeftOrigin) == 0) {
        // The file's first row goes to the last row in memory: with a height of 3 the rows are
        // filled in the order 2, 1, 0. The test compares before it decrements, so row 0 is still
        // read and the unsigned counter is not used after wrapping.
        for (uint32_t row = musHeight; ok && row-- > 0;) ok = body.ReadBytes(pixels + row * rowBytes, rowBytes);
    } else {
        ok = body.ReadBytes(pixels, size);
    }
    if (!ok || !body.Finish()) {
        // Until TakePixels is called the array belongs to this method, so a failed read has to
        // free it here.
        delete[] pixels;
        return false;
    }
    // The attribute bit is no colour.
    if (bytesPerPixel == 2)
        for (uint64_t i = 1; i < size; i += 2) pixels[i] &= 0x7F;
    TakePixels(pixels, static_cast<uint32_t>(size));
    return true;
}

// 16-bit pictures are written as A1R5G5B5 with the attribute bit set, so
// that viewers show them opaque (RGB16 is turned into RGB15 in place
// first), 24-bit ones as their bytes. Rows go top-down under the top-left
// origin bit: viewers that ignore the bit, or keep a bottom-left file's
// rows as they come, then show the picture upright too.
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
    // The row loop below trusts width and height, so they are checked against the bytes really
    // held. A 640 x 480 picture of 16 bits needs 1280 * 480 = 614400.
    if (rowBytes * musHeight > mulSize) {
        QLError(false, kSource, __LINE__, "Cannot save a %u x %u picture holding only %u bytes as TGA", musWidth,
                musHeight, mulSize);
        return false;
    }
    // The descriptor's low four bits count the attribute bits per pixel, so a 16-bit file gets
    // 0x21 and a 24-bit one 0x20.
    const uint8_t descriptor = static_cast<uint8_t>(kTopLeftOrigin | (bits == 16 ? 1 : 0));
    // These writes must keep the order and widths of ReadHeader, 18 bytes in all. Type 2 is
    // uncompressed true-colour, and the zero ID length and map type let the pixels follow at once.
    bool ok = WriteU8(file, 0) && WriteU8(file, 0) && WriteU8(file, 2) && WriteU16(file, 0) && WriteU16(file, 0) &&
              WriteU8(file, 0) && WriteU16(file, 0) && WriteU16(file, 0) && WriteU16(file, musWidth) &&
              WriteU16(file, musHeight) && WriteU8(file, bits) && WriteU8(file, descriptor);
    // One row of scratch space, so that the attribute bit goes into the file but not into the
    // picture's own pixels. It stays empty for 24 bits, whose rows are written directly.
    std::vector<uint8_t> opaque(bits == 16 ? rowBytes : 0);
    for (uint32_t row = 0; ok && row < musHeight; ++row) {
        const uint8_t* bytes = mpData + row * rowBytes;
        if (bits == 16) {
            for (uint64_t i = 0; i < rowBytes; i += 2) {
                opaque[i] = bytes[i];
                opaque[i + 1] = static_cast<uint8_t>(bytes[i + 1] | 0x80);
            }
            bytes = opaque.data();
        }
        ok = WriteBytes(file, bytes, rowBytes);
    }
    if (!ok) QLError(false, kSource, __LINE__, "Cannot save a TGA picture: write error");
    return ok;
}

bool QLPictureTarga::FindScreenshotName(std::string& name) {
    // The player's pictures go to the preferences folder: the data folder
    // may be read-only, and it is shared.
    const std::string& folder = zarsdlfw_get_pref_path();
    // Numbers are padded to three digits, so 7 gives "screen007.tga". The name is appended to the
    // folder without a separator, which the folder string must therefore end with.
    char candidate[32];
    for (long number = 0; number < kScreenshotNames; ++number) {
        std::snprintf(candidate, sizeof candidate, "screen%03li.tga", number);
        if (!QLFile::Exists(folder + candidate)) {
            name = folder + candidate;
            return true;
        }
    }
    QLError(false, kSource, __LINE__, "Screenshot skipped: screen000.tga to screen%03li.tga all exist",
            kScreenshotNames - 1);
    return false;
}

bool QLPictureTarga::SaveScreenshot(bool filter, std::string* savedName) {
    std::string name;
    // The name is looked for before the filter runs, so a picture that cannot be saved for want of
    // a name is left unfiltered.
    if (!FindScreenshotName(name)) return false;
    if (filter) FilterMedian(3, 3);
    if (!SaveToFile(name)) {
        QLError(false, kSource, __LINE__, "Unable to save the screenshot \"%s\"", name.c_str());
        return false;
    }
    // Set only after a successful save; on failure the caller's string keeps its old value.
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

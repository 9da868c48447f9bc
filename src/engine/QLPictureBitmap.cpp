/*
 * Reads 1-, 8-, 24- and 32-bit BMP data into tightly packed rows and writes 1- and 24-bit pictures
 * back. Loading by name or from a stream ends in ReadRecord, which checks the headers, sets
 * format, size and pitch, and only then reads pixels, because ReadRows and the error messages
 * depend on those members. A new buffer reaches the picture through TakePixels only once it has
 * been read completely. Saving mirrors the layouts the loader expects: padded bottom-up rows for
 * 1-bit pictures, one unbroken run for 24-bit ones.
 */
#include "engine/QLPictureBitmap.h"

#include <algorithm>
#include <limits>
#include <new>

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"

namespace {

const char* const kSource = "engine/QLPictureBitmap";
constexpr uint32_t kHeadersSize = QLPictureBMPFileHeader::kDiskSize + QLPictureBMPInfoHeader::kDiskSize;
// Written for both axes on saving, about 72 pixels per inch; loading ignores the stored
// resolution.
constexpr int32_t kPixelsPerMetre = 2834;

// Rounds a row up to a multiple of four bytes: 5 gives 8, since (5 + 3) & ~3 = 8, while 8 stays 8.
uint32_t PaddedPitch(uint64_t rowBytes) { return static_cast<uint32_t>((rowBytes + 3) & ~uint64_t{3}); }

}  // namespace

QLPictureBitmap::QLPictureBitmap() = default;

// The load result is dropped here, so callers find out through IsValid whether pixels arrived.
// Virtual calls made during construction do not reach overrides in derived classes.
QLPictureBitmap::QLPictureBitmap(QLFile& file) : QLPictureBitmap() { LoadFromStream(file); }

QLPictureBitmap::QLPictureBitmap(const std::string& name) : QLPictureBitmap() { LoadFromFile(name); }

bool QLPictureBitmap::ReadHeaders(QLRecordReader& reader, QLPictureBMPFileHeader& header,
                                  QLPictureBMPInfoHeader& info) {
    // The order is the layout on disk and must match the writes in SaveToStream. The chain stops
    // at the first failed read, leaving later fields unread.
    return reader.Read(header.musMagic) && reader.Read(header.mulFileSize) && reader.Read(header.musReserved1) &&
           reader.Read(header.musReserved2) && reader.Read(header.mulDataOffset) && reader.Read(info.mulHeaderSize) &&
           reader.Read(info.mlWidth) && reader.Read(info.mlHeight) && reader.Read(info.musPlanes) &&
           reader.Read(info.musBitsPerPixel) && reader.Read(info.mulCompression) && reader.Read(info.mulImageSize) &&
           reader.Read(info.mlXResolution) && reader.Read(info.mlYResolution) && reader.Read(info.mulColorsUsed) &&
           reader.Read(info.mulColorsImportant);
}

QLPictureInfo* QLPictureBitmap::GetInfoFromFile(const std::string& name) {
    return ReadInfo(name, kHeadersSize, [](QLRecordReader& reader, QLPictureInfo& info) {
        QLPictureBMPFileHeader header;
        QLPictureBMPInfoHeader bmp;
        // Only the magic and the 16-bit size range decide here; compression and depth are judged
        // when the pixels are loaded.
        if (!ReadHeaders(reader, header, bmp) || header.musMagic != kMagic || bmp.mlWidth < 0 ||
            bmp.mlWidth > 0xFFFF || bmp.mlHeight < 0 || bmp.mlHeight > 0xFFFF)
            return false;
        // The zero is a placeholder: ReadInfo works out the byte size from the other three values.
        info = {static_cast<uint16_t>(bmp.mlWidth), static_cast<uint16_t>(bmp.mlHeight), bmp.musBitsPerPixel, 0};
        return true;
    });
}

bool QLPictureBitmap::LoadFromFile(const std::string& name) { return LoadNamed(name); }

bool QLPictureBitmap::SaveToFile(const std::string& name) { return SaveNamed(name); }

bool QLPictureBitmap::ReadRows(QLRecordReader& reader, const std::string& name, uint32_t rowBytes,
                               uint32_t filePitch) {
    const uint64_t size = uint64_t{rowBytes} * musHeight;
    // The last row needs no padding after it.
    const uint64_t needed = musHeight == 0 ? 0 : uint64_t{filePitch} * (musHeight - 1) + rowBytes;
    // The part is limited to what is left, so truncated data is reported by the test below with
    // its row figures.
    QLRecordReader body(reader, PartName(name, "pixels"), std::min(needed, reader.Left()));
    if (body.Left() < needed)
        return body.Fail("%u rows of %u bytes do not fit in the %llu bytes left", musHeight, filePitch,
                         static_cast<unsigned long long>(body.Left()));
    // A picture with no width or height gets no buffer; its size becomes 0 and IsValid then
    // answers false.
    uint8_t* pixels = size == 0 ? nullptr : new (std::nothrow) uint8_t[size];
    if (size != 0 && pixels == nullptr) return body.Fail("not enough memory for %u x %u pixels", musWidth, musHeight);
    bool ok = true;
    // The file's first row is the bottom one, so it goes to the highest row in memory: a height of
    // 3 fills rows 2, 1, 0. Padding is skipped except after row 0, where the part already ends.
    for (uint32_t row = musHeight; ok && row-- > 0;)
        ok = body.ReadBytes(pixels + uint64_t{row} * rowBytes, rowBytes) && (row == 0 || body.Skip(filePitch - rowBytes));
    if (!ok || !body.Finish()) {
        delete[] pixels;
        return false;
    }
    TakePixels(pixels, static_cast<uint32_t>(size));
    return true;
}

// 1-bit files skip their two-entry palette and are turned top-down with
// the bits past each row's last pixel cleared. 8- and 32-bit files are read
// from their pixel data offset, turned top-down and freed of row padding;
// 24-bit files are one run of bytes right after the headers, as written.
bool QLPictureBitmap::ReadRecord(QLRecordReader& reader, const std::string& name) {
    QLRecordReader head(reader, PartName(name, "headers"), std::min<uint64_t>(kHeadersSize, reader.Left()));
    if (head.Left() < kHeadersSize)
        return head.Fail("the %u bytes of the BMP headers run past the end of the data (%llu bytes left)",
                         kHeadersSize, static_cast<unsigned long long>(head.Left()));
    QLPictureBMPFileHeader header;
    QLPictureBMPInfoHeader info;
    if (!ReadHeaders(head, header, info) || !head.Finish()) return false;
    if (header.musMagic != kMagic) return head.Fail("no \"BM\" magic");
    // A negative height marks a BMP stored top-down. The upper limit is what the 16-bit size
    // members can hold.
    if (info.mlWidth < 0 || info.mlWidth > 0xFFFF || info.mlHeight < 0 || info.mlHeight > 0xFFFF)
        return head.Fail("a BMP of %d x %d pixels is not supported (top-down or too large)", info.mlWidth,
                         info.mlHeight);
    const uint16_t bits = info.musBitsPerPixel;
    // Compression 3 means uncompressed pixels described by channel masks. It is accepted for 32
    // bits only, and the masks are not interpreted.
    if (info.mulCompression != 0 && !(info.mulCompression == 3 && bits == 32))
        return head.Fail("compressed BMP (compression %u) is not supported", info.mulCompression);
    musWidth = static_cast<uint16_t>(info.mlWidth);
    musHeight = static_cast<uint16_t>(info.mlHeight);

    switch (bits) {
        case 1: {
            mePixelFormat = QLPicturePixel::Bits1;
            musPitch = static_cast<uint16_t>((musWidth + 7) / 8);
            QLRecordReader palette(reader, PartName(name, "palette"), std::min<uint64_t>(8, reader.Left()));
            if (!palette.Skip(8) || !palette.Finish() || !ReadRows(reader, name, musPitch, PaddedPitch(musPitch)))
                return false;
            if (musWidth % 8 != 0) {
                // Keeps the leading bits that hold pixels. For a width of 10, two bits count in
                // the last byte: 0xFF << 6 cut to eight bits is 0xC0. Widths divisible by 8 must
                // stay out, as a shift by 8 would clear a full byte.
                const auto keep = static_cast<uint8_t>(0xFF << (8 - musWidth % 8));
                for (uint32_t row = 0; row < musHeight; ++row) mpData[uint64_t{row} * musPitch + musPitch - 1] &= keep;
            }
            return true;
        }
        case 8:
        case 32: {
            mePixelFormat = bits == 8 ? QLPicturePixel::Indexed8 : QLPicturePixel::Bits32;
            const uint32_t rowBytes = uint32_t{musWidth} * (bits / 8);
            musPitch = static_cast<uint16_t>(rowBytes);
            // The offset counts from the start of the picture, but the reader already stands
            // behind the headers, hence the subtraction. The first test keeps it from wrapping
            // around; an offset of kHeadersSize + 1024 skips 1024 bytes, such as a 256-entry
            // colour table.
            if (header.mulDataOffset < kHeadersSize || header.mulDataOffset - kHeadersSize > reader.Left())
                return head.Fail("pixel data offset %u lies outside the file", header.mulDataOffset);
            return reader.Skip(header.mulDataOffset - kHeadersSize) &&
                   ReadRows(reader, name, rowBytes, PaddedPitch(rowBytes));
        }
        case 24: {
            mePixelFormat = QLPicturePixel::RGB24;
            musPitch = static_cast<uint16_t>(musWidth * 3);
            const uint64_t size = uint64_t{musWidth} * musHeight * 3;
            QLRecordReader body(reader, PartName(name, "pixels"), std::min(size, reader.Left()));
            if (body.Left() < size)
                return body.Fail("%u x %u pixels need %llu bytes, %llu are left", musWidth, musHeight,
                                 static_cast<unsigned long long>(size), static_cast<unsigned long long>(body.Left()));
            uint8_t* pixels = size == 0 ? nullptr : new (std::nothrow) uint8_t[size];
            if (size != 0 && pixels == nullptr)
                return body.Fail("not enough memory for %u x %u pixels", musWidth, musHeight);
            // The buffer still belongs to this function here, so a failed read must free it; after
            // TakePixels the picture owns it.
            if (!body.ReadBytes(pixels, size) || !body.Finish()) {
                delete[] pixels;
                return false;
            }
            TakePixels(pixels, static_cast<uint32_t>(size));
            return true;
        }
        default: return head.Fail("%u bits per pixel are not supported", bits);
    }
}

bool QLPictureBitmap::SaveToStream(QLFile& file) {
    const bool oneBit = mePixelFormat == QLPicturePixel::Bits1;
    if (!oneBit && mePixelFormat != QLPicturePixel::RGB24) {
        QLError(false, kSource, __LINE__, "Cannot save a picture of pixel format %u as BMP",
                static_cast<unsigned>(mePixelFormat));
        return false;
    }
    // Rows are measured from the width, not musPitch, so the pixels must lie packed in memory. A
    // 1-bit row of 10 pixels takes 2 bytes, padded to 4 in the file.
    const uint32_t rowBytes = oneBit ? (musWidth + 7u) / 8u : musWidth * 3u;
    const uint32_t filePitch = oneBit ? PaddedPitch(rowBytes) : rowBytes;
    const uint64_t pixelBytes = uint64_t{rowBytes} * musHeight;
    // Keeps the writes below from running past the end of mpData.
    if (pixelBytes > mulSize) {
        QLError(false, kSource, __LINE__, "Cannot save a %u x %u picture holding only %u bytes as BMP", musWidth,
                musHeight, mulSize);
        return false;
    }
    // The 8 bytes are the two four-byte palette entries of a 1-bit file.
    const uint32_t dataOffset = kHeadersSize + (oneBit ? 8 : 0);
    const uint64_t fileSize = dataOffset + uint64_t{filePitch} * musHeight;
    // The header stores the file size in 32 bits, so larger results are refused before anything is
    // written.
    if (fileSize > std::numeric_limits<uint32_t>::max()) {
        QLError(false, kSource, __LINE__, "Cannot save a %u x %u picture as BMP: too large", musWidth, musHeight);
        return false;
    }
    bool ok = WriteU16(file, kMagic) && WriteU32(file, static_cast<uint32_t>(fileSize)) && WriteU16(file, 0) &&
              WriteU16(file, 0) && WriteU32(file, dataOffset) && WriteU32(file, QLPictureBMPInfoHeader::kDiskSize) &&
              WriteU32(file, musWidth) && WriteU32(file, musHeight) && WriteU16(file, 1) &&
              WriteU16(file, oneBit ? 1 : 24) && WriteU32(file, 0) && WriteU32(file, 0) &&
              WriteU32(file, kPixelsPerMetre) && WriteU32(file, kPixelsPerMetre) && WriteU32(file, 0) &&
              WriteU32(file, 0);
    if (oneBit) {
        // Palette: white, then black.
        ok = ok && WriteU32(file, 0x00FFFFFF) && WriteU32(file, 0);
        const uint8_t padding[3] = {0, 0, 0};
        // Bottom row first, matching ReadRows. Unlike there, the last row is padded too, as
        // fileSize counts it; the gap is never more than the 3 bytes of padding.
        for (uint32_t row = musHeight; ok && row-- > 0;)
            ok = WriteBytes(file, mpData + uint64_t{row} * rowBytes, rowBytes) &&
                 WriteBytes(file, padding, filePitch - rowBytes);
    } else {
        // Written in memory order without padding, just as the 24-bit branch of ReadRecord takes
        // it back.
        ok = ok && WriteBytes(file, mpData, pixelBytes);
    }
    if (!ok) QLError(false, kSource, __LINE__, "Cannot save a BMP picture: write error");
    return ok;
}

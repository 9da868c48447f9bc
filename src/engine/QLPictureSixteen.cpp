#include "QLPictureSixteen.h"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>
#include <vector>

#include "QLError.h"
#include "QLFile.h"

namespace {

const char* const kSource = "engine/QLPictureSixteen";

}  // namespace

bool QLPictureSixteen::ReadHeader(QLFile& file, QLPictureSixteenHeader& header) {
    return ReadU16(file, header.musWidth) && ReadU16(file, header.musHeight) &&
           ReadU32(file, header.mulCompression) && ReadU32(file, header.mulStoredSize);
}

QLPictureSixteen::QLPictureSixteen() : mulCompression(kBzip2), mulStoredSize(0) {}

QLPictureSixteen::QLPictureSixteen(QLFile& file) : QLPictureSixteen() { LoadFromStream(file); }

QLPictureSixteen::QLPictureSixteen(const std::string& name) : QLPictureSixteen() { LoadFromFile(name); }

QLPictureInfo* QLPictureSixteen::GetInfoFromFile(const std::string& name) {
    mInfo = QLPictureInfo();
    QLFile file;
    if (file.Open(name, QLFile::kRead) != QLFile::kNoError) return &mInfo;
    QLPictureSixteenHeader header;
    if (ReadHeader(file, header)) {
        const uint64_t bytes = uint64_t{header.musWidth} * header.musHeight * 2;
        mInfo.musWidth = header.musWidth;
        mInfo.musHeight = header.musHeight;
        mInfo.musBitsPerPixel = 16;
        mInfo.mulByteSize = static_cast<uint32_t>(std::min<uint64_t>(bytes, std::numeric_limits<uint32_t>::max()));
    }
    file.Close();
    return &mInfo;
}

bool QLPictureSixteen::LoadFromFile(const std::string& name) { return LoadNamed(name); }

bool QLPictureSixteen::SaveToFile(const std::string& name) { return SaveNamed(name); }

// Every size in the header is checked against the picture and against the
// bytes the stream still holds before anything is allocated or read, and
// every library result is checked: a damaged file is refused, never half
// loaded.
bool QLPictureSixteen::LoadFromStream(QLFile& file) {
    Erase();
    QLPictureSixteenHeader header;
    if (!ReadHeader(file, header))
        return RefuseLoad(kSource, __LINE__, "shorter than the %u-byte header", QLPictureSixteenHeader::kDiskSize);
    musWidth = header.musWidth;
    musHeight = header.musHeight;
    mePixelFormat = QLPicturePixel::RGB16;
    musPitch = static_cast<uint16_t>(musWidth * 2);

    const uint32_t kind = header.mulCompression;
    const uint32_t stored = header.mulStoredSize;
    if (kind > kBzip2) return RefuseLoad(kSource, __LINE__, "unknown body kind %u", kind);
    const uint64_t expected = uint64_t{musWidth} * musHeight * 2;
    if (expected > std::numeric_limits<uint32_t>::max())
        return RefuseLoad(kSource, __LINE__, "%u x %u pixels are too many", musWidth, musHeight);
    const uint32_t left = BytesLeft(file);
    if (stored > left)
        return RefuseLoad(kSource, __LINE__, "the %u-byte body runs past the end of the data (%u bytes left)",
                          stored, left);
    if (kind == kRaw && stored != expected)
        return RefuseLoad(kSource, __LINE__, "raw body holds %u bytes, %u x %u pixels need %llu", stored, musWidth,
                          musHeight, static_cast<unsigned long long>(expected));

    uint8_t* pixels = new (std::nothrow) uint8_t[expected == 0 ? 1 : expected];
    if (pixels == nullptr)
        return RefuseLoad(kSource, __LINE__, "not enough memory for %u x %u pixels", musWidth, musHeight);

    bool ok = true;
    char problem[160] = "";
    if (kind == kRaw) {
        ok = ReadBytes(file, pixels, expected);
        if (!ok) std::snprintf(problem, sizeof problem, "the raw body is cut short");
    } else {
        std::vector<uint8_t> body(stored == 0 ? 1 : stored);
        ok = ReadBytes(file, body.data(), stored);
        if (!ok) std::snprintf(problem, sizeof problem, "the compressed body is cut short");
        uint64_t produced = 0;
        if (ok && kind == kZlib) {
            uLongf length = static_cast<uLongf>(expected);
            const int result = uncompress(pixels, &length, body.data(), stored);
            produced = length;
            if (result != Z_OK) {
                ok = false;
                std::snprintf(problem, sizeof problem, "the zlib body is damaged (zlib error %d)", result);
            }
        } else if (ok) {
            unsigned int length = static_cast<unsigned int>(expected);
            const int result = BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(pixels), &length,
                                                          reinterpret_cast<char*>(body.data()), stored, 0, 0);
            produced = length;
            if (result != BZ_OK) {
                ok = false;
                std::snprintf(problem, sizeof problem, "the bzip2 body is damaged (bzip2 error %d)", result);
            }
        }
        if (ok && produced != expected) {
            ok = false;
            std::snprintf(problem, sizeof problem, "the body unpacks to %llu bytes, %u x %u pixels need %llu",
                          static_cast<unsigned long long>(produced), musWidth, musHeight,
                          static_cast<unsigned long long>(expected));
        }
    }
    if (!ok) {
        delete[] pixels;
        return RefuseLoad(kSource, __LINE__, "%s", problem);
    }
    mulStoredSize = stored;
    TakePixels(pixels, static_cast<uint32_t>(expected));
    return true;
}

// Compresses into a buffer of the library's bound, so incompressible
// pictures save too; any failure answers false.
bool QLPictureSixteen::SaveToStream(QLFile& file) {
    if (mePixelFormat != QLPicturePixel::RGB16) SetPixelFormat(QLPicturePixel::RGB16);
    if (mePixelFormat != QLPicturePixel::RGB16) {
        QLError(false, kSource, __LINE__, "Cannot save a picture of pixel format %u as a 16-bit picture",
                static_cast<unsigned>(mePixelFormat));
        return false;
    }
    // The body is exactly width x height values, whatever the buffer holds
    // beyond them.
    const uint64_t raw = uint64_t{musWidth} * musHeight * 2;
    if (raw > mulSize) {
        QLError(false, kSource, __LINE__, "Cannot save a %u x %u picture holding only %u bytes", musWidth, musHeight,
                mulSize);
        return false;
    }
    uint8_t empty = 0;
    uint8_t* source = raw == 0 ? &empty : mpData;
    std::vector<uint8_t> packed;
    const uint8_t* body = source;
    uint32_t stored = static_cast<uint32_t>(raw);
    if (mulCompression == kZlib) {
        uLongf length = compressBound(static_cast<uLong>(raw));
        packed.resize(length);
        const int result = compress(packed.data(), &length, source, static_cast<uLong>(raw));
        if (result != Z_OK || length > std::numeric_limits<uint32_t>::max()) {
            QLError(false, kSource, __LINE__, "Cannot save a 16-bit picture: zlib error %d", result);
            return false;
        }
        body = packed.data();
        stored = static_cast<uint32_t>(length);
    } else if (mulCompression == kBzip2) {
        // bzip2's documented bound: 1% more than the input plus 600 bytes.
        const uint64_t bound = raw + raw / 100 + 601;
        if (bound > std::numeric_limits<unsigned int>::max()) {
            QLError(false, kSource, __LINE__, "Cannot save a 16-bit picture: too large for bzip2");
            return false;
        }
        packed.resize(bound);
        unsigned int length = static_cast<unsigned int>(bound);
        const int result = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(packed.data()), &length,
                                                    reinterpret_cast<char*>(source), static_cast<unsigned int>(raw),
                                                    9, 0, 0);
        if (result != BZ_OK) {
            QLError(false, kSource, __LINE__, "Cannot save a 16-bit picture: bzip2 error %d", result);
            return false;
        }
        body = packed.data();
        stored = length;
    } else if (mulCompression != kRaw) {
        QLError(false, kSource, __LINE__, "Cannot save a 16-bit picture with unknown body kind %u", mulCompression);
        return false;
    }
    mulStoredSize = stored;
    if (!WriteU16(file, musWidth) || !WriteU16(file, musHeight) || !WriteU32(file, mulCompression) ||
        !WriteU32(file, stored) || !WriteBytes(file, body, stored)) {
        QLError(false, kSource, __LINE__, "Cannot save a 16-bit picture: write error");
        return false;
    }
    return true;
}

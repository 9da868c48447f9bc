#include "engine/QLPictureSixteen.h"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>
#include <vector>

#include "engine/QLError.h"
#include "engine/QLFile.h"

namespace {

const char* const kSource = "engine/QLPictureSixteen";

// Unpacks a compressed body into `out`, which grows with what the body
// really gives and never past `limit` bytes: a header that claims a huge
// picture over a tiny body costs no more memory than the body unpacks to.
// False, with the library's error in `error`, when the body is damaged or
// unpacks to more than `limit`.
bool Unpack(uint32_t kind, const uint8_t* body, uint32_t stored, uint64_t limit, std::vector<uint8_t>& out,
            int& error) {
    constexpr uint64_t kFirstStep = 64 * 1024;
    out.resize(static_cast<size_t>(std::min(limit, kFirstStep)));
    uint64_t produced = 0;
    if (kind == QLPictureSixteen::kZlib) {
        z_stream stream{};
        stream.next_in = const_cast<Bytef*>(body);
        stream.avail_in = stored;
        error = inflateInit(&stream);
        if (error != Z_OK) return false;
        for (;;) {
            stream.next_out = out.data() + produced;
            stream.avail_out = static_cast<uInt>(out.size() - produced);
            error = inflate(&stream, Z_NO_FLUSH);
            produced = stream.total_out;
            if (error == Z_STREAM_END) break;
            if (error != Z_OK && error != Z_BUF_ERROR) {
                inflateEnd(&stream);
                return false;
            }
            if (produced == out.size() && out.size() < limit) {
                out.resize(static_cast<size_t>(std::min(limit, uint64_t{out.size()} * 2)));
                continue;
            }
            // No progress: the input ran out, or the output is at the limit
            // and the body goes on.
            if (error == Z_BUF_ERROR) {
                inflateEnd(&stream);
                return false;
            }
        }
        inflateEnd(&stream);
        error = Z_OK;
    } else {
        bz_stream stream{};
        stream.next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(body));
        stream.avail_in = stored;
        error = BZ2_bzDecompressInit(&stream, 0, 0);
        if (error != BZ_OK) return false;
        for (;;) {
            stream.next_out = reinterpret_cast<char*>(out.data() + produced);
            stream.avail_out = static_cast<unsigned int>(out.size() - produced);
            const unsigned int inBefore = stream.avail_in;
            const uint64_t outBefore = produced;
            error = BZ2_bzDecompress(&stream);
            produced = (uint64_t{stream.total_out_hi32} << 32) | stream.total_out_lo32;
            if (error == BZ_STREAM_END) break;
            if (error != BZ_OK) {
                BZ2_bzDecompressEnd(&stream);
                return false;
            }
            const bool full = produced == out.size();
            if (full && out.size() < limit) {
                out.resize(static_cast<size_t>(std::min(limit, uint64_t{out.size()} * 2)));
                continue;
            }
            if (stream.avail_in == inBefore && produced == outBefore) {
                error = full ? BZ_OUTBUFF_FULL : BZ_UNEXPECTED_EOF;
                BZ2_bzDecompressEnd(&stream);
                return false;
            }
        }
        BZ2_bzDecompressEnd(&stream);
        error = BZ_OK;
    }
    out.resize(static_cast<size_t>(produced));
    return true;
}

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

    bool ok = true;
    char problem[160] = "";
    std::vector<uint8_t> unpacked;
    if (kind != kRaw) {
        std::vector<uint8_t> body(stored == 0 ? 1 : stored);
        ok = ReadBytes(file, body.data(), stored);
        if (!ok) std::snprintf(problem, sizeof problem, "the compressed body is cut short");
        int result = 0;
        if (ok && !Unpack(kind, body.data(), stored, expected, unpacked, result)) {
            ok = false;
            std::snprintf(problem, sizeof problem, "the %s body is damaged (%s error %d)",
                          kind == kZlib ? "zlib" : "bzip2", kind == kZlib ? "zlib" : "bzip2", result);
        }
        if (ok && unpacked.size() != expected) {
            ok = false;
            std::snprintf(problem, sizeof problem, "the body unpacks to %llu bytes, %u x %u pixels need %llu",
                          static_cast<unsigned long long>(unpacked.size()), musWidth, musHeight,
                          static_cast<unsigned long long>(expected));
        }
        if (!ok) return RefuseLoad(kSource, __LINE__, "%s", problem);
    }

    uint8_t* pixels = new (std::nothrow) uint8_t[expected == 0 ? 1 : expected];
    if (pixels == nullptr)
        return RefuseLoad(kSource, __LINE__, "not enough memory for %u x %u pixels", musWidth, musHeight);
    if (kind == kRaw) {
        if (!ReadBytes(file, pixels, expected)) {
            delete[] pixels;
            return RefuseLoad(kSource, __LINE__, "the raw body is cut short");
        }
    } else if (expected != 0) {
        std::copy(unpacked.begin(), unpacked.end(), pixels);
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

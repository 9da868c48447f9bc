#include "engine/QLPictureSixteen.h"

#include <bzlib.h>
#include <zlib.h>
#ifdef VARDELLO_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"

namespace {

const char* const kSource = "engine/QLPictureSixteen";

// Before a compressed body has shown what it unpacks to, the pixels are
// allocated at once only up to this size, or this many times the body's
// stored size: a header that claims a huge picture over a tiny body costs
// no more. Larger pictures over small bodies unpack into blocks that grow
// with what the body gives.
constexpr uint64_t kAtOnce = 4 << 20;
constexpr uint64_t kAtOnceRatio = 64;
constexpr size_t kFirstBlock = 64 * 1024;

// bzip2 allocates its block store (up to 3.6 MB) for every stream, and
// pictures are read one after another: the thread keeps the largest store
// for its next stream rather than freeing and allocating it again, which
// cost as much as the unpacking itself. Like malloc's, the memory it lends
// is not cleared.
constexpr size_t kBzip2KeptFrom = 256 * 1024;

struct Bzip2Store {
    void* mpBlock = nullptr;
    size_t mSize = 0;
    bool mbLent = false;
    ~Bzip2Store() { std::free(mpBlock); }
};
thread_local Bzip2Store gBzip2Store;

void* Bzip2Allocate(void*, int items, int size) {
    if (items <= 0 || size <= 0) return nullptr;
    const size_t bytes = static_cast<size_t>(items) * static_cast<size_t>(size);
    Bzip2Store& store = gBzip2Store;
    if (bytes < kBzip2KeptFrom || store.mbLent) return std::malloc(bytes);
    if (store.mSize < bytes) {
        std::free(store.mpBlock);
        store.mpBlock = std::malloc(bytes);
        store.mSize = store.mpBlock != nullptr ? bytes : 0;
        if (store.mpBlock == nullptr) return nullptr;
    }
    store.mbLent = true;
    return store.mpBlock;
}

void Bzip2Free(void*, void* block) {
    Bzip2Store& store = gBzip2Store;
    if (block != nullptr && block == store.mpBlock) {
        store.mbLent = false;
        return;
    }
    std::free(block);
}

// One zlib or bzip2 stream over a body in memory, unpacked piece by piece.
class Unpacker {
public:
    Unpacker(uint32_t kind, const uint8_t* body, uint32_t stored) : mbZlib(kind == QLPictureSixteen::kZlib) {
        if (mbZlib) {
            mZlib.next_in = const_cast<Bytef*>(body);
            mZlib.avail_in = stored;
            mlError = inflateInit(&mZlib);
            mbOpen = mlError == Z_OK;
        } else {
            mBzip2.next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(body));
            mBzip2.avail_in = stored;
            mBzip2.bzalloc = Bzip2Allocate;
            mBzip2.bzfree = Bzip2Free;
            mlError = BZ2_bzDecompressInit(&mBzip2, 0, 0);
            mbOpen = mlError == BZ_OK;
        }
    }
    ~Unpacker() {
        if (!mbOpen) return;
        if (mbZlib)
            inflateEnd(&mZlib);
        else
            BZ2_bzDecompressEnd(&mBzip2);
    }
    Unpacker(const Unpacker&) = delete;
    Unpacker& operator=(const Unpacker&) = delete;

    // Unpacks into `out` until it is full or the stream ends; `wrote` gets
    // the bytes written. False, the library's code in Error(), when the
    // stream is damaged or its body ends before the stream does.
    bool Fill(uint8_t* out, size_t room, size_t& wrote) {
        wrote = 0;
        if (!mbOpen) return false;
        while (wrote < room && !mbEnded) {
            const size_t before = wrote;
            int result;
            const auto step = static_cast<unsigned int>(std::min<size_t>(room - wrote, UINT32_MAX));
            if (mbZlib) {
                const uInt inBefore = mZlib.avail_in;
                mZlib.next_out = out + wrote;
                mZlib.avail_out = step;
                result = inflate(&mZlib, Z_NO_FLUSH);
                wrote += step - mZlib.avail_out;
                if (result == Z_STREAM_END) mbEnded = true;
                if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) return Failed(result);
                if (!mbEnded && wrote == before && mZlib.avail_in == inBefore) return Failed(Z_BUF_ERROR);
            } else {
                const unsigned int inBefore = mBzip2.avail_in;
                mBzip2.next_out = reinterpret_cast<char*>(out + wrote);
                mBzip2.avail_out = step;
                result = BZ2_bzDecompress(&mBzip2);
                wrote += step - mBzip2.avail_out;
                if (result == BZ_STREAM_END) mbEnded = true;
                if (result != BZ_OK && result != BZ_STREAM_END) return Failed(result);
                if (!mbEnded && wrote == before && mBzip2.avail_in == inBefore) return Failed(BZ_UNEXPECTED_EOF);
            }
        }
        return true;
    }
    bool Ended() const { return mbEnded; }
    int Error() const { return mlError; }
    const char* Library() const { return mbZlib ? "zlib" : "bzip2"; }

private:
    bool Failed(int error) {
        mlError = error;
        return false;
    }

    bool mbZlib;
    bool mbOpen = false;
    bool mbEnded = false;
    int mlError = 0;
    z_stream mZlib{};
    bz_stream mBzip2{};
};

// The whole zlib stream into exactly `size` bytes in one call, when
// libdeflate is there. True only when the stream is sound and fills the
// pixels exactly; anything else goes the zlib way, which reports it.
bool InflateWhole(const uint8_t* body, uint32_t stored, uint8_t* out, size_t size) {
#ifdef VARDELLO_LIBDEFLATE
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    if (decompressor == nullptr) return false;
    size_t wrote = 0;
    const libdeflate_result result = libdeflate_zlib_decompress(decompressor, body, stored, out, size, &wrote);
    libdeflate_free_decompressor(decompressor);
    return result == LIBDEFLATE_SUCCESS && wrote == size;
#else
    (void)body, (void)stored, (void)out, (void)size;
    return false;
#endif
}

}  // namespace

bool QLPictureSixteen::ReadHeader(QLRecordReader& reader, QLPictureSixteenHeader& header) {
    return reader.Read(header.musWidth) && reader.Read(header.musHeight) && reader.Read(header.mulCompression) &&
           reader.Read(header.mulStoredSize);
}

QLPictureSixteen::QLPictureSixteen() : mulCompression(kBzip2), mulStoredSize(0) {}

QLPictureSixteen::QLPictureSixteen(QLFile& file) : QLPictureSixteen() { LoadFromStream(file); }

QLPictureSixteen::QLPictureSixteen(const std::string& name) : QLPictureSixteen() { LoadFromFile(name); }

QLPictureInfo* QLPictureSixteen::GetInfoFromFile(const std::string& name) {
    return ReadInfo(name, QLPictureSixteenHeader::kDiskSize, [](QLRecordReader& reader, QLPictureInfo& info) {
        QLPictureSixteenHeader header;
        if (!ReadHeader(reader, header)) return false;
        info = {header.musWidth, header.musHeight, 16, 0};
        return true;
    });
}

bool QLPictureSixteen::LoadFromFile(const std::string& name) { return LoadNamed(name); }

bool QLPictureSixteen::SaveToFile(const std::string& name) { return SaveNamed(name); }

// Every size in the header is checked against the picture and against the
// bytes the stream still holds before anything is allocated or read, and
// every library result is checked: a damaged file is refused, never half
// loaded.
bool QLPictureSixteen::ReadRecord(QLRecordReader& reader, const std::string& name) {
    constexpr uint32_t kHeaderSize = QLPictureSixteenHeader::kDiskSize;
    QLRecordReader head(reader, PartName(name, "header"), std::min<uint64_t>(kHeaderSize, reader.Left()));
    if (head.Left() < kHeaderSize)
        return head.Fail("the %u-byte header runs past the end of the data (%llu bytes left)", kHeaderSize,
                         static_cast<unsigned long long>(head.Left()));
    QLPictureSixteenHeader header;
    if (!ReadHeader(head, header) || !head.Finish()) return false;
    musWidth = header.musWidth;
    musHeight = header.musHeight;
    mePixelFormat = QLPicturePixel::RGB16;
    musPitch = static_cast<uint16_t>(musWidth * 2);

    const uint32_t kind = header.mulCompression;
    const uint32_t stored = header.mulStoredSize;
    if (kind > kBzip2) return head.Fail("unknown body kind %u", kind);
    const uint64_t expected = uint64_t{musWidth} * musHeight * 2;
    if (expected > std::numeric_limits<uint32_t>::max())
        return head.Fail("%u x %u pixels are too many", musWidth, musHeight);
    if (stored > reader.Left())
        return head.Fail("the %u-byte body runs past the end of the data (%llu bytes left)", stored,
                         static_cast<unsigned long long>(reader.Left()));
    if (kind == kRaw && stored != expected)
        return head.Fail("raw body holds %u bytes, %u x %u pixels need %llu", stored, musWidth, musHeight,
                         static_cast<unsigned long long>(expected));

    QLRecordReader body(reader, PartName(name, "body"), stored);
    uint8_t* into = nullptr;
    if (mpDecodeTarget != nullptr) {
        try {
            mpDecodeTarget->resize(static_cast<size_t>(expected / 2));
        } catch (const std::bad_alloc&) {
            return body.Fail("not enough memory for %u x %u pixels", musWidth, musHeight);
        }
        into = reinterpret_cast<uint8_t*>(mpDecodeTarget->data());
    }
    uint8_t* pixels = into;
    const bool read = kind == kRaw ? ReadRaw(body, expected, pixels) : Unpack(body, kind, expected, pixels);
    if (!read || !body.Finish()) {
        if (pixels != into) delete[] pixels;
        return false;
    }
    mulStoredSize = stored;
    if (into == nullptr) TakePixels(pixels, static_cast<uint32_t>(expected));
    return true;
}

bool QLPictureSixteen::LoadPixelsFromFile(const std::string& name, QLSurfacePixels& pixels) {
    mpDecodeTarget = &pixels;
    const bool loaded = LoadNamed(name);
    mpDecodeTarget = nullptr;
    if (loaded && musWidth > 0 && musHeight > 0) return true;
    pixels.clear();
    return false;
}

bool QLPictureSixteen::ReadRaw(QLRecordReader& body, uint64_t expected, uint8_t*& pixels) {
    if (pixels == nullptr) pixels = new (std::nothrow) uint8_t[expected == 0 ? 1 : expected];
    if (pixels == nullptr) return body.Fail("not enough memory for %u x %u pixels", musWidth, musHeight);
    return body.ReadBytes(pixels, expected);
}

bool QLPictureSixteen::Unpack(QLRecordReader& body, uint32_t kind, uint64_t expected, uint8_t*& pixels) {
    const uint32_t stored = static_cast<uint32_t>(body.Left());
    const uint64_t start = body.Offset();
    std::vector<uint8_t> packed(stored == 0 ? 1 : stored);
    if (!body.ReadBytes(packed.data(), stored)) return false;
    // Problems of the unpacked body are the whole body's: reported at its
    // start.
    Unpacker unpacker(kind, packed.data(), stored);
    auto damaged = [&] {
        return body.FailAt(start, "the %s body is damaged (%s error %d)", unpacker.Library(), unpacker.Library(),
                           unpacker.Error());
    };
    auto unpacked = [&](uint64_t produced, bool more) {
        return body.FailAt(start, "the body unpacks to %s%llu bytes, %u x %u pixels need %llu",
                           more ? "more than " : "", static_cast<unsigned long long>(produced), musWidth, musHeight,
                           static_cast<unsigned long long>(expected));
    };
    uint8_t extra = 0;
    size_t wrote = 0;
    // Given its buffer, the picture unpacks straight into it.
    if (pixels != nullptr || expected <= std::max(kAtOnce, uint64_t{stored} * kAtOnceRatio)) {
        // Straight into the pixels: no copy, and no memory beyond them.
        if (pixels == nullptr) pixels = new (std::nothrow) uint8_t[expected == 0 ? 1 : expected];
        if (pixels == nullptr) return body.Fail("not enough memory for %u x %u pixels", musWidth, musHeight);
        if (kind == kZlib && InflateWhole(packed.data(), stored, pixels, expected)) return true;
        if (!unpacker.Fill(pixels, expected, wrote)) return damaged();
        if (wrote != expected) return unpacked(wrote, false);
        if (!unpacker.Ended()) {
            // Full: the stream must end here.
            if (!unpacker.Fill(&extra, 1, wrote)) return damaged();
            if (wrote != 0) return unpacked(expected, true);
        }
        return true;
    }
    // Blocks that double in size, joined once the body has given the whole
    // picture; one byte more than the picture is asked for, to see a body
    // that goes on.
    std::vector<std::vector<uint8_t>> blocks;
    uint64_t produced = 0;
    size_t size = kFirstBlock;
    while (!unpacker.Ended() && produced <= expected) {
        blocks.emplace_back(static_cast<size_t>(std::min<uint64_t>(size, expected + 1 - produced)));
        if (!unpacker.Fill(blocks.back().data(), blocks.back().size(), wrote)) return damaged();
        blocks.back().resize(wrote);
        produced += wrote;
        size *= 2;
    }
    if (produced != expected) return unpacked(std::min(produced, expected), produced > expected);
    pixels = new (std::nothrow) uint8_t[expected];
    if (pixels == nullptr) return body.Fail("not enough memory for %u x %u pixels", musWidth, musHeight);
    uint8_t* at = pixels;
    for (const std::vector<uint8_t>& block : blocks) at = std::copy(block.begin(), block.end(), at);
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

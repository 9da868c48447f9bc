// The engine's own picture format: a 12-byte header and an RGB565 body,
// raw or compressed with zlib or bzip2. The body is the surfaces' own pixel
// layout, so a loaded picture goes to a surface by a plain row copy.
#pragma once

#include <cstdint>
#include <string>

#include "engine/QLDefaultInitAllocator.h"
#include "engine/QLPicture.h"

// The header as it lies on disk, little-endian, read field by field.
struct QLPictureSixteenHeader {
    static constexpr uint32_t kDiskSize = 12;
    uint16_t musWidth = 0;
    uint16_t musHeight = 0;
    uint32_t mulCompression = 0;
    uint32_t mulStoredSize = 0;
};

class QLPictureSixteen : public QLPicture {
public:
    // Body kinds.
    static constexpr uint32_t kRaw = 0;
    static constexpr uint32_t kZlib = 1;
    static constexpr uint32_t kBzip2 = 2;

    QLPictureSixteen();
    explicit QLPictureSixteen(QLFile& file);
    explicit QLPictureSixteen(const std::string& name);

    QLPictureInfo* GetInfoFromFile(const std::string& name) override;
    bool LoadFromFile(const std::string& name) override;
    bool SaveToFile(const std::string& name) override;
    bool SaveToStream(QLFile& file) override;
    // Decodes the named file's pixels straight into `pixels`, sized to
    // width x height and not cleared first; the picture keeps its size but
    // holds no pixels. False (reported) as LoadFromFile, `pixels` then
    // empty.
    bool LoadPixelsFromFile(const std::string& name, QLSurfacePixels& pixels);

    uint32_t mulCompression;  // body kind used when saving
    uint32_t mulStoredSize;   // stored body size of the last load or save

protected:
    bool ReadRecord(QLRecordReader& reader, const std::string& name) override;

private:
    // The 12 bytes of the header, from a reader that holds them.
    static bool ReadHeader(QLRecordReader& reader, QLPictureSixteenHeader& header);
    // Read the body into `pixels`: exactly `expected` bytes, raw or
    // unpacked. Null, it is made with new[] (the caller's also after a
    // failure); otherwise it holds `expected` bytes already.
    bool ReadRaw(QLRecordReader& body, uint64_t expected, uint8_t*& pixels);
    bool Unpack(QLRecordReader& body, uint32_t kind, uint64_t expected, uint8_t*& pixels);

    // Where LoadPixelsFromFile decodes; null otherwise.
    QLSurfacePixels* mpDecodeTarget = nullptr;
};

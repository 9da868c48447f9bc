// The engine's own picture format: a 12-byte header and an RGB565 body,
// raw or compressed with zlib or bzip2. The body is the surfaces' own pixel
// layout, so a loaded picture goes to a surface by a plain row copy.
#pragma once

#include <cstdint>
#include <string>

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
    bool LoadFromStream(QLFile& file) override;
    bool SaveToFile(const std::string& name) override;
    bool SaveToStream(QLFile& file) override;

    uint32_t mulCompression;  // body kind used when saving
    uint32_t mulStoredSize;   // stored body size of the last load or save

private:
    static bool ReadHeader(QLFile& file, QLPictureSixteenHeader& header);
};

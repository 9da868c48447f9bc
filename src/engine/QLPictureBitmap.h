// BMP pictures: 1-bit files both ways, 8-, 24- and 32-bit files read,
// 24-bit files written.
#pragma once

#include <cstdint>
#include <string>

#include "engine/QLPicture.h"

// The two BMP headers as they lie on disk, read field by field.
struct QLPictureBMPFileHeader {
    static constexpr uint32_t kDiskSize = 14;
    uint16_t musMagic = 0;  // "BM"
    uint32_t mulFileSize = 0;
    uint16_t musReserved1 = 0;
    uint16_t musReserved2 = 0;
    uint32_t mulDataOffset = 0;
};

struct QLPictureBMPInfoHeader {
    static constexpr uint32_t kDiskSize = 40;
    uint32_t mulHeaderSize = 0;
    int32_t mlWidth = 0;
    int32_t mlHeight = 0;
    uint16_t musPlanes = 0;
    uint16_t musBitsPerPixel = 0;
    uint32_t mulCompression = 0;
    uint32_t mulImageSize = 0;
    int32_t mlXResolution = 0;
    int32_t mlYResolution = 0;
    uint32_t mulColorsUsed = 0;
    uint32_t mulColorsImportant = 0;
};

class QLPictureBitmap : public QLPicture {
public:
    static constexpr uint16_t kMagic = 0x4D42;  // "BM"

    QLPictureBitmap();
    explicit QLPictureBitmap(QLFile& file);
    explicit QLPictureBitmap(const std::string& name);

    QLPictureInfo* GetInfoFromFile(const std::string& name) override;
    bool LoadFromFile(const std::string& name) override;
    bool SaveToFile(const std::string& name) override;
    bool SaveToStream(QLFile& file) override;

protected:
    bool ReadRecord(QLRecordReader& reader, const std::string& name) override;

private:
    // The 54 bytes of both headers, from a reader that holds them.
    static bool ReadHeaders(QLRecordReader& reader, QLPictureBMPFileHeader& fileHeader, QLPictureBMPInfoHeader& info);
    // Reads rows stored bottom-up with padding into top-down rows.
    bool ReadRows(QLRecordReader& reader, const std::string& name, uint32_t rowBytes, uint32_t filePitch);
};

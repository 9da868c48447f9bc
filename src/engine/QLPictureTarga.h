// TGA pictures: the screenshot writer and a reader of uncompressed files.
#pragma once

#include <cstdint>
#include <string>

#include "engine/QLPicture.h"

// The 18-byte TGA header, read and written field by field.
struct QLPictureTGAHeader {
    static constexpr uint32_t kDiskSize = 18;
    uint8_t mubIDLength = 0;
    uint8_t mubColorMapType = 0;
    uint8_t mubImageType = 0;
    uint16_t musColorMapFirst = 0;
    uint16_t musColorMapLength = 0;
    uint8_t mubColorMapEntrySize = 0;
    uint16_t musXOrigin = 0;
    uint16_t musYOrigin = 0;
    uint16_t musWidth = 0;
    uint16_t musHeight = 0;
    uint8_t mubBitsPerPixel = 0;
    uint8_t mubDescriptor = 0;
};

class QLPictureTarga : public QLPicture {
public:
    // Screenshot names are tried from 0 up to this count, exclusive.
    static constexpr long kScreenshotNames = 999;

    QLPictureTarga();
    explicit QLPictureTarga(QLFile& file);
    explicit QLPictureTarga(const std::string& name);

    QLPictureInfo* GetInfoFromFile(const std::string& name) override;
    bool LoadFromFile(const std::string& name) override;
    bool SaveToFile(const std::string& name) override;
    bool SaveToStream(QLFile& file) override;

    // The first "screen%03li.tga" in the preferences folder that does not
    // exist yet, with the folder; false (and a report) when every one is
    // taken.
    static bool FindScreenshotName(std::string& name);
    // Saves this picture (taken from the screen) under the next free
    // screenshot name, after a 3 x 3 median filter when asked. Never
    // overwrites an earlier screenshot.
    bool SaveScreenshot(bool filter, std::string* savedName = nullptr);
    // Takes the screen surface, then SaveScreenshot.
    bool TakeScreenshot(QLDrawManager* draw, bool filter, std::string* savedName = nullptr);

protected:
    bool ReadRecord(QLRecordReader& reader, const std::string& name) override;

private:
    // The 18 bytes of the header, from a reader that holds them.
    static bool ReadHeader(QLRecordReader& reader, QLPictureTGAHeader& header);
};

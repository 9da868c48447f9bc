// JPEG pictures through libjpeg, read from and written to a QLFile. A JPEG
// may sit in the middle of another file (level background patches): a load
// leaves the stream right after the JPEG's end marker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/QLPicture.h"

class QLFile;

// The library's file reads and writes, over a QLFile in place of stdio.
// Loading reads through the record reader instead, so it never reads past
// the record it is given.
size_t JFREAD(QLFile* file, void* buffer, size_t count);
size_t JFWRITE(QLFile* file, const void* buffer, size_t count);

class QLPictureJpeg : public QLPicture {
public:
    static constexpr int kDefaultQuality = 85;

    QLPictureJpeg();

    bool LoadFromFile(const std::string& name) override;
    bool SaveToFile(const std::string& name) override;
    bool SaveToStream(QLFile& file) override;

    int mlQuality;  // used when saving
    // The largest picture a load takes, in pixels across and down (0: the
    // format's own limit of 65535). A reader that knows how big its picture
    // may be sets it, so a damaged header never makes a huge one.
    uint32_t mulMaxWidth = 0;
    uint32_t mulMaxHeight = 0;

protected:
    // A damaged or truncated JPEG answers false; the process goes on. The
    // library reads ahead in blocks: what it read past the end marker is
    // given back, so the caller reads on right after the JPEG.
    bool ReadRecord(QLRecordReader& reader, const std::string& name) override;
};

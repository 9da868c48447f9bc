// Authors resource files (".res"): "SRES", u32 version 256, u32 record
// count, then records of u32 tag, u32 id and a body that starts with a u32
// flags word. Pictures are complete 16-bit picture streams:
//   "PIC "  flags, one picture
//   "PICC"  flags, u32 count, the pictures
//   "BTTN" "TOGL" "NPTF" "SLID" "RDO "  flags, u32 state mask, one picture
//           per set bit in state order (4, 5, 6, 6 and 7 states)
//   "CUR "  flags, u16 cursor flags, u16 hot-spot x and y, u16 frame length,
//           u32 frame count, the frames
//   "TEXT"  flags, u16 count, each a u16 length in UTF-16 units and the units
//   "WAVE"  flags, u16 count, each a u16 length in bytes and the bytes
// Flags: bit 0 defers the pictures to their first use, bit 1 gives widgets
// depth 2.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "FileBytes.h"
#include "PictureSixteenWriter.h"

class ResourceWriter {
public:
    static constexpr uint32_t kVersion = 256;
    static constexpr uint32_t kFlagDeferred = 0x1;
    static constexpr uint32_t kFlagDepth2 = 0x2;

    // A four-character tag as the u32 its bytes make; "RDO" and "PIC" get
    // their trailing space.
    static uint32_t Tag(std::string_view text);
    // How many states a widget tag has; 0 for other tags.
    static uint32_t WidgetStates(uint32_t tag);
    // UTF-8 to UTF-16, pairs for characters past the first plane; false on
    // malformed text.
    static bool Utf16(std::string_view utf8, std::u16string& out);

    // Body kind of the pictures the writer encodes (bzip2 by default, as the
    // game saves).
    void SetPictureKind(uint32_t kind) { mPictureKind = kind; }

    // Each Add answers false (and keeps the reason for Build) when a picture
    // cannot be encoded or a value does not fit its field.
    bool AddPicture(uint32_t id, const PictureSixteenWriter& picture, uint32_t flags = 0);
    bool AddCollection(uint32_t id, const std::vector<PictureSixteenWriter>& pictures, uint32_t flags = 0);
    // Pictures by state; the mask has a bit for each state given.
    bool AddWidget(std::string_view tag, uint32_t id, const std::map<uint32_t, PictureSixteenWriter>& states,
                   uint32_t flags = 0);
    bool AddCursor(uint32_t id, uint16_t cursorFlags, uint16_t hotX, uint16_t hotY, uint16_t frameLength,
                   const std::vector<PictureSixteenWriter>& frames, uint32_t flags = 0);
    bool AddStrings(uint32_t id, const std::vector<std::u16string>& strings, uint32_t flags = 0);
    bool AddSamples(uint32_t id, const std::vector<std::string>& names, uint32_t flags = 0);
    // Any record: tag, id and a body of bytes as given (flags word included).
    void AddRaw(uint32_t tag, uint32_t id, const Bytes& body);
    // The same from complete 16-bit picture streams, placed as they are.
    // Picture records take one stream, collections any number; widgets one
    // per set bit of `mask`, in state order.
    bool AddPictureStreams(std::string_view tag, uint32_t id, uint32_t flags, uint32_t mask,
                           const std::vector<Bytes>& streams);
    bool AddCursorStreams(uint32_t id, uint16_t cursorFlags, uint16_t hotX, uint16_t hotY, uint16_t frameLength,
                          const std::vector<Bytes>& frames, uint32_t flags = 0);

    size_t RecordCount() const { return mRecords.size(); }
    // Why the first failed Add failed; empty when none did.
    const std::string& Error() const { return mError; }
    // Where each record starts in the built file.
    std::vector<size_t> RecordOffsets() const;

    bool Build(Bytes& out, std::string* error = nullptr) const;
    bool WriteTo(const std::string& path, std::string* error = nullptr) const;

private:
    struct Record {
        uint32_t tag;
        uint32_t id;
        Bytes body;
    };
    bool Encode(const PictureSixteenWriter& picture, Bytes& out);
    bool Fail(const std::string& reason);

    uint32_t mPictureKind = PictureSixteenWriter::kBzip2;
    std::vector<Record> mRecords;
    std::string mError;
};

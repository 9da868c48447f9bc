/*
 * Collects finished record bodies in memory and joins them behind a 12-byte file header. The Add
 * methods that take pictures encode them with the current picture kind and pass the streams to
 * AddPictureStreams or AddCursorStreams, which lay out the body. A record is stored only once its
 * body is complete, so a failed Add leaves none behind. The first failure is kept, however, and
 * from then on Build and WriteTo refuse the whole file.
 */
#include "ResourceWriter.h"

#include <bit>
#include <utility>

#include "LittleEndianWriter.h"

// The first character goes into the lowest byte, so writing the tag little-endian puts the letters
// in the file in reading order: "PIC" is padded to "PIC " and gives 0x20434950. Characters past
// the fourth are ignored.
uint32_t ResourceWriter::Tag(std::string_view text) {
    uint32_t tag = 0;
    for (size_t i = 0; i < 4; ++i) {
        const auto c = static_cast<uint8_t>(i < text.size() ? text[i] : ' ');
        tag |= uint32_t{c} << (8 * i);
    }
    return tag;
}

// AddPictureStreams also relies on the 0 to tell that a tag is no widget, so a new widget kind has
// to be entered here before it can be written.
uint32_t ResourceWriter::WidgetStates(uint32_t tag) {
    if (tag == Tag("BTTN")) return 4;
    if (tag == Tag("TOGL")) return 5;
    if (tag == Tag("NPTF") || tag == Tag("SLID")) return 6;
    if (tag == Tag("RDO ")) return 7;
    return 0;
}

// The lead byte gives the number of continuation bytes, and each of those adds six bits. C3 A9
// starts with 3 and becomes 3 << 6 | 0x29, which is 0xE9. On failure `out` may hold the characters
// converted before the bad one.
bool ResourceWriter::Utf16(std::string_view utf8, std::u16string& out) {
    out.clear();
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<uint8_t>(utf8[i]);
        uint32_t code = 0;
        size_t extra = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F;
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F;
            extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07;
            extra = 3;
        } else {
            // A continuation byte with no lead before it ends up here, as do 0xF8 and above.
            return false;
        }
        if (i + extra >= utf8.size() && extra != 0) return false;  // cut short
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<uint8_t>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        i += extra + 1;
        // A four-byte form has room for values up to 0x1FFFFF, past the end of Unicode, and the
        // range from 0xD800 is reserved for the halves of pairs.
        if (code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return false;
        if (code >= 0x10000) {
            // The 20 bits left are split into two halves of ten: 0x1F600 becomes 0xF600, then
            // 0xD83D and 0xDE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return true;
}

// Later reasons are dropped, so Error names the root failure. The constant false lets callers fail
// in one return statement.
bool ResourceWriter::Fail(const std::string& reason) {
    if (mError.empty()) mError = reason;
    return false;
}

bool ResourceWriter::Encode(const PictureSixteenWriter& picture, Bytes& out) {
    std::string error;
    if (!picture.Build(mPictureKind, out, &error)) return Fail("picture: " + error);
    return true;
}

bool ResourceWriter::AddPicture(uint32_t id, const PictureSixteenWriter& picture, uint32_t flags) {
    Bytes stream;
    if (!Encode(picture, stream)) return false;
    return AddPictureStreams("PIC ", id, flags, 0, {stream});
}

bool ResourceWriter::AddCollection(uint32_t id, const std::vector<PictureSixteenWriter>& pictures, uint32_t flags) {
    std::vector<Bytes> streams(pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i)
        if (!Encode(pictures[i], streams[i])) return false;
    return AddPictureStreams("PICC", id, flags, 0, streams);
}

bool ResourceWriter::AddWidget(std::string_view tag, uint32_t id,
                               const std::map<uint32_t, PictureSixteenWriter>& states, uint32_t flags) {
    uint32_t mask = 0;
    std::vector<Bytes> streams;
    // The map runs in ascending key order, which puts the streams in the state order the record
    // needs.
    for (const auto& [state, picture] : states) {
        // A shift by 32 or more is undefined. A state below 32 but past the widget's own count
        // passes here and is caught by AddPictureStreams, which leaves its bit out of the count.
        if (state >= 32) return Fail("widget state " + std::to_string(state) + " has no mask bit");
        mask |= 1u << state;
        streams.emplace_back();
        if (!Encode(picture, streams.back())) return false;
    }
    return AddPictureStreams(tag, id, flags, mask, streams);
}

bool ResourceWriter::AddCursor(uint32_t id, uint16_t cursorFlags, uint16_t hotX, uint16_t hotY,
                               uint16_t frameLength, const std::vector<PictureSixteenWriter>& frames,
                               uint32_t flags) {
    std::vector<Bytes> streams(frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        if (!Encode(frames[i], streams[i])) return false;
    return AddCursorStreams(id, cursorFlags, hotX, hotY, frameLength, streams, flags);
}

// `mask` matters for widgets only; pictures and collections ignore it.
bool ResourceWriter::AddPictureStreams(std::string_view tagText, uint32_t id, uint32_t flags, uint32_t mask,
                                       const std::vector<Bytes>& streams) {
    const uint32_t tag = Tag(tagText);
    LittleEndianWriter body;
    body.U32(flags);
    if (tag == Tag("PIC ")) {
        if (streams.size() != 1) return Fail("a picture record holds exactly one picture");
    } else if (tag == Tag("PICC")) {
        body.U32(static_cast<uint32_t>(streams.size()));
    } else if (const uint32_t states = WidgetStates(tag); states != 0) {
        // The reader takes one picture per set bit below the kind's states.
        const uint32_t used = mask & ((1u << states) - 1);
        // A button has 4 states, so mask 0x13 is cut to 0x3 and calls for two pictures. The record
        // stores the mask as given, higher bits included.
        if (static_cast<size_t>(std::popcount(used)) != streams.size())
            return Fail("widget " + std::string(tagText) + " " + std::to_string(id) + ": mask and pictures differ");
        body.U32(mask);
    } else {
        return Fail("\"" + std::string(tagText) + "\" is not a picture record");
    }
    for (const Bytes& stream : streams) body.Raw(stream);
    // Moving the buffer out avoids a copy of the pictures; `body` is not used afterwards.
    mRecords.push_back({tag, id, std::move(body.bytes())});
    return true;
}

bool ResourceWriter::AddCursorStreams(uint32_t id, uint16_t cursorFlags, uint16_t hotX, uint16_t hotY,
                                      uint16_t frameLength, const std::vector<Bytes>& frames, uint32_t flags) {
    LittleEndianWriter body;
    // These fields take 16 bytes, and the frames follow directly.
    body.U32(flags).U16(cursorFlags).U16(hotX).U16(hotY).U16(frameLength).U32(static_cast<uint32_t>(frames.size()));
    for (const Bytes& stream : frames) body.Raw(stream);
    mRecords.push_back({Tag("CUR "), id, std::move(body.bytes())});
    return true;
}

bool ResourceWriter::AddStrings(uint32_t id, const std::vector<std::u16string>& strings, uint32_t flags) {
    // The count is stored in 16 bits, so a larger table would be written with a wrapped count that
    // no longer matches its strings. The length of each string has the same limit.
    if (strings.size() > 0xFFFF) return Fail("a string table holds at most 65535 strings");
    LittleEndianWriter body;
    body.U32(flags).U16(static_cast<uint16_t>(strings.size()));
    for (const std::u16string& text : strings) {
        if (text.size() > 0xFFFF) return Fail("a string holds at most 65535 units");
        body.CountedText16(text);
    }
    mRecords.push_back({Tag("TEXT"), id, std::move(body.bytes())});
    return true;
}

bool ResourceWriter::AddSamples(uint32_t id, const std::vector<std::string>& names, uint32_t flags) {
    if (names.size() > 0xFFFF) return Fail("a sample table holds at most 65535 names");
    LittleEndianWriter body;
    body.U32(flags).U16(static_cast<uint16_t>(names.size()));
    for (const std::string& name : names) {
        if (name.size() > 0xFFFF) return Fail("a sample name holds at most 65535 bytes");
        body.U16(static_cast<uint16_t>(name.size())).Raw(name.data(), name.size());
    }
    mRecords.push_back({Tag("WAVE"), id, std::move(body.bytes())});
    return true;
}

// Nothing is checked, so this can also store unknown tags and malformed bodies, and it cannot
// fail.
void ResourceWriter::AddRaw(uint32_t tag, uint32_t id, const Bytes& body) { mRecords.push_back({tag, id, body}); }

std::vector<size_t> ResourceWriter::RecordOffsets() const {
    std::vector<size_t> offsets;
    // 12 is the file's tag, version and count, and the 8 below is a record's tag and id. Both must
    // match what Build writes: bodies of 20 and 5 bytes start their records at 12 and 40.
    size_t at = 12;
    for (const Record& record : mRecords) {
        offsets.push_back(at);
        at += 8 + record.body.size();
    }
    return offsets;
}

// The stored records are only read, so more can be added and the file built again. `out` is
// untouched on failure.
bool ResourceWriter::Build(Bytes& out, std::string* error) const {
    if (!mError.empty()) {
        if (error) *error = mError;
        return false;
    }
    LittleEndianWriter file;
    file.Tag("SRES").U32(kVersion).U32(static_cast<uint32_t>(mRecords.size()));
    for (const Record& record : mRecords) file.U32(record.tag).U32(record.id).Raw(record.body);
    out = std::move(file.bytes());
    return true;
}

bool ResourceWriter::WriteTo(const std::string& path, std::string* error) const {
    Bytes bytes;
    // A refused Build returns before the file is touched.
    if (!Build(bytes, error)) {
        if (error) *error = path + ": " + *error;
        return false;
    }
    return WriteFileBytes(path, bytes, error);
}

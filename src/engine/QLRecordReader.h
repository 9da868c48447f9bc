// The one reader of binary records. It knows the file it reads, the record
// (or hunk) being read and how many bytes that record has left, so no read
// runs past a record, no count or length is believed before the bytes are
// there, and every problem is reported in one form through QLError:
//   "file, record, offset N: problem"
// A sub-reader covers one record of known length; Finish checks that the
// record was read exactly (or skips what a format allows to follow).
// After the first problem a reader reads nothing more and reports nothing
// more, so one damaged field gives one message. A read, a count or a
// record length that wants more bytes than its file has left runs the
// file's stream out (QLFile::Serialize): every reader over that stream then
// fails, and the one line logged for the run-out is the only one.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

class QLFile;

class QLRecordReader {
public:
    // Over an open read stream, from its current position to its end; the
    // file is named by the stream's own name unless one is given.
    explicit QLRecordReader(QLFile& file, std::string record = "header", std::string fileName = {});
    // Over bytes in memory that the caller keeps alive.
    QLRecordReader(const void* data, size_t size, std::string fileName, std::string record = "header");
    // A sub-reader over the next `length` bytes of `parent`, as `record`. A
    // length beyond what the parent has left is reported and fails both.
    QLRecordReader(QLRecordReader& parent, std::string record, uint64_t length);
    QLRecordReader(const QLRecordReader&) = delete;
    QLRecordReader& operator=(const QLRecordReader&) = delete;

    // One fixed-width field (integer, float, or an enumeration over one),
    // little-endian whatever the host's order.
    template <class T>
    bool Read(T& value) {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
        uint8_t bytes[sizeof(T)];
        if (!ReadBytes(bytes, sizeof(T))) return false;
        using Bits = std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>;
        Bits bits = 0;
        for (size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<Bits>(bytes[i]) << (8 * i);
        std::memcpy(&value, &bits, sizeof(T));
        return true;
    }
    bool ReadBytes(void* buffer, size_t count);
    bool Skip(uint64_t count);
    // A fixed-size byte array of `size` bytes; the text is what precedes its
    // first zero. With `needTerminator`, an array without a zero is refused.
    bool ReadFixedText(std::string& text, size_t size, bool needTerminator = false);
    // A 16-bit count of UTF-16 units, then the units.
    bool ReadCountedText16(std::u16string& text);
    // True when `count` items of `itemSize` bytes fit in what is left;
    // otherwise reports "<what>: N items of M bytes exceed the K bytes left".
    // Call before allocating for a count read from the file.
    bool CheckCount(uint64_t count, uint64_t itemSize, const char* what);

    // Ends a record: true when it was read to its last byte. With
    // `allowLonger`, bytes left over are skipped instead of refused.
    bool Finish(bool allowLonger = false);

    // Reports `problem` (a printf format) in the reader's form, marks the
    // reader failed and returns false. Only the first problem is reported.
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The same, reported at `offset` rather than where the reader stands:
    // for a problem of a whole record read earlier (a compressed body that
    // does not unpack), given at the record's start.
    bool FailAt(uint64_t offset, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Reports something the reader goes on past (a value cut to its limit,
    // a decoder's warning) in the same form; the reader stays sound.
    // Nothing is reported once the reader has failed.
    void Warn(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Gives back the last `count` bytes read, for a decoder that reads
    // ahead in blocks and stops short of them. At most what this reader
    // has read; false (reported) otherwise.
    bool Unread(uint64_t count);

    bool Failed() const { return mbFailed; }
    // Bytes left in this record.
    uint64_t Left() const { return mullEnd - mullPosition; }
    // Offset of the next byte from the start of the file (or buffer).
    uint64_t Offset() const { return mullPosition; }
    // Bytes read since this reader began.
    uint64_t Consumed() const { return mullPosition - mullBegin; }
    const std::string& FileName() const { return mstrFile; }
    const std::string& RecordName() const { return mstrRecord; }
    // Names the record once its tag or number is known.
    void SetRecordName(std::string record) { mstrRecord = std::move(record); }

    // A four-character tag as text for reports; bytes that are not
    // printable are escaped as \xNN.
    static std::string TagText(uint32_t tag);
    // Where a problem of a read or a write lies, as every report names it:
    // "file, record, offset N".
    static std::string Place(const std::string& file, const std::string& record, uint64_t offset);

private:
    // Moves this reader and every reader it lies in on by `count` bytes.
    void Advance(uint64_t count);
    // Reports in the reader's form at `offset`, failing the reader with
    // `fail`; nothing once it has failed.
    void Report(uint64_t offset, bool fail, const char* format, va_list args) __attribute__((format(printf, 4, 0)));
    // Reports `count` bytes wanted beyond the record; false.
    bool RanOut(uint64_t count);
    // Once a problem of `wanted` bytes from here was reported: when the
    // file has fewer left, its stream has run out (QLFile::RunOut).
    void RunStreamOut(uint64_t wanted);
    // Fails the reader when its stream has run out, logging the run-out's
    // line unless it was logged.
    bool StreamRanOut();
    // Reads from the source at this reader's position (no bound check).
    bool SourceRead(void* buffer, size_t count);
    // Moves the source by `count` bytes, back when negative.
    bool SourceSkip(int64_t count);

    QLRecordReader* mpParent = nullptr;
    QLFile* mpFile = nullptr;
    const uint8_t* mpData = nullptr;
    std::string mstrFile;
    std::string mstrRecord;
    uint64_t mullBegin = 0;
    uint64_t mullPosition = 0;
    uint64_t mullEnd = 0;
    bool mbFailed = false;
    // Set when the source itself failed to read: the position is no longer
    // known, so nothing more may be read through any reader over it.
    bool mbSourceBroken = false;
};

/*
 * Reads and skips bytes of a file stream or a memory buffer while keeping the source and all
 * nested readers at one position. ReadBytes and Skip test for an earlier failure, then for a
 * stream that ran out, then the record's bound; only then do they touch the source, and Advance
 * follows once that worked. The field and text readers are built on ReadBytes. Nested readers
 * share one source, so a sub-record has to be finished before its parent is read on. Problems pass
 * through Report, which lets the first failure silence later ones.
 */
#include "engine/QLRecordReader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "engine/QLError.h"
#include "engine/QLFile.h"

namespace {
const char* const kSource = "engine/QLRecordReader";
}

QLRecordReader::QLRecordReader(QLFile& file, std::string record, std::string fileName)
    : mpFile(&file), mstrFile(fileName.empty() ? file.mstrName : std::move(fileName)), mstrRecord(std::move(record)) {
    mullBegin = mullPosition = file.mulPosition;
    // Left() subtracts unsigned numbers, so an end before the position would wrap to a huge count.
    // The clamp makes such a reader empty instead.
    mullEnd = file.mulSize > file.mulPosition ? file.mulSize : file.mulPosition;
    if (!file.IsOpen() || !file.mbRead) Fail("the file is not open for reading");
}

QLRecordReader::QLRecordReader(const void* data, size_t size, std::string fileName, std::string record)
    : mpData(static_cast<const uint8_t*>(data)), mstrFile(std::move(fileName)), mstrRecord(std::move(record)) {
    // With null data the reader is empty whatever size was given. Any read of one byte or more
    // then fails the bound test before SourceRead could use a null pointer.
    mullEnd = data != nullptr ? size : 0;
}

QLRecordReader::QLRecordReader(QLRecordReader& parent, std::string record, uint64_t length)
    : mpParent(&parent),
      mpFile(parent.mpFile),
      mpData(parent.mpData),
      mstrFile(parent.mstrFile),
      mstrRecord(std::move(record)) {
    // The record starts out empty and gets its real end only on the last line, so after either
    // early return Left() is 0 and Finish has nothing to skip.
    mullBegin = mullPosition = mullEnd = parent.mullPosition;
    mbSourceBroken = parent.mbSourceBroken;
    if (parent.mbFailed) {
        mbFailed = true;
        return;
    }
    if (length > parent.Left()) {
        Fail("record length %llu exceeds the %llu bytes left", static_cast<unsigned long long>(length),
             static_cast<unsigned long long>(parent.Left()));
        // This comes after Fail on purpose: once the stream counts as run out, Report logs the
        // run-out's line in place of the length problem.
        RunStreamOut(length);
        // The length came from the parent's bytes: the parent is damaged too.
        parent.mbFailed = true;
        return;
    }
    mullEnd = mullPosition + length;
}

void QLRecordReader::Advance(uint64_t count) {
    // If a sub-reader at offset 100 reads 4 bytes, it and every reader around it then stand at
    // 104, so a parent continues right behind what its child consumed.
    for (QLRecordReader* r = this; r != nullptr; r = r->mpParent) r->mullPosition += count;
}

// The stream moves at most this many bytes a call.
constexpr uint64_t kChunk = uint64_t{1} << 30;

bool QLRecordReader::SourceRead(void* buffer, size_t count) {
    if (count == 0) return true;
    if (mpData != nullptr) {
        // Positions in a memory buffer count from its start, and sub-readers inherit them, so the
        // position serves directly as the index at any depth.
        std::memcpy(buffer, mpData + mullPosition, count);
        return true;
    }
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (size_t done = 0; done < count;) {
        // Serialize takes its count as an int, which a large request would overflow; 2.5 GiB goes
        // out as steps of 1, 1 and 0.5 GiB.
        const size_t step = static_cast<size_t>(std::min<uint64_t>(kChunk, count - done));
        if (mpFile->Serialize(bytes + done, static_cast<int>(step)) != QLFile::kNoError) return false;
        done += step;
    }
    return true;
}

bool QLRecordReader::SourceSkip(int64_t count) {
    // A memory source has no cursor of its own; the caller's change of mullPosition is the whole
    // move.
    if (count == 0 || mpData != nullptr) return true;
    // Bounded by what was read or what is left, itself bounded by the
    // stream's size.
    while (count != 0) {
        // Clamped on both sides because Unread passes negative counts; the remainder moves towards
        // zero from either direction.
        const int64_t step = std::clamp<int64_t>(count, -static_cast<int64_t>(kChunk), static_cast<int64_t>(kChunk));
        if (mpFile->Skip(static_cast<int>(step), 1) != QLFile::kNoError) return false;
        count -= step;
    }
    return true;
}

bool QLRecordReader::RanOut(uint64_t count) {
    Fail("%llu bytes wanted, %llu left", static_cast<unsigned long long>(count),
         static_cast<unsigned long long>(Left()));
    RunStreamOut(count);
    return false;
}

void QLRecordReader::RunStreamOut(uint64_t wanted) {
    if (mpFile == nullptr) return;
    // The end of a record is not the end of its file. At offset 90 of a 100-byte file, in a record
    // ending at 94, wanting 8 bytes fails only the record, while wanting 12 also runs the stream
    // out.
    const uint64_t left = mpFile->mulSize > mullPosition ? mpFile->mulSize - mullPosition : 0;
    if (wanted > left) mpFile->RunOut(static_cast<uint32_t>(std::min<uint64_t>(mullPosition, UINT32_MAX)), wanted);
}

bool QLRecordReader::StreamRanOut() {
    if (mpFile == nullptr || !mpFile->HasRunOut()) return false;
    // The run-out may have come through another reader over the same stream, so this one is marked
    // failed here, on its next use.
    if (!mbFailed) {
        mbFailed = true;
        mpFile->ReportRunOut(kSource, __LINE__, mstrFile, mstrRecord);
    }
    return true;
}

bool QLRecordReader::ReadBytes(void* buffer, size_t count) {
    if (mbFailed || StreamRanOut()) return false;
    if (count > Left()) return RanOut(count);
    if (!SourceRead(buffer, count)) {
        // A failed read may have moved the stream part of the way, so the recorded positions no
        // longer match it. The mark goes to all enclosing readers because Finish consults it
        // before skipping to a record's end.
        for (QLRecordReader* r = this; r != nullptr; r = r->mpParent) r->mbSourceBroken = true;
        return Fail("the file could not be read");
    }
    Advance(count);
    return true;
}

bool QLRecordReader::Skip(uint64_t count) {
    if (mbFailed || StreamRanOut()) return false;
    if (count > Left()) return RanOut(count);
    if (!SourceSkip(static_cast<int64_t>(count))) {
        for (QLRecordReader* r = this; r != nullptr; r = r->mpParent) r->mbSourceBroken = true;
        return Fail("the file could not be read");
    }
    Advance(count);
    return true;
}

bool QLRecordReader::ReadFixedText(std::string& text, size_t size, bool needTerminator) {
    text.clear();
    if (mbFailed) return false;
    // Checked before the string is made, so a damaged size cannot cause a large allocation.
    if (size > Left()) return Fail("a %zu-byte text, %llu bytes left", size, static_cast<unsigned long long>(Left()));
    std::string bytes(size, '\0');
    if (!ReadBytes(bytes.data(), size)) return false;
    const size_t end = bytes.find('\0');
    if (end == std::string::npos && needTerminator) return Fail("a %zu-byte text without its terminating zero", size);
    // All `size` bytes are consumed wherever the zero stands: 8 bytes starting "ab\0" give "ab"
    // and move the reader by 8. Without a zero, `end` is npos and the whole array is the text.
    text = bytes.substr(0, end);
    return true;
}

bool QLRecordReader::ReadCountedText16(std::u16string& text) {
    text.clear();
    uint16_t count = 0;
    // A count of 3 needs 6 bytes behind it before the string is resized; a count of 0 passes and
    // gives an empty text.
    if (!Read(count) || !CheckCount(count, 2, "text")) return false;
    text.resize(count);
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t unit = 0;
        if (!Read(unit)) return false;
        text[i] = static_cast<char16_t>(unit);
    }
    return true;
}

// Dividing avoids an overflowing product: with 10 bytes left and 4-byte items, 10 / 4 = 2, so 2
// items pass and 3 are refused. Items of size 0 pass with any count.
bool QLRecordReader::CheckCount(uint64_t count, uint64_t itemSize, const char* what) {
    if (mbFailed || StreamRanOut()) return false;
    // count * itemSize <= Left(), without overflow.
    if (itemSize != 0 && count > Left() / itemSize) {
        Fail("%s: %llu items of %llu bytes exceed the %llu bytes left", what, static_cast<unsigned long long>(count),
             static_cast<unsigned long long>(itemSize), static_cast<unsigned long long>(Left()));
        // The byte total is held at UINT64_MAX when the product would overflow, since a wrapped,
        // small total could look as if the file still had enough.
        RunStreamOut(count > UINT64_MAX / itemSize ? UINT64_MAX : count * itemSize);
        return false;
    }
    return true;
}

bool QLRecordReader::Finish(bool allowLonger) {
    // A record from 100 to 150 that failed at 120 leaves its parent at 150, ready for the next
    // record, though the result is still false.
    if (mbFailed) {
        // Put a sound parent after this record all the same, so it can go on.
        if (!mbSourceBroken && mpParent != nullptr && !mpParent->mbFailed && mullEnd > mullPosition &&
            SourceSkip(static_cast<int64_t>(mullEnd - mullPosition)))
            Advance(mullEnd - mullPosition);
        return false;
    }
    // Tested before the stream's state, so a record read to its last byte counts as complete even
    // if the stream has since run out.
    if (Left() == 0) return true;
    if (StreamRanOut()) return false;
    if (!allowLonger)
        return Fail("%llu bytes left unread at the end of the record", static_cast<unsigned long long>(Left()));
    return Skip(Left());
}

bool QLRecordReader::Unread(uint64_t count) {
    if (mbFailed || StreamRanOut()) return false;
    // Bounded by this reader's own start, so giving back cannot move a parent to before the
    // sub-record. A decoder that read 4096 bytes and used 4000 gives back 96.
    if (count > Consumed())
        return Fail("%llu bytes to give back, %llu were read", static_cast<unsigned long long>(count),
                    static_cast<unsigned long long>(Consumed()));
    if (!SourceSkip(-static_cast<int64_t>(count))) {
        for (QLRecordReader* r = this; r != nullptr; r = r->mpParent) r->mbSourceBroken = true;
        return Fail("the file could not be read");
    }
    for (QLRecordReader* r = this; r != nullptr; r = r->mpParent) r->mullPosition -= count;
    return true;
}

void QLRecordReader::Report(uint64_t offset, bool fail, const char* format, va_list args) {
    if (mbFailed) return;
    // The reader is known to be sound here, so a warning's false changes nothing. A failure is set
    // before the run-out test and therefore holds whichever line is logged.
    mbFailed = fail;
    // Over a stream that ran out, what is found wrong comes of the run-out:
    // its one line is logged in this problem's stead.
    if (mpFile != nullptr && mpFile->HasRunOut()) {
        mpFile->ReportRunOut(kSource, __LINE__, mstrFile, mstrRecord);
        return;
    }
    char problem[512];
    // Text beyond 511 characters is cut off, not written past the buffer.
    std::vsnprintf(problem, sizeof problem, format, args);
    QLError(false, kSource, __LINE__, "%s: %s", Place(mstrFile, mstrRecord, offset).c_str(), problem);
}

std::string QLRecordReader::Place(const std::string& file, const std::string& record, uint64_t offset) {
    return file + ", " + record + ", offset " + std::to_string(offset);
}

bool QLRecordReader::Fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Bound checks fail before anything is consumed, so the current position names the start of
    // the field that did not fit.
    Report(mullPosition, true, format, args);
    va_end(args);
    return false;
}

bool QLRecordReader::FailAt(uint64_t offset, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Report(offset, true, format, args);
    va_end(args);
    return false;
}

void QLRecordReader::Warn(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Report(mullPosition, false, format, args);
    va_end(args);
}

std::string QLRecordReader::TagText(uint32_t tag) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        // The lowest byte comes first, matching Read's little-endian order, so the text shows the
        // tag as it lies in the file: 0x44434241 gives "ABCD".
        const auto c = static_cast<unsigned char>(tag >> (8 * i));
        if (c >= 0x20 && c < 0x7F) {
            text.push_back(static_cast<char>(c));
        } else {
            // Room for the backslash, the x, two hex digits and the terminating zero.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        }
    }
    return text;
}

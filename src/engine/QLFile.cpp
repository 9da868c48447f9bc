/*
 * Gives one stream over four sources: plain files, entries inside archives, files held whole in
 * memory, and borrowed handles. Opening for reading tries the alternate paths first and the
 * entries of open archives after them. The stream keeps its own position, counted from the entry's
 * start inside an archive. A read past the end puts it in a run-out state that refuses further
 * reads until a seek from the start or the end, or a release, and that is reported once. The path
 * lists and archive maps are static, so every stream shares them.
 */
#include "engine/QLFile.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "engine/QLError.h"
#include "engine/QLRecordReader.h"

// Searched in order: the first prefix under which a file opens wins.
std::vector<std::string> QLFile::mvectorAlternatePath;
std::vector<std::string> QLFile::mvectorTranslationPath;
std::map<std::string, QLFileArchiveEntry> QLFile::mapVirtualFile;
std::map<std::string, QLArchiveEntry> QLFile::mapArchive;

namespace {

const char* const kSource = "engine/QLFile";

// Streams still reading entries of an archive keep its shared handle alive
// after the archive is closed; the last user closes it.
std::map<RFILE_handle_t*, int> gArchiveHandleUsers;

// The open archive counts as one user and each stream in its entries as another. With two streams
// reading the count is 3; closing the archive makes it 2, and the handle stays open until both
// streams let go.
void UseArchiveHandle(RFILE_handle_t* handle) { ++gArchiveHandleUsers[handle]; }

void ReleaseArchiveHandle(RFILE_handle_t* handle) {
    auto it = gArchiveHandleUsers.find(handle);
    if (it == gArchiveHandleUsers.end()) return;
    if (--it->second == 0) {
        gArchiveHandleUsers.erase(it);
        RFILE_close(handle);
    }
}

// Reads an archive's header and directory from its start: a run-out, a
// wrong magic or an entry that is no entry fails with its error code.
int ReadArchiveDirectory(RFILE_handle_t* handle, const std::string& name,
                         std::vector<QLArchiveDirectoryRecord>& directory, uint32_t& count) {
    // The stream borrows the handle, which the archive keeps.
    QLFile file(handle, true);
    // A stream made from a handle has no name, and the reports need one.
    file.mstrName = name;
    QLRecordReader reader(file, "header");
    unsigned char magic[QLFile::kArchiveHeaderSize - 4];
    if (!reader.ReadBytes(magic, sizeof magic) || !reader.Read(count)) return QLFile::kNotAnArchive;
    // Seven bytes are compared, the six letters and the zero after them, so a longer word with the
    // same start is refused.
    if (std::memcmp(magic, "QLKARC", 7) != 0) {
        reader.FailAt(0, "no \"QLKARC\" magic");
        return QLFile::kNotAnArchive;
    }
    reader.SetRecordName("directory");
    // Checked before the resize, so a damaged count cannot ask for more records than the file has
    // bytes for.
    if (!reader.CheckCount(count, QLArchiveDirectoryRecord::kDiskSize, "entries")) return QLFile::kIncoherentArchive;
    directory.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        // The entry's start is kept because the reader has moved past it by the time the checks
        // below report a place.
        const uint64_t at = reader.Offset();
        QLRecordReader entry(reader, "directory entry " + std::to_string(i), QLArchiveDirectoryRecord::kDiskSize);
        QLArchiveDirectoryRecord& record = directory[i];
        if (!entry.ReadBytes(record.mszName, QLArchiveDirectoryRecord::kNameSize) || !entry.Read(record.mulOffset) ||
            !entry.Read(record.mulSize) || !entry.Finish())
            return QLFile::kIncoherentArchive;
        // The name is used as a C string when the entries are registered, so without a zero inside
        // the array that would read beyond it.
        if (std::memchr(record.mszName, '\0', QLArchiveDirectoryRecord::kNameSize) == nullptr) {
            entry.FailAt(at, "an entry name lacks its terminator");
            return QLFile::kIncoherentArchive;
        }
        // Added in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits and
        // pass the test.
        if (uint64_t{record.mulOffset} + record.mulSize > file.mulSize) {
            entry.FailAt(at + QLArchiveDirectoryRecord::kNameSize,
                         "an entry of %u bytes at offset %u lies beyond the end of the %u-byte file", record.mulSize,
                         record.mulOffset, file.mulSize);
            return QLFile::kIncoherentArchive;
        }
    }
    return QLFile::kNoError;
}

// A plain file's identity: its path, size and digest.
std::string FileIdentity(const std::string& path, const RFILE_stamp_t& stamp) {
    // Size and digest give a file another identity once either changes, though its path is the
    // same.
    return path + "|" + std::to_string(stamp.size) + "|" + std::to_string(stamp.digest);
}

}  // namespace

QLFile::QLFile()
    : mpFile(nullptr),
      mbRead(false),
      mulSize(0),
      mulPosition(0),
      mlVersion(0),
      mlLastError(kNoError),
      mbVirtualFile(false),
      mulVirtualOffset(0),
      mbExternalHandle(false) {}

QLFile::QLFile(const std::string& name, int mode) : QLFile() { Open(name, mode); }

// Borrows an open handle: the stream starts where the handle stands, which need not be 0, and does
// not close it.
QLFile::QLFile(RFILE_handle_t* handle, bool read) : QLFile() {
    mpFile = handle;
    mbRead = read;
    mbExternalHandle = true;
    mulPosition = static_cast<uint32_t>(RFILE_tell(handle));
    mulSize = static_cast<uint32_t>(RFILE_size(handle));
}

QLFile::~QLFile() { ReleaseHandle(); }

// Lets go of what the stream holds: an archive entry's share of its
// archive's handle, or an owned file. A failure kept from it no longer
// says where the stream stands.
void QLFile::ReleaseHandle() {
    // Tested first because an entry's handle is shared: it must go through the user count, and
    // closing it directly would cut off the archive and its other streams.
    if (mbVirtualFile)
        ReleaseArchiveHandle(mpFile);
    else if (mpFile != nullptr && !mbExternalHandle)
        RFILE_close(mpFile);
    mpFile = nullptr;
    mstrFoundPath.clear();
    mbVirtualFile = false;
    mulVirtualOffset = 0;
    mbExternalHandle = false;
    mbWhole = false;
    mvectorWhole.clear();
    // Clearing alone keeps the capacity; this asks for the memory of a file held whole to be given
    // back.
    mvectorWhole.shrink_to_fit();
    mulFailedAt = 0;
    mllFailedCount = -1;
    mbRanOut = mbRunOutTold = false;
}

// Points the stream at an entry and takes a share of the archive's handle. Callers release the old
// source first, or its share would never be given back, and set the position themselves.
void QLFile::EnterArchiveEntry(const QLFileArchiveEntry& entry) {
    mpFile = entry.mpHandle;
    UseArchiveHandle(mpFile);
    mulVirtualOffset = entry.mulOffset;
    mulSize = entry.mulSize;
    mbVirtualFile = true;
}

int QLFile::Open(const std::string& name, int mode) {
    // Refused before anything is released, so a stream already open stays usable after an unknown
    // mode.
    if (mode != kRead && mode != kWrite && mode != kWriteNew && mode != kAppend) {
        QLError(false, kSource, __LINE__, "Unable to open \"%s\": unknown open mode %d", name.c_str(), mode);
        mlLastError = kNotFound;
        return kNotFound;
    }
    if (mode == kRead) return OpenForReading(name, false);
    ReleaseHandle();
    mstrName = name;
    mstrRecord = kWholeFile;
    // A name opened for writing is used as given, without the alternate paths.
    RFILE_handle_t* handle = RFILE_open_from_file(name.c_str(), mode == kAppend ? "ab" : "wb");
    if (handle == nullptr) {
        mlLastError = kNotFound;
        return kNotFound;
    }
    mpFile = handle;
    mbRead = false;
    mulSize = static_cast<uint32_t>(RFILE_size(handle));
    mulPosition = 0;
    mlLastError = kNoError;
    return kNoError;
}

int QLFile::OpenForReading(const std::string& name, bool untranslated) {
    ReleaseHandle();
    mstrName = name;
    mstrRecord = kWholeFile;
    // A loose file under an alternate path hides an archive entry of the same name, since the
    // archives are asked only when this finds nothing.
    RFILE_handle_t* handle = TryAlternatePath(name, "rb", untranslated, &mstrFoundPath);
    if (handle != nullptr) {
        mpFile = handle;
        mulSize = static_cast<uint32_t>(RFILE_size(handle));
    } else {
        auto it = mapVirtualFile.find(name);
        if (it == mapVirtualFile.end()) {
            mlLastError = kNotFound;
            return kNotFound;
        }
        EnterArchiveEntry(it->second);
    }
    mbRead = true;
    mulPosition = 0;
    mlLastError = kNoError;
    return kNoError;
}

// Loads the file into a local buffer and lets the handle go, so later reads and seeks work in
// memory. The buffer moves in after ReleaseHandle, which would otherwise empty it.
int QLFile::OpenWhole(const std::string& name) {
    const int opened = Open(name, kRead);
    if (opened != kNoError) return opened;
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(mulSize);
    } catch (const std::bad_alloc&) {
        ReleaseHandle();
        return mlLastError = kNoMemory;
    }
    // A size above INT_MAX turns negative in the cast, and Serialize refuses it.
    if (Serialize(bytes.data(), static_cast<int>(bytes.size())) != kNoError) {
        const int error = mlLastError;
        ReleaseHandle();
        return mlLastError = error;
    }
    ReleaseHandle();
    mvectorWhole = std::move(bytes);
    mbWhole = true;
    mbRead = true;
    mulSize = static_cast<uint32_t>(mvectorWhole.size());
    mulPosition = 0;
    return mlLastError = kNoError;
}

int QLFile::Close() {
    if (mbWhole) {
        ReleaseHandle();
        return 0;
    }
    // The entry's share of the archive handle is given back by ReleaseHandle, at the next open or
    // in the destructor.
    if (mbVirtualFile) return 1;
    // A handle handed in stays its owner's to close.
    if (mbExternalHandle) {
        mpFile = nullptr;
        mbExternalHandle = false;
        return 0;
    }
    int result = RFILE_close(mpFile);
    mpFile = nullptr;
    return result;
}

// Entries of one archive share its handle: move it to this stream's place.
int QLFile::SeekEntry() {
    // An entry at offset 1000 read up to position 24 continues at 1024 of the archive. The seek is
    // skipped when the handle already stands there.
    uint32_t target = mulVirtualOffset + mulPosition;
    if (static_cast<uint32_t>(RFILE_tell(mpFile)) != target &&
        RFILE_seek(mpFile, static_cast<int32_t>(target), 0) != 0)
        return kSeekError;
    return kNoError;
}

// Records where and on how many bytes the stream failed, for ReportFailure, and returns the error
// so callers can pass it on. Seeks have no byte count and give -1.
int QLFile::Failed(int error, int count) {
    // A run-out keeps its place for the line that tells it.
    if (!mbRanOut) {
        mulFailedAt = mulPosition;
        mllFailedCount = count;
    }
    return mlLastError = error;
}

int QLFile::RanOut(int count) {
    RunOut(mulPosition, static_cast<uint64_t>(count));
    // Its caller reports it, or whoever reads on.
    mbRunOutTold = false;
    return mlLastError;
}

// Asks without reading whether count bytes are left. At position 96 of 100, 4 fit; 5 do not, and
// the stream then counts as run out just as if the read had been tried.
bool QLFile::Holds(uint64_t count) {
    if (mbRanOut) return false;
    const uint32_t left = mulPosition < mulSize ? mulSize - mulPosition : 0;
    if (count <= left) return true;
    RunOut(mulPosition, count);
    // Its caller reports it.
    mbRunOutTold = false;
    return false;
}

// The first run-out stands: later ones change neither its offset nor its count. It starts out as
// already told, for a caller that reports it itself; RanOut and Holds take that mark back.
void QLFile::RunOut(uint32_t offset, uint64_t count) {
    if (mbRanOut) return;
    mbRanOut = mbRunOutTold = true;
    mulFailedAt = offset;
    // Clamped so that a huge count does not turn negative in the report.
    mllFailedCount = static_cast<int64_t>(std::min<uint64_t>(count, INT64_MAX));
    mlLastError = kReadError;
}

// Moves exactly count bytes or fails, and the position advances only on success. Serialize2 is the
// one that accepts a partial transfer.
int QLFile::Serialize(void* buffer, int count) {
    // What a reader reads on past a run-out is no part of the file's.
    if (mbRanOut) return mlLastError = kReadError;
    if (mbWhole) {
        if (count < 0) return Failed(kReadError, count);
        // A seek may have gone past the end. The min makes position 120 of 100 bytes leave 0,
        // where the plain subtraction would wrap to a huge number.
        if (static_cast<uint32_t>(count) > mulSize - std::min(mulPosition, mulSize)) return RanOut(count);
        if (count > 0) std::memcpy(buffer, mvectorWhole.data() + mulPosition, static_cast<size_t>(count));
        mulPosition += static_cast<uint32_t>(count);
        return mlLastError = kNoError;
    }
    if (mpFile == nullptr) return Failed(kNotOpened, count);
    int failure = mbRead ? kReadError : kWriteError;
    if (count < 0) return Failed(failure, count);
    // A read never runs past the end: of an archive entry into the next
    // one, nor of a file, where a short read would use up the bytes left
    // and leave the handle past the place the stream keeps.
    if (mbRead) {
        const uint32_t left = mulPosition < mulSize ? mulSize - mulPosition : 0;
        if (static_cast<uint32_t>(count) > left) return RanOut(count);
        // Reached past the end only with a count of 0, since a larger one has already run out
        // above.
        if (mulPosition > mulSize) return Failed(kReadError, count);
    }
    if (mbVirtualFile && SeekEntry() != kNoError) return Failed(failure, count);
    if (count == 0) return mlLastError = kNoError;
    int done = mbRead ? RFILE_read(buffer, 1, count, mpFile) : RFILE_write(buffer, 1, count, mpFile);
    if (done != count) return Failed(failure, count);
    mulPosition += static_cast<uint32_t>(count);
    return mlLastError = kNoError;
}

// Moves as many bytes as it can and returns their number. Coming up short is no error and does not
// run the stream out, which suits callers that read in blocks up to the end.
int QLFile::Serialize2(void* buffer, int count, bool) {
    if (mbRanOut) {
        mlLastError = kReadError;
        return 0;
    }
    if (mbWhole) {
        const uint32_t left = mulPosition < mulSize ? mulSize - mulPosition : 0;
        const uint32_t done = count > 0 ? std::min(static_cast<uint32_t>(count), left) : 0;
        if (done > 0) std::memcpy(buffer, mvectorWhole.data() + mulPosition, done);
        mulPosition += done;
        mlLastError = kNoError;
        return static_cast<int>(done);
    }
    if (mpFile == nullptr) {
        mlLastError = kNotOpened;
        return 0;
    }
    if (count <= 0) {
        mlLastError = kNoError;
        return 0;
    }
    if (mbVirtualFile) {
        uint32_t left = mulPosition < mulSize ? mulSize - mulPosition : 0;
        // Cut at the entry's end, because the shared handle would read on into the rest of the
        // archive.
        if (static_cast<uint32_t>(count) > left) count = static_cast<int>(left);
        if (count == 0 || SeekEntry() != kNoError) {
            mlLastError = kNoError;
            return 0;
        }
    }
    int done = mbRead ? RFILE_read(buffer, 1, count, mpFile) : RFILE_write(buffer, 1, count, mpFile);
    // A negative result would wrap when added to the unsigned position.
    if (done < 0) done = 0;
    mulPosition += static_cast<uint32_t>(done);
    mlLastError = kNoError;
    return done;
}

int QLFile::Skip(int offset, unsigned int origin) {
    // Moving on from a run-out reads on; a seek from the start or the end
    // is a new place, and the stream reads again once it got there.
    if (mbRanOut && origin != 0 && origin != 2) return mlLastError = kReadError;
    const int moved = Move(offset, origin);
    // Cleared only after the move worked; a failed seek leaves the stream run out.
    if (moved == kNoError) mbRanOut = mbRunOutTold = false;
    return moved;
}

int QLFile::Move(int offset, unsigned int origin) {
    if (mbWhole) {
        int64_t target = 0;
        switch (origin) {
            case 0: target = offset; break;
            case 1: target = int64_t{mulPosition} + offset; break;
            case 2: target = int64_t{mulSize} + offset; break;
            default: return Failed(kSeekError, -1);
        }
        // Like a seek in a file, past the end is allowed; reads there fail.
        if (target < 0 || target > INT32_MAX) return Failed(kSeekError, -1);
        mulPosition = static_cast<uint32_t>(target);
        return mlLastError = kNoError;
    }
    if (mpFile == nullptr) return Failed(kNotOpened, -1);
    int64_t target = offset;
    int platformOrigin = static_cast<int>(origin);
    if (mbVirtualFile) {
        switch (origin) {
            // The handle knows only places in the archive, so targets are worked out from its
            // start and the origin becomes 0. For an entry at 1000 and position 24, moving on by 8
            // seeks to 1032, and the position becomes 32 again below.
            case 0: target = int64_t{mulVirtualOffset} + offset; break;
            case 1: target = int64_t{mulVirtualOffset} + mulPosition + offset; break;
            case 2: target = int64_t{mulVirtualOffset} + mulSize - offset; break;
            default: break;
        }
        if (origin <= 2) platformOrigin = 0;
        // The target is narrowed to a signed 32-bit offset for the seek, so one that does not fit
        // is refused first.
        if (target < 0 || target > INT32_MAX) return Failed(kSeekError, -1);
    }
    if (origin > 2 || RFILE_seek(mpFile, static_cast<int32_t>(target), platformOrigin) != 0)
        return Failed(kSeekError, -1);
    if (mbVirtualFile)
        mulPosition = static_cast<uint32_t>(target - mulVirtualOffset);
    else
        mulPosition = static_cast<uint32_t>(RFILE_tell(mpFile));
    return mlLastError = kNoError;
}

int QLFile::Tell() {
    if (mbVirtualFile || mbWhole) return static_cast<int>(mulPosition);
    return RFILE_tell(mpFile);
}

// The newline stays in the line, so a blank line comes back as one character and an empty string
// means nothing was read. The result is 1 in both cases: callers must look at the line to find the
// end.
int QLFile::ReadLine(std::string& line) {
    line.clear();
    while (mulPosition < mulSize) {
        char c;
        if (Serialize(&c, 1) != kNoError) break;
        line.push_back(c);
        if (c == '\n') break;
    }
    return 1;
}

bool QLFile::IsUnicode() {
    // A file too short for the mark has none; the probe does not run the
    // stream out.
    if (mulPosition > mulSize || mulSize - mulPosition < 2) return false;
    unsigned char mark[2];
    if (Serialize(mark, 2) != kNoError) return false;
    // These two bytes are the UTF-16 little-endian byte order mark. They have been read whether
    // they match or not, so the position is now two further on.
    return mark[0] == 0xFF && mark[1] == 0xFE;
}

int QLFile::VirtualOpen(const std::string& name) {
    // Looked up before the release, so a name that is in no archive leaves the present stream as
    // it was.
    auto it = mapVirtualFile.find(name);
    if (it == mapVirtualFile.end()) {
        mlLastError = kNotFound;
        return kNotFound;
    }
    ReleaseHandle();
    mstrName = name;
    mstrRecord = kWholeFile;
    EnterArchiveEntry(it->second);
    mulPosition = 0;
    mlLastError = kNoError;
    return kNoError;
}

bool QLFile::ReportFailure(const char* sourceFile, int line) { return ReportFailure(sourceFile, line, mstrRecord); }

// Returns false on each path, so a caller can report and fail in one return statement. A run-out
// goes to ReportRunOut, which knows whether it was told already.
bool QLFile::ReportFailure(const char* sourceFile, int line, const std::string& record) {
    if (mbRanOut) return ReportRunOut(sourceFile, line, mstrName, record);
    QLError(false, sourceFile, line, "%s: %s", QLRecordReader::Place(mstrName, record, mulFailedAt).c_str(),
            TranslateLastError().c_str());
    return false;
}

bool QLFile::ReportRunOut(const char* sourceFile, int line, const std::string& file, const std::string& record) {
    // Several layers may report the same run-out on the way out; only the first writes a line.
    if (!mbRanOut || mbRunOutTold) return false;
    mbRunOutTold = true;
    // With 100 bytes and a read of 8 at position 96, the line says 8 wanted, 4 left.
    const uint32_t left = mulSize > mulFailedAt ? mulSize - mulFailedAt : 0;
    QLError(false, sourceFile, line, "%s: %lld bytes wanted, %u left",
            QLRecordReader::Place(file, record, mulFailedAt).c_str(), static_cast<long long>(mllFailedCount), left);
    return false;
}

bool QLFile::ReportProblem(const char* sourceFile, int line, const char* problem) {
    if (mbRanOut) return ReportRunOut(sourceFile, line, mstrName, mstrRecord);
    // What was read is at fault here, not the reading, so the place is the present position and
    // not the one a failure recorded.
    QLError(false, sourceFile, line, "%s: %s", QLRecordReader::Place(mstrName, mstrRecord, mulPosition).c_str(),
            problem);
    return false;
}

// The reference is to a member that the next call overwrites; copy the text to keep it.
std::string& QLFile::TranslateLastError() {
    switch (mlLastError) {
        case kNoError: mstrLastError = "No error reported"; break;
        case kNotFound: mstrLastError = "file not found"; break;
        case kNotAnArchive: mstrLastError = "the file is not an archive file"; break;
        case kIncoherentArchive: mstrLastError = "incoherent archive structure"; break;
        case kNotOpened: mstrLastError = "no file actually opened"; break;
        case kReadError: mstrLastError = "read error"; break;
        case kWriteError: mstrLastError = "write error"; break;
        case kSeekError: mstrLastError = "seek error"; break;
        case kNoMemory: mstrLastError = "not enough memory to perform the operation"; break;
        default: mstrLastError = "unknown error"; break;
    }
    return mstrLastError;
}

// False means that the file did not open or that the callback returned false. The stream lives
// only for this call, so the callback must not keep a reference to it.
bool QLFile::ReadNamed(const std::string& name, const std::function<bool(QLFile&)>& use) {
    QLFile file;
    if (file.Open(name, kRead) != kNoError) return false;
    const bool done = use(file);
    file.Close();
    return done;
}

bool QLFile::WriteNamed(const std::string& name, const std::function<bool(QLFile&)>& use) {
    // The callback's result goes to RFILE_write_replacing, whose own result is what the caller
    // gets.
    return RFILE_write_replacing(name.c_str(), [&](RFILE_handle_t* handle) {
        // The file layer closes the handle; the stream only borrows it.
        QLFile file(handle, false);
        file.mstrName = name;
        return use(file);
    });
}

// Asks the alternate paths alone; a name found just in an archive counts as absent here.
bool QLFile::Exists(const std::string& name) {
    RFILE_handle_t* handle = TryAlternatePath(name, "rb");
    if (handle == nullptr) return false;
    RFILE_close(handle);
    return true;
}

bool QLFile::Delete(const std::string& name) { return RFILE_delete(name.c_str()); }

bool QLFile::Rename(const std::string& from, const std::string& to) { return RFILE_rename(from.c_str(), to.c_str()); }

int QLFile::AddAlternatePath(const std::string& prefix) {
    // A prefix already listed keeps its place in the search order. A new one goes to the end and
    // is tried last.
    for (const std::string& listed : mvectorAlternatePath)
        if (listed == prefix) return kPathListed;
    mvectorAlternatePath.push_back(prefix);
    return kNoError;
}

int QLFile::RemoveAlternatePath(const std::string& prefix) {
    for (auto it = mvectorAlternatePath.begin(); it != mvectorAlternatePath.end(); ++it) {
        if (*it == prefix) {
            // Erasing invalidates the iterator, so the loop must end here.
            mvectorAlternatePath.erase(it);
            return kNoError;
        }
    }
    return kPathNotListed;
}

int QLFile::OpenUntranslated(const std::string& name) { return OpenForReading(name, true); }

// Marks the prefix without listing it: it is searched only once AddAlternatePath has added it too.
void QLFile::MarkTranslationPath(const std::string& prefix) {
    if (!IsTranslationPath(prefix)) mvectorTranslationPath.push_back(prefix);
}

bool QLFile::IsTranslationPath(const std::string& prefix) {
    return std::find(mvectorTranslationPath.begin(), mvectorTranslationPath.end(), prefix) !=
           mvectorTranslationPath.end();
}

// A marked prefix counts only while it is among the alternate paths.
bool QLFile::IsTranslated() {
    return std::any_of(mvectorAlternatePath.begin(), mvectorAlternatePath.end(), IsTranslationPath);
}

// Returns the first handle that opens, which the caller must then close, and writes the full path
// to found only in that case. With untranslated set, marked prefixes are passed over.
RFILE_handle_t* QLFile::TryAlternatePath(const std::string& name, const char* mode, bool untranslated,
                                         std::string* found) {
    for (const std::string& prefix : mvectorAlternatePath) {
        if (untranslated && IsTranslationPath(prefix)) continue;
        // Joined without a separator, so a prefix must bring its own: "data/" and "a.txt" make
        // "data/a.txt".
        std::string candidate = prefix + name;
        RFILE_handle_t* handle = RFILE_open_from_file(candidate.c_str(), mode);
        if (handle == nullptr) continue;
        if (found != nullptr) *found = std::move(candidate);
        return handle;
    }
    return nullptr;
}

std::string QLFile::Identity(const std::string& name) {
    // Follows the search order of OpenForReading, so the identity belongs to the source that a
    // read of this name would get.
    for (const std::string& prefix : mvectorAlternatePath) {
        const std::string candidate = prefix + name;
        RFILE_stamp_t stamp;
        const int found = RFILE_stamp(candidate.c_str(), stamp);
        if (found > 0) return FileIdentity(candidate, stamp);
        // Something that is no plain file cannot be told apart from itself.
        if (found < 0) return {};
    }
    const auto entry = mapVirtualFile.find(name);
    if (entry == mapVirtualFile.end()) return {};
    // The opening number tells apart two openings of one archive, whose contents may have changed
    // in between.
    return entry->second.mstrArchive + "|" + std::to_string(entry->second.mulOffset) + "|" +
           std::to_string(entry->second.mulSize) + "|" + std::to_string(entry->second.mullOpening);
}

std::string QLFile::IdentityOfBytes(const void* bytes, size_t size) const {
    // A stream held whole has let its handle go, so it gets an empty identity too, like one that
    // writes, is closed or borrows its handle.
    if (!mbRead || mpFile == nullptr || mbExternalHandle) return {};
    // An archive entry is told by where it lies, with no read.
    if (mbVirtualFile) return Identity(mstrName);
    RFILE_stamp_t stamp;
    if (mstrFoundPath.empty() || RFILE_stamp_read(mpFile, mstrFoundPath.c_str(), bytes, size, stamp) <= 0) return {};
    return FileIdentity(mstrFoundPath, stamp);
}

// On success the name becomes the full path that opened; on failure it is left as it was. Archive
// entries have no path of their own and are not looked at.
int QLFile::GetValidPath(std::string& name) {
    for (const std::string& prefix : mvectorAlternatePath) {
        std::string candidate = prefix + name;
        RFILE_handle_t* handle = RFILE_open_from_file(candidate.c_str(), "rb");
        if (handle != nullptr) {
            RFILE_close(handle);
            name = candidate;
            return kNoError;
        }
    }
    return kNotFound;
}

int QLFile::OpenArchive(const std::string& archiveName) {
    RFILE_handle_t* handle = RFILE_open_from_file(archiveName.c_str(), "rb");
    if (handle == nullptr) {
        QLError(false, kSource, __LINE__, "Unable to open archive \"%s\": file not found", archiveName.c_str());
        return kNotFound;
    }
    // A damaged archive is reported in the reader's form and refused whole.
    std::vector<QLArchiveDirectoryRecord> directory;
    uint32_t count = 0;
    const int read = ReadArchiveDirectory(handle, archiveName, directory, count);
    if (read != kNoError) {
        RFILE_close(handle);
        return read;
    }

    if (mapArchive.count(archiveName) != 0) {
        // Already open under this name: the registered copy stays.
        RFILE_close(handle);
        return kNoError;
    }
    static uint64_t openings = 0;
    // Counted up for each archive registered and not reset, so entries of a reopened archive get
    // new identities.
    ++openings;
    // A name that is already registered keeps its first entry, because emplace does not overwrite.
    // The loop must come before the directory is moved into mapArchive.
    for (const QLArchiveDirectoryRecord& record : directory)
        mapVirtualFile.emplace(record.mszName,
                               QLFileArchiveEntry{archiveName, handle, record.mulOffset, record.mulSize, openings});
    mapArchive.emplace(archiveName, QLArchiveEntry{handle, count, std::move(directory)});
    // The archive's own share, given back by CloseArchive.
    UseArchiveHandle(handle);
    return kNoError;
}

int QLFile::CloseArchive(const std::string& archiveName) {
    auto it = mapArchive.find(archiveName);
    if (it == mapArchive.end()) return kNotFound;
    for (const QLArchiveDirectoryRecord& record : it->second.mvectorDirectory) {
        auto entry = mapVirtualFile.find(record.mszName);
        if (entry != mapVirtualFile.end())
            mapVirtualFile.erase(entry);
        else
            QLError(false, kSource, __LINE__, "Warning, unable to find a file entry while closing an archive");
    }
    // Taken out before the erase destroys the record. The name must not be used after that either:
    // CloseAllArchives passes the map's own key.
    RFILE_handle_t* handle = it->second.mpHandle;
    mapArchive.erase(it);
    // Closes the handle now if no stream reads an entry, else when the last such stream lets go.
    ReleaseArchiveHandle(handle);
    return kNoError;
}

int QLFile::CloseAllArchives() {
    while (!mapArchive.empty()) {
        int result = CloseArchive(mapArchive.begin()->first);
        // Stops at the first failure; an archive that stayed in the map would keep the loop going
        // forever.
        if (result != kNoError) return result;
    }
    return kNoError;
}

uint16_t QLFile::GetNumberOfArchiveEntries() { return static_cast<uint16_t>(mapVirtualFile.size()); }

bool QLFile::GetArchiveEntry(uint16_t index, std::string& name, QLFileArchiveEntry& entry) {
    if (index >= mapVirtualFile.size()) return false;
    // The index counts in name order, so opening or closing an archive can shift it. Each call
    // walks from the start of the map.
    auto it = std::next(mapVirtualFile.begin(), index);
    name = it->first;
    entry = it->second;
    return true;
}

// The engine's file stream over the platform file layer. One Serialize
// call reads or writes by the stream's mode, so each persistent class has a
// single routine for loading and saving. Read opens try the registered
// search prefixes in order, then the entries of the open "QLKARC" archives.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/RFILE.h"

// A registered archive entry: where its bytes lie in which archive.
struct QLFileArchiveEntry {
    std::string mstrArchive;
    RFILE_handle_t* mpHandle = nullptr;
    uint32_t mulOffset = 0;
    uint32_t mulSize = 0;
    // Which opening of an archive registered it (openings are counted from
    // the start): an entry changes only when its archive is opened anew.
    uint64_t mullOpening = 0;
};

// One directory record of an archive file as it lies on disk.
struct QLArchiveDirectoryRecord {
    static constexpr int kNameSize = 80;
    static constexpr int kDiskSize = 88;
    char mszName[kNameSize];
    uint32_t mulOffset;
    uint32_t mulSize;
};

// An open archive: its shared handle and its directory.
struct QLArchiveEntry {
    RFILE_handle_t* mpHandle = nullptr;
    uint32_t mulCount = 0;
    std::vector<QLArchiveDirectoryRecord> mvectorDirectory;
};

class QLFile {
public:
    // Open modes.
    static constexpr int kRead = 1;
    static constexpr int kWrite = 2;
    static constexpr int kAppend = 4;
    static constexpr int kWriteNew = 8;

    // Error codes, also the results of the class-wide operations.
    static constexpr int kNoError = 0;
    static constexpr int kNotFound = -1;
    static constexpr int kNotAnArchive = -2;
    static constexpr int kIncoherentArchive = -3;
    static constexpr int kNotOpened = -4;
    static constexpr int kReadError = -5;
    static constexpr int kWriteError = -6;
    static constexpr int kSeekError = -7;
    static constexpr int kNoMemory = -8;
    static constexpr int kPathListed = -10;
    static constexpr int kPathNotListed = -11;

    // Bytes of the archive header before the directory.
    static constexpr uint32_t kArchiveHeaderSize = 16;

    QLFile();
    QLFile(const std::string& name, int mode);
    QLFile(RFILE_handle_t* handle, bool read);
    ~QLFile();
    QLFile(const QLFile&) = delete;
    QLFile& operator=(const QLFile&) = delete;

    int Open(const std::string& name, int mode);
    // Opens `name` for reading and takes its bytes whole into memory with
    // one read; the stream then reads, skips and tells from them.
    int OpenWhole(const std::string& name);
    bool IsWhole() const { return mbWhole; }
    bool IsOpen() const { return mpFile != nullptr || mbWhole; }
    int Close();
    // Reads or writes `count` bytes whole. A read that wants more bytes
    // than are left takes none and runs the stream out: from then on it
    // refuses every read, at once and where it stands, until it is opened
    // again or a seek from its start or end places it anew.
    int Serialize(void* buffer, int count);
    int Serialize2(void* buffer, int count, bool write);
    // A relative move (origin 1) reads on and is refused while the stream
    // has run out; a move from the start or the end (origins 0 and 2)
    // places the stream anew.
    int Skip(int offset, unsigned int origin);
    int Tell();
    int ReadLine(std::string& line);
    bool IsUnicode();
    int VirtualOpen(const std::string& name);
    std::string& TranslateLastError();
    // Logs the last failed transfer at the caller's place in the record
    // reader's form, "FILE, RECORD, offset N: PROBLEM", the record being
    // `record` or else the one the stream is in: a read that ran out says
    // "K bytes wanted, M left", any other failure its error. Once the
    // stream has run out, the one line logged for it says where it ran
    // out, and nothing more is logged: a reader that reads on past a
    // failure adds no line. Answers false for the caller to return.
    bool ReportFailure(const char* sourceFile, int line);
    bool ReportFailure(const char* sourceFile, int line, const std::string& record);
    // Logs `problem` of what the caller read straight from the stream (a
    // record marker that does not match) in the same form, at the caller's
    // place, where the stream stands and in the record it is in; once the
    // stream has run out, that run-out in its stead, once. False.
    bool ReportProblem(const char* sourceFile, int line, const char* problem);

    // Whether a read ran out of the stream (see Serialize).
    bool HasRunOut() const { return mbRanOut; }
    // Whether a read stream still holds `count` bytes; when it does not, it
    // runs out as a read of them would, its line left for ReportFailure:
    // for a length read from the file before what it counts is taken.
    bool Holds(uint64_t count);
    // A record reader over the stream that found `count` bytes wanted at
    // `offset`, more than the stream has left, runs the stream out as a
    // read of them would; it has told where.
    void RunOut(uint32_t offset, uint64_t count);
    // Logs the stream's run-out as ReportFailure does, naming `file`, unless
    // its line was logged. False.
    bool ReportRunOut(const char* sourceFile, int line, const std::string& file, const std::string& record);

    static bool Exists(const std::string& name);
    // Which file a read of `name` would open, and which version of it: the
    // found path with its size and a digest of its bytes, or the archive
    // entry. Nothing of the run's own (time, address) takes part, so equal
    // files give equal identities in every run.
    // Empty when none would open or it cannot be told.
    static std::string Identity(const std::string& name);
    // The Identity of what this stream opened for reading, from its `size`
    // bytes that the caller read whole: a plain file is not read again to
    // be digested. Empty when it cannot be told.
    std::string IdentityOfBytes(const void* bytes, size_t size) const;
    // Open `name` for reading and hand the stream to `use`. False when the
    // file does not open or `use` fails.
    static bool ReadNamed(const std::string& name, const std::function<bool(QLFile&)>& use);
    // Writes `name` whole through a temporary file that replaces it only
    // once `use` and the flush to the disk succeeded (RFILE_write_replacing):
    // a failed or interrupted save leaves the previous file as it was. Every
    // file the game writes in the preferences folder goes this way.
    static bool WriteNamed(const std::string& name, const std::function<bool(QLFile&)>& use);
    static bool Delete(const std::string& name);
    static bool Rename(const std::string& from, const std::string& to);
    static int AddAlternatePath(const std::string& prefix);
    static int RemoveAlternatePath(const std::string& prefix);
    // The first prefix + name that opens; with `untranslated`, the prefixes
    // marked as a translation's are passed over.
    // `found`, when given, takes the path that opened.
    static RFILE_handle_t* TryAlternatePath(const std::string& name, const char* mode, bool untranslated = false,
                                            std::string* found = nullptr);
    // Opens `name` for reading as Open does, passing over the search
    // prefixes that hold a translation: the copy in the game's own language,
    // which stands in for what a translation lacks.
    int OpenUntranslated(const std::string& name);
    // Marks a search prefix as a translation's folder; it is searched as any
    // other, but OpenUntranslated passes it over.
    static void MarkTranslationPath(const std::string& prefix);
    static bool IsTranslationPath(const std::string& prefix);
    // Whether a listed search prefix holds a translation.
    static bool IsTranslated();
    static int GetValidPath(std::string& name);
    static int OpenArchive(const std::string& archiveName);
    static int CloseArchive(const std::string& archiveName);
    static int CloseAllArchives();
    static uint16_t GetNumberOfArchiveEntries();
    static bool GetArchiveEntry(uint16_t index, std::string& name, QLFileArchiveEntry& entry);

    RFILE_handle_t* mpFile;
    // The name the stream was opened with, for reports; empty for a handle
    // handed in.
    std::string mstrName;
    // The search prefix and name that opened a plain file for reading.
    std::string mstrFoundPath;
    // The record the stream is in, for reports: a reader that reads
    // straight from the stream names each record as it comes to it. An
    // opening names the whole file.
    static constexpr const char* kWholeFile = "file";
    std::string mstrRecord = kWholeFile;
    bool mbRead;
    uint32_t mulSize;
    uint32_t mulPosition;
    int32_t mlVersion;
    int mlLastError;
    std::string mstrLastError;
    bool mbVirtualFile;
    uint32_t mulVirtualOffset;
    bool mbExternalHandle;
    bool mbWhole = false;
    std::vector<uint8_t> mvectorWhole;

    static std::vector<std::string> mvectorAlternatePath;
    static std::vector<std::string> mvectorTranslationPath;
    static std::map<std::string, QLFileArchiveEntry> mapVirtualFile;
    static std::map<std::string, QLArchiveEntry> mapArchive;

private:
    // Where the last failed transfer or seek stood in the stream, and the
    // bytes it was to move (negative for none); forgotten when the stream
    // lets go of its file.
    uint32_t mulFailedAt = 0;
    int64_t mllFailedCount = -1;
    // Set by a read that ran out, with its place above; the line that says
    // so is logged once (mbRunOutTold).
    bool mbRanOut = false;
    bool mbRunOutTold = false;

    // Keeps where a transfer of `count` bytes (negative for a seek) failed
    // with `error`; the error.
    int Failed(int error, int count);
    // A read of `count` bytes, more than are left, runs the stream out.
    int RanOut(int count);
    // Skip's move, whatever the stream's run-out.
    int Move(int offset, unsigned int origin);
    void ReleaseHandle();
    void EnterArchiveEntry(const QLFileArchiveEntry& entry);
    // Opens `name` for reading: a search prefix (those of a translation
    // passed over with `untranslated`), else an archive entry.
    int OpenForReading(const std::string& name, bool untranslated);
    int SeekEntry();
};

// Platform file layer: stdio-style handles over SDL streams, the path
// rewriting from the game's "Data\Levels\X.krd" spelling to the on-disk
// lower-case tree, and the formatted reader used by the compiled scripts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

struct SDL_RWops;

// What stat tells of a plain file that changes whenever its bytes may have:
// where it lies, its size, its modification time and its status-change
// time. The last is the one no program can set back: other bytes of the
// same size under the old modification time (as tar, unzip or rsync -t
// leave them, on an inode the system may give out again) still show a new
// status-change time.
struct RFILE_status_t {
    uint64_t device;
    uint64_t inode;
    int64_t size;
    int64_t seconds;  // modification time
    int64_t nanoseconds;
    int64_t change_seconds;  // status-change time
    int64_t change_nanoseconds;
    bool operator==(const RFILE_status_t&) const = default;
};

struct RFILE_handle_t {
    SDL_RWops* stream;
    int32_t owns;  // 1 when RFILE_close must close the stream
    // Where this layer last left the stream, so that a tell or a seek to
    // where it already is costs no system call (an archive's entries ask
    // for every read); -1 when the stream must be asked. Learnt only from
    // a seek that moved the stream, never from a tell, and lost at a short
    // read or an end of file. Kept only for streams this layer opened,
    // neither to append nor to read and write.
    int64_t position;
    int32_t tracked;
    int32_t reads_only;  // opened for reading alone: a short seek forward may read
    // The plain file's status just before it was opened; `has_status` is 0
    // for a stream that is no plain file opened by name for reading alone.
    RFILE_status_t status;
    int32_t has_status;
};

// A rewritten path, in storage of the call that rewrites it, so that
// threads opening files at once never share one.
struct RFILE_fixed_path_t {
    char name[4096];
};

// Rewrites `path` into `fixed`: backslashes become slashes and, outside the
// preferences folder, capitals become lower case. Data paths (outside the
// preferences folder) must stay inside the working folder: absolute paths
// and ".." components are refused. Returns false when the path is refused
// or does not fit.
bool RFILE_fix_path(const char* path, RFILE_fixed_path_t& fixed);

RFILE_handle_t* RFILE_open_from_file(const char* path, const char* mode);
RFILE_handle_t* RFILE_open_from_rwops(SDL_RWops* stream);
RFILE_handle_t* RFILE_get_handle();
void RFILE_release_handle(RFILE_handle_t* handle);
int RFILE_close(RFILE_handle_t* handle);
int RFILE_read(void* buffer, int size, int count, RFILE_handle_t* handle);
int RFILE_write(const void* buffer, int size, int count, RFILE_handle_t* handle);
int RFILE_seek(RFILE_handle_t* handle, int32_t offset, int origin);
int RFILE_tell(RFILE_handle_t* handle);
int RFILE_size(RFILE_handle_t* handle);
bool RFILE_eof(RFILE_handle_t* handle);
// What tells one version of a file from another: its size and a digest
// of its bytes (not the time of its last change, which a copy or a second
// checkout moves while the bytes stay). 1 with the stamp filled, 0 when
// the path names nothing (or is refused, as for opening, or cannot be
// read), -1 when it names something that is no plain file.
// A file's digest is kept by its rewritten path with the file's status,
// and is taken again without reading while that status is unchanged: an
// unchanged file costs one stat. A file changed within the settle window
// (RFILE_set_settle_seconds) by the newer of its two times is read every
// time (a rewrite within the file system's step of time keeps both), and
// so is every file while the clocks stand still (zarsdlfw_set_still_time),
// so that a run that must repeat takes no turn by the clock.
struct RFILE_stamp_t {
    int64_t size = 0;
    uint64_t digest = 0;  // 64-bit FNV-1a
    bool operator==(const RFILE_stamp_t&) const = default;
};
int RFILE_stamp(const char* path, RFILE_stamp_t& stamp);
// The stamp of `bytes`, which the caller read whole from `handle`, opened by
// RFILE_open_from_file(path): the file is not read again. Its digest is
// kept as RFILE_stamp keeps one when the file's status now is what it was
// before the handle opened it. 1, or -1 when the handle is no plain file's.
int RFILE_stamp_read(const RFILE_handle_t* handle, const char* path, const void* bytes, size_t size,
                     RFILE_stamp_t& stamp);
// Sets how many seconds a file must have gone unchanged before its digest
// is kept (2 unless set) and answers the window it replaces. A test or a
// benchmark that wants the files it has just written taken as settled sets
// 0: their times cannot be set back, since the status-change time follows
// no such setting. It must then see that each change it makes moves the
// file's status-change time: a change within the file system's step of
// time keeps it, and goes unseen.
int64_t RFILE_set_settle_seconds(int64_t seconds);
// How many files RFILE_stamp has read whole in this process: a kept digest
// spares the read.
uint64_t RFILE_stamp_reads();
bool RFILE_delete(const char* path);
// Renames a file; both paths are rewritten and checked as for opening.
bool RFILE_rename(const char* from, const char* to);
// Writes `path` whole without ever leaving it half-written: `write` fills
// the temporary file "<path>.tmp" beside it, which is flushed to the disk
// and then renamed over `path`. True when `path` holds the new contents;
// otherwise the old file is untouched and the temporary file removed.
// Failures of the file layer itself are logged with the file's name and
// kept in RFILE_last_failure; a `write` that answers false is its caller's
// to report. A temporary file left by an earlier write is removed first.
bool RFILE_write_replacing(const char* path, const std::function<bool(RFILE_handle_t*)>& write);
// What stopped this thread's last RFILE_write_replacing, with the system's
// reason; empty when the file layer itself did not fail.
extern thread_local std::string RFILE_last_failure;
int RFILE_printf(RFILE_handle_t* handle, const char* format, ...);
int RFILE_flush(RFILE_handle_t* handle);
void strncpy_st(char* destination, size_t destinationSize, const char* source, size_t sourceSize);

// Parses a number of `text` in `base` into *result; returns the number of
// characters consumed, 0 on failure (then *result is 0 or untouched).
int RFILE_atob(int32_t* result, const char* text, int base);

// One destination of RFILE_scanf. Text destinations always carry their
// size, so no conversion can write past them.
struct RFILE_scan_target {
    enum class Kind { None, Int32, UInt32, Float, Chars, String };
    Kind kind = Kind::None;
    void* pointer = nullptr;
    size_t capacity = 0;  // bytes, for Chars

    RFILE_scan_target() = default;
    RFILE_scan_target(int32_t* p) : kind(Kind::Int32), pointer(p) {}
    RFILE_scan_target(uint32_t* p) : kind(Kind::UInt32), pointer(p) {}
    RFILE_scan_target(float* p) : kind(Kind::Float), pointer(p) {}
    RFILE_scan_target(std::string* p) : kind(Kind::String), pointer(p) {}
    RFILE_scan_target(std::span<char> buffer) : kind(Kind::Chars), pointer(buffer.data()), capacity(buffer.size()) {}
    template <size_t N>
    RFILE_scan_target(char (&buffer)[N]) : kind(Kind::Chars), pointer(buffer), capacity(N) {}
    // There is deliberately no constructor from a bare character pointer:
    // its size is unknown.
};

// The formatted reader; targets are taken in order by the conversions that
// are not suppressed. A conversion whose target is missing, of the wrong
// kind or too small ends the scan like a mismatch.
int RFILE_vscanf(RFILE_handle_t* handle, const char* format, std::span<const RFILE_scan_target> targets);

template <class... Targets>
int RFILE_scanf(RFILE_handle_t* handle, const char* format, Targets&&... targets) {
    const RFILE_scan_target list[] = {RFILE_scan_target(targets)..., RFILE_scan_target()};
    return RFILE_vscanf(handle, format, std::span<const RFILE_scan_target>(list, sizeof...(Targets)));
}

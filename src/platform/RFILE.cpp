#include "platform/RFILE.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/zarsdlfw.h"

thread_local std::string RFILE_last_failure;

namespace {

bool HasParentComponent(const char* path) {
    const char* component = path;
    for (const char* p = path;; ++p) {
        if (*p == '/' || *p == '\0') {
            if (p - component == 2 && component[0] == '.' && component[1] == '.') return true;
            if (*p == '\0') return false;
            component = p + 1;
        }
    }
}

bool Refuse(const char* path, const char* why) {
    zarsdlfw_log_error((std::string("File layer: refused path \"") + path + "\": " + why).c_str());
    return false;
}

bool NotReplaced(const std::string& path, const char* step) {
    RFILE_last_failure = std::string(step) + " (" + std::strerror(errno) + ")";
    zarsdlfw_log_error(("File layer: \"" + path + "\" not replaced: " + RFILE_last_failure).c_str());
    return false;
}

// Asks the system to put a file's or a folder's contents on the disk. A
// file system that cannot (EINVAL) has nothing more to write.
bool Sync(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return synced;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The longest forward seek RFILE_seek makes by reading.
constexpr int64_t kHop = 4096;

// Seeks the stream and keeps where it stands (or that it must be asked).
// Only a seek that moves the stream may be kept: SET, END or CUR by a
// non-zero offset, which SDL hands to fseek, and fseek clears the stream's
// end-of-file mark. A seek by nothing is no such seek: a newer SDL answers
// it with a tell and leaves the mark set.
int SeekStream(RFILE_handle_t* handle, int64_t offset, int whence) {
    const Sint64 reached = SDL_RWseek(handle->stream, offset, whence);
    handle->position = handle->tracked && reached >= 0 ? reached : -1;
    return reached < 0 ? -1 : 0;
}

// A read or a write of `done` of `count` items moved the stream by
// whole items; a short one may have moved it by part of one.
void Moved(RFILE_handle_t* handle, size_t done, int size, int count) {
    if (handle->position < 0) return;
    if (done == static_cast<size_t>(count))
        handle->position += static_cast<int64_t>(done) * size;
    else
        handle->position = -1;
}

RFILE_status_t StatusOf(const struct stat& status) {
    return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
            static_cast<int64_t>(status.st_size), static_cast<int64_t>(status.st_mtim.tv_sec),
            static_cast<int64_t>(status.st_mtim.tv_nsec), static_cast<int64_t>(status.st_ctim.tv_sec),
            static_cast<int64_t>(status.st_ctim.tv_nsec)};
}

// The status of the plain file `path` names now; false for none.
bool PlainStatus(const char* path, RFILE_status_t& status) {
    struct stat now {};
    if (::stat(path, &now) != 0 || !S_ISREG(now.st_mode)) return false;
    status = StatusOf(now);
    return true;
}

constexpr uint64_t kEmptyDigest = 14695981039346656037u;

uint64_t DigestOf(const unsigned char* bytes, size_t size, uint64_t digest = kEmptyDigest) {
    for (size_t i = 0; i < size; ++i) digest = (digest ^ bytes[i]) * 1099511628211u;
    return digest;
}

// The digests of RFILE_stamp, by rewritten path, each with the status of
// the file it was computed from. Stamps may be asked from any thread.
struct KeptStamp {
    RFILE_status_t status;
    RFILE_stamp_t stamp;
};
std::mutex gStampsLock;
std::unordered_map<std::string, KeptStamp> gStamps;
// More paths than any game has files: past it the digests start over.
constexpr size_t kMostStamps = 65536;
// A rewrite within a file system's step of time keeps the file's times and
// may keep its size: a digest is kept only for a file unchanged this long.
std::atomic<int64_t> gSettleSeconds{2};
std::atomic<uint64_t> gStampReads{0};

bool FindStamp(const char* path, const RFILE_status_t& status, RFILE_stamp_t& stamp) {
    // A run that must repeat takes no turn by the clock.
    if (zarsdlfw_time_stands_still()) return false;
    const std::lock_guard<std::mutex> lock(gStampsLock);
    const auto kept = gStamps.find(path);
    if (kept == gStamps.end() || !(kept->second.status == status)) return false;
    stamp = kept->second.stamp;
    return true;
}

// Keeps the digest of the file of `status` when `path` still names that
// file, unchanged, and it has settled.
void KeepStamp(const char* path, const RFILE_status_t& status, const RFILE_stamp_t& stamp) {
    if (zarsdlfw_time_stands_still() || stamp.size != status.size) return;
    RFILE_status_t current{};
    if (!PlainStatus(path, current) || !(current == status)) return;
    // A modification time may be set later than the status changed.
    const int64_t changed = std::max(status.seconds, status.change_seconds);
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0 || changed > now.tv_sec - gSettleSeconds.load()) return;
    const std::lock_guard<std::mutex> lock(gStampsLock);
    if (gStamps.size() >= kMostStamps) gStamps.clear();
    gStamps[path] = {status, stamp};
}

}  // namespace

bool RFILE_fix_path(const char* path, RFILE_fixed_path_t& fixed) {
    if (path == nullptr) return false;
    char* const name = fixed.name;
    size_t length = 0;
    for (; path[length] != '\0'; ++length) {
        if (length == sizeof(fixed.name) - 1) return Refuse("(too long)", "longer than 4095 characters");
        name[length] = path[length] == '\\' ? '/' : path[length];
    }
    name[length] = '\0';

    // Files in the preferences folder keep their case and may be absolute;
    // everything else is game data below the working folder.
    const std::string& pref = zarsdlfw_pref_path;
    if (!pref.empty() && std::strncmp(name, pref.c_str(), pref.size()) == 0) {
        if (HasParentComponent(name + pref.size())) return Refuse(path, "leaves the preferences folder");
        return true;
    }
    for (size_t i = 0; i < length; ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') name[i] = static_cast<char>(c - 'A' + 'a');
    }
    if (name[0] == '/') return Refuse(path, "absolute data path");
    if (HasParentComponent(name)) return Refuse(path, "leaves the data folder");
    return true;
}

RFILE_handle_t* RFILE_open_from_file(const char* path, const char* mode) {
    RFILE_fixed_path_t fixed;
    if (!RFILE_fix_path(path, fixed)) return nullptr;
    // A folder opens for reading as a stream whose size is no file's.
    struct stat status {};
    const bool found = ::stat(fixed.name, &status) == 0;
    if (found && S_ISDIR(status.st_mode)) return nullptr;
    SDL_RWops* stream = SDL_RWFromFile(fixed.name, mode);
    if (stream == nullptr) return nullptr;
    auto* handle = static_cast<RFILE_handle_t*>(SDL_malloc(sizeof(RFILE_handle_t)));
    if (handle == nullptr) {
        SDL_RWclose(stream);
        return nullptr;
    }
    handle->stream = stream;
    handle->owns = 1;
    // An append stream writes at its end wherever it stands, and a stream
    // for reading and writing needs a real seek between the two.
    handle->tracked = std::strchr(mode, 'a') == nullptr && std::strchr(mode, '+') == nullptr;
    handle->reads_only = mode[0] == 'r' && std::strchr(mode, '+') == nullptr;
    handle->position = handle->tracked ? 0 : -1;
    handle->has_status = found && S_ISREG(status.st_mode) && handle->reads_only;
    handle->status = handle->has_status ? StatusOf(status) : RFILE_status_t{};
    return handle;
}

int RFILE_stamp(const char* path, RFILE_stamp_t& stamp) {
    RFILE_fixed_path_t fixed;
    if (!RFILE_fix_path(path, fixed)) return 0;
    struct stat found {};
    if (::stat(fixed.name, &found) != 0) return 0;
    if (!S_ISREG(found.st_mode)) return -1;
    const RFILE_status_t status = StatusOf(found);
    if (FindStamp(fixed.name, status, stamp)) return 1;
    std::FILE* file = std::fopen(fixed.name, "rb");
    if (file == nullptr) return 0;
    gStampReads.fetch_add(1);
    RFILE_stamp_t read;
    read.digest = kEmptyDigest;
    unsigned char chunk[16384];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) != 0; read.size += static_cast<int64_t>(got))
        read.digest = DigestOf(chunk, got, read.digest);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return 0;
    stamp = read;
    KeepStamp(fixed.name, status, stamp);
    return 1;
}

int64_t RFILE_set_settle_seconds(int64_t seconds) { return gSettleSeconds.exchange(seconds); }

uint64_t RFILE_stamp_reads() { return gStampReads.load(); }

int RFILE_stamp_read(const RFILE_handle_t* handle, const char* path, const void* bytes, size_t size,
                     RFILE_stamp_t& stamp) {
    if (handle == nullptr || !handle->has_status) return -1;
    stamp.size = static_cast<int64_t>(size);
    stamp.digest = DigestOf(static_cast<const unsigned char*>(bytes), size);
    RFILE_fixed_path_t fixed;
    if (RFILE_fix_path(path, fixed)) KeepStamp(fixed.name, handle->status, stamp);
    return 1;
}

RFILE_handle_t* RFILE_open_from_rwops(SDL_RWops* stream) {
    auto* handle = static_cast<RFILE_handle_t*>(SDL_malloc(sizeof(RFILE_handle_t)));
    if (handle == nullptr) return nullptr;
    handle->stream = stream;
    handle->owns = 0;
    // Its owner may move it between calls.
    handle->tracked = 0;
    handle->reads_only = 0;
    handle->position = -1;
    handle->status = RFILE_status_t{};
    handle->has_status = 0;
    return handle;
}

RFILE_handle_t* RFILE_get_handle() { return RFILE_open_from_rwops(nullptr); }

void RFILE_release_handle(RFILE_handle_t* handle) { SDL_free(handle); }

int RFILE_close(RFILE_handle_t* handle) {
    if (handle == nullptr) return -1;
    int result = 0;
    if (handle->owns && handle->stream != nullptr) result = SDL_RWclose(handle->stream);
    SDL_free(handle);
    return result;
}

int RFILE_read(void* buffer, int size, int count, RFILE_handle_t* handle) {
    if (handle == nullptr) return -1;
    if (handle->stream == nullptr || size <= 0 || count <= 0) return 0;
    const size_t done = SDL_RWread(handle->stream, buffer, static_cast<size_t>(size), static_cast<size_t>(count));
    Moved(handle, done, size, count);
    return static_cast<int>(done);
}

int RFILE_write(const void* buffer, int size, int count, RFILE_handle_t* handle) {
    if (handle == nullptr || handle->stream == nullptr || size <= 0 || count <= 0) return 0;
    const size_t done = SDL_RWwrite(handle->stream, buffer, static_cast<size_t>(size), static_cast<size_t>(count));
    Moved(handle, done, size, count);
    return static_cast<int>(done);
}

int RFILE_seek(RFILE_handle_t* handle, int32_t offset, int origin) {
    if (handle == nullptr) return 0;
    if (handle->stream == nullptr) return -1;
    static const int whence[] = {RW_SEEK_SET, RW_SEEK_CUR, RW_SEEK_END};
    if (origin < 0 || origin > 2) return -1;
    // Already there (the place is known only after a real seek and whole
    // reads since: a short read or an end-of-file probe may have set the
    // stream's end-of-file mark, which only a real seek clears).
    if (handle->position >= 0 && ((origin == 0 && offset == handle->position) || (origin == 1 && offset == 0)))
        return 0;
    // A seek by nothing must clear the mark all the same (the file may have
    // grown since): to the place the stream tells, from the start.
    if (origin == 1 && offset == 0) {
        const Sint64 at = SDL_RWtell(handle->stream);
        return at < 0 ? -1 : SeekStream(handle, at, RW_SEEK_SET);
    }
    // A short hop forward in a stream opened only for reading is read
    // over: the bytes are most likely in the stream's buffer, and a seek
    // would cost a system call. Near the end, where the read falls short,
    // the seek is made after all. (Data files only: on a pipe, which
    // cannot seek, such a hop would succeed.)
    if (handle->position >= 0 && handle->reads_only && origin != 2) {
        const int64_t target = origin == 0 ? int64_t{offset} : handle->position + offset;
        const int64_t hop = target - handle->position;
        if (hop > 0 && hop <= kHop) {
            unsigned char over[kHop];
            if (SDL_RWread(handle->stream, over, 1, static_cast<size_t>(hop)) == static_cast<size_t>(hop)) {
                handle->position = target;
                return 0;
            }
            return SeekStream(handle, target, RW_SEEK_SET);
        }
    }
    return SeekStream(handle, offset, whence[origin]);
}

int RFILE_tell(RFILE_handle_t* handle) {
    if (handle == nullptr || handle->stream == nullptr) return 0;
    if (handle->position >= 0) return static_cast<int>(static_cast<uint32_t>(handle->position));
    // Not kept: a tell need not seek, so the stream's end-of-file mark may
    // still be set, and a later seek to this place must reach the stream.
    return static_cast<int>(static_cast<uint32_t>(SDL_RWtell(handle->stream)));
}

int RFILE_size(RFILE_handle_t* handle) {
    if (handle == nullptr || handle->stream == nullptr) return 0;
    return static_cast<int>(static_cast<uint32_t>(SDL_RWsize(handle->stream)));
}

bool RFILE_eof(RFILE_handle_t* handle) {
    if (handle == nullptr || handle->stream == nullptr) return true;
    unsigned char byte;
    if (SDL_RWread(handle->stream, &byte, 1, 1) != 1) {
        // The stream's end-of-file mark is set: the next seek must reach it.
        handle->position = -1;
        return true;
    }
    // Back to where it was.
    SeekStream(handle, -1, RW_SEEK_CUR);
    return false;
}

bool RFILE_delete(const char* path) {
    RFILE_fixed_path_t fixed;
    if (!RFILE_fix_path(path, fixed)) return false;
    return std::remove(fixed.name) == 0;
}

bool RFILE_rename(const char* from, const char* to) {
    RFILE_fixed_path_t source;
    RFILE_fixed_path_t target;
    if (!RFILE_fix_path(from, source) || !RFILE_fix_path(to, target)) return false;
    return std::rename(source.name, target.name) == 0;
}

bool RFILE_write_replacing(const char* path, const std::function<bool(RFILE_handle_t*)>& write) {
    RFILE_fixed_path_t fixed;
    if (path == nullptr || !RFILE_fix_path(path, fixed)) return false;
    const std::string target = fixed.name;
    const std::string temporary = target + ".tmp";
    RFILE_last_failure.clear();
    // A temporary file left by a save that was cut short goes first: it may
    // be one the game can no longer write.
    ::unlink(temporary.c_str());
    RFILE_handle_t* handle = RFILE_open_from_file((std::string(path) + ".tmp").c_str(), "wb");
    if (handle == nullptr) return NotReplaced(target, "the temporary file cannot be created");
    const bool written = write(handle);
    // Closing flushes what the stream still holds.
    const bool closed = RFILE_close(handle) == 0;
    bool replaced = false;
    if (written) {
        if (!closed) {
            NotReplaced(target, "the temporary file cannot be closed");
        } else if (!Sync(temporary, O_RDONLY)) {
            NotReplaced(target, "the temporary file cannot be flushed to the disk");
        } else if (std::rename(temporary.c_str(), target.c_str()) != 0) {
            NotReplaced(target, "the temporary file cannot be renamed");
        } else {
            replaced = true;
            // The rename itself lasts once the folder is on the disk.
            if (!Sync(FolderOf(target), O_RDONLY | O_DIRECTORY))
                zarsdlfw_log_warning(("File layer: the folder of \"" + target + "\" cannot be flushed (" +
                                      std::strerror(errno) + ")")
                                         .c_str());
        }
    }
    if (!replaced) std::remove(temporary.c_str());
    return replaced;
}

int RFILE_printf(RFILE_handle_t*, const char*, ...) { return 0; }

int RFILE_flush(RFILE_handle_t*) { return 0; }

void strncpy_st(char* destination, size_t destinationSize, const char* source, size_t sourceSize) {
    size_t n = destinationSize < sourceSize ? destinationSize : sourceSize;
    for (size_t i = 0; i < n; ++i) {
        destination[i] = source[i];
        if (source[i] == '\0') break;
    }
}

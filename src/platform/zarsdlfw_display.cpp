/*
 * Finds out whether an X server answers on a local display by opening a Unix socket and holding
 * the first exchange of the X11 set-up over it. The display's number gives both the socket path
 * and the cookie looked up in the authority file; the request built from that cookie is sent, and
 * the first eight bytes of the reply decide the outcome. One deadline, fixed before the connect,
 * covers the sending and all the reading. The socket belongs to the answer object from the moment
 * it connects, so releasing, destroying or overwriting that object closes it.
 */
#include "platform/zarsdlfw_display.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Record families the cookie search accepts: a local record must also carry this host's name as
// its address, a wild one matches whatever its address says.
constexpr uint16_t kFamilyLocal = 256;
constexpr uint16_t kFamilyWild = 65535;
constexpr const char* kCookieName = "MIT-MAGIC-COOKIE-1";
// An authority file is a few records of a few dozen bytes each.
constexpr size_t kLargestAuthorityFile = 1 << 20;
// A reason is one line; a longer answer is cut there.
constexpr size_t kLongestReason = 240;

// The display number of a local DISPLAY (":0", ":0.1", "unix:0",
// "unix/:0"), else empty.
std::string LocalNumber(const char* display) {
    if (display == nullptr) return {};
    std::string name = display;
    if (name.rfind("unix/", 0) == 0) name.erase(0, 5);
    // Erases four characters, not five, so that the colon stays: "unix:0" becomes ":0", the form
    // tested next.
    if (name.rfind("unix:", 0) == 0) name.erase(0, 4);
    if (name.empty() || name[0] != ':') return {};
    // The screen part is dropped: in ":0.1" the dot is at 2, so one character from index 1 is
    // kept, "0".
    const size_t dot = name.find('.');
    const std::string number = name.substr(1, dot == std::string::npos ? std::string::npos : dot - 1);
    if (number.empty() || number.size() > 5) return {};
    for (char c : number)
        if (c < '0' || c > '9') return {};
    return number;
}

std::string Errno(int error) { return std::strerror(error); }

// Reads the whole file, or nothing when it is missing or too large to be
// an authority file.
std::string ReadSmallFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string data;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // A signal may interrupt the read before any data came; other errors end the loop and keep
        // what was read so far.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        data.append(buffer, static_cast<size_t>(got));
        if (data.size() > kLargestAuthorityFile) {
            data.clear();
            break;
        }
    }
    close(fd);
    return data;
}

// The cookie Xlib sends to display `number` of this host: the first
// MIT-MAGIC-COOKIE-1 record of XAUTHORITY (else ~/.Xauthority) for this
// host's name or any host, and this display or any. A record that runs
// past the file's end ends the search.
std::string CookieFor(const std::string& number) {
    std::string path;
    if (const char* named = std::getenv("XAUTHORITY"); named != nullptr && named[0] != '\0') {
        path = named;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        path = std::string(home) + "/.Xauthority";
    } else {
        return {};
    }
    const std::string file = ReadSmallFile(path);
    char host_name[256] = {};
    // The size passed leaves the last byte zero, so even a truncated name stays terminated.
    if (gethostname(host_name, sizeof host_name - 1) != 0) host_name[0] = '\0';
    const std::string host = host_name;

    size_t at = 0;
    const auto u16 = [&](uint16_t& value) {
        // The subtraction cannot wrap, because `at` moves only after a check that the bytes are
        // there. The bytes 1 and 0 give 256.
        if (file.size() - at < 2) return false;
        value = static_cast<uint16_t>((static_cast<unsigned char>(file[at]) << 8) | static_cast<unsigned char>(file[at + 1]));
        at += 2;
        return true;
    };
    const auto counted = [&](std::string& value) {
        uint16_t length = 0;
        if (!u16(length) || file.size() - at < length) return false;
        value.assign(file, at, length);
        at += length;
        return true;
    };
    while (at < file.size()) {
        uint16_t family = 0;
        std::string address, display, name, data;
        // Evaluation runs left to right and stops at the first failure, so this order is the
        // record's layout: family, address, display, name, data.
        if (!u16(family) || !counted(address) || !counted(display) || !counted(name) || !counted(data)) break;
        const bool host_matches = family == kFamilyWild || (family == kFamilyLocal && address == host);
        const bool display_matches = display.empty() || display == number;
        if (host_matches && display_matches && name == kCookieName) return data;
    }
    return {};
}

// Connects without waiting to the abstract or the file socket `path`; -1
// with the error in `error` when nothing takes the connection.
int ConnectUnix(const std::string& path, bool abstract, int& error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name begins after a zero byte, which the cleared address already holds.
    const size_t start = abstract ? 1 : 0;
    if (path.size() + start + 1 > sizeof address.sun_path) {
        error = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path + start, path.data(), path.size());
    // Each byte counted here is part of an abstract name, so no terminator is added to it; a file
    // path counts its own. For the 17 characters of "/tmp/.X11-unix/X0" both forms come to 18
    // bytes of sun_path.
    const socklen_t length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + start + path.size() + (abstract ? 0 : 1));
    // Non-blocking, so a full queue makes connect fail with EAGAIN instead of waiting, and later
    // sends and reads can keep to the deadline.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) return fd;
    // Saved before close, which may change errno.
    error = errno;
    close(fd);
    return -1;
}

// Waits for `events` on `fd` until the deadline; false when it passed.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        // Recomputed on each pass, so interruptions don't extend the wait. The cast truncates:
        // less than a millisecond left counts as passed.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, static_cast<int>(left));
        // Also true for a hang-up or socket error; the caller's next send or recv then reports it.
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

bool SendAll(int fd, const std::string& data, Clock::time_point deadline) {
    size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE that would end the
        // process. A send may take only part of the data, hence the loop.
        const ssize_t put = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (put > 0) {
            sent += static_cast<size_t>(put);
        } else if (put < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!WaitFor(fd, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// How a read ended: all bytes came, the peer hung up or the socket failed, or the deadline passed.
enum class ReadEnd { kAll, kClosed, kLate };

// Reads `count` bytes into `data` (what came before the end when the
// server hangs up or the deadline passes).
ReadEnd ReceiveUpTo(int fd, size_t count, std::string& data, Clock::time_point deadline) {
    data.clear();
    char buffer[512];
    while (data.size() < count) {
        // Never asks for more than is still missing, so bytes after `count` stay in the socket for
        // the next call: the header is read first, the reason after it.
        const ssize_t got = recv(fd, buffer, std::min(sizeof buffer, count - data.size()), 0);
        if (got > 0) {
            data.append(buffer, static_cast<size_t>(got));
        } else if (got == 0) {
            return ReadEnd::kClosed;
        } else if (errno == EAGAIN || errno == EINTR) {
            if (!WaitFor(fd, POLLIN, deadline)) return ReadEnd::kLate;
        } else {
            return ReadEnd::kClosed;
        }
    }
    return ReadEnd::kAll;
}

// A reason as the log can show it: printable, one line, ends trimmed.
std::string ReasonText(const std::string& raw) {
    std::string text;
    for (char c : raw.substr(0, kLongestReason)) {
        const auto byte = static_cast<unsigned char>(c);
        // Line breaks, control bytes and bytes from 0x7f up become blanks, which keeps the reason
        // on one line.
        text += byte >= 0x20 && byte < 0x7f ? c : ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    size_t first = 0;
    while (first < text.size() && text[first] == ' ') ++first;
    return text.substr(first);
}

// The caller guarantees that `at + 1` is inside `data`. Going through unsigned char keeps bytes
// from 0x80 up from turning negative.
uint16_t BigEndian16(const std::string& data, size_t at) {
    return static_cast<uint16_t>((static_cast<unsigned char>(data[at]) << 8) | static_cast<unsigned char>(data[at + 1]));
}

// Zero-fills to a multiple of four: 18 bytes gain 2, while 16 gain none thanks to the outer
// remainder.
std::string Padded(const std::string& data) { return data + std::string((4 - data.size() % 4) % 4, '\0'); }

// The set-up request, most significant byte first, protocol 11.0.
std::string SetupRequest(const std::string& cookie) {
    // Without a cookie the name is left out too, and both lengths are sent as zero.
    const std::string name = cookie.empty() ? "" : kCookieName;
    // 'B' announces big-endian numbers, which is why the reply is decoded with BigEndian16.
    std::string request = {'B', 0, 0, 11, 0, 0};
    request += static_cast<char>(name.size() >> 8);
    request += static_cast<char>(name.size() & 0xff);
    request += static_cast<char>((cookie.size() >> 8) & 0xff);
    request += static_cast<char>(cookie.size() & 0xff);
    // Two unused bytes complete the 12-byte fixed part. The lengths above count the name and
    // cookie without their padding.
    request += std::string(2, '\0');
    return request + Padded(name) + Padded(cookie);
}

}  // namespace

zarsdlfw_x_answer::zarsdlfw_x_answer(zarsdlfw_x_answer&& other) noexcept
    : kind(other.kind), text(std::move(other.text)), connection_(other.connection_) {
    // The source must forget the descriptor, or its destructor would close the connection now held
    // here.
    other.connection_ = -1;
}

zarsdlfw_x_answer& zarsdlfw_x_answer::operator=(zarsdlfw_x_answer&& other) noexcept {
    if (this != &other) {
        // Closes the connection held so far, which would leak once overwritten.
        Release();
        kind = other.kind;
        text = std::move(other.text);
        connection_ = other.connection_;
        other.connection_ = -1;
    }
    return *this;
}

zarsdlfw_x_answer::~zarsdlfw_x_answer() { Release(); }

void zarsdlfw_x_answer::Release() {
    if (connection_ >= 0) close(connection_);
    // Makes a second call harmless, so the destructor may follow an explicit release.
    connection_ = -1;
}

zarsdlfw_x_answer zarsdlfw_ask_x_display(const char* display, std::chrono::milliseconds patience) {
    zarsdlfw_x_answer answer;
    const std::string number = LocalNumber(display);
    if (number.empty()) return answer;
    const Clock::time_point deadline = Clock::now() + patience;
    const std::string server = "the X server on \"" + std::string(display) + "\"";
    const std::string path = "/tmp/.X11-unix/X" + number;

    // The abstract socket first, as Xlib does; the file when none is there.
    int abstract_error = 0;
    int file_error = 0;
    int fd = ConnectUnix(path, true, abstract_error);
    // The file socket is tried only when the abstract one has no listener; EAGAIN means a server
    // is there but busy, and is reported as such.
    if (fd < 0 && (abstract_error == ECONNREFUSED || abstract_error == ENOENT)) fd = ConnectUnix(path, false, file_error);
    if (fd < 0) {
        const int error = file_error != 0 ? file_error : abstract_error;
        if (error == EAGAIN) {
            answer.kind = zarsdlfw_x_answer::kNoAnswer;
            answer.text = server + " takes no new connection (its queue is full)";
        } else {
            answer.kind = zarsdlfw_x_answer::kNoServer;
            answer.text = "no X server listens on \"" + std::string(display) + "\" (@" + path + ": " +
                          Errno(abstract_error) + (file_error != 0 ? "; " + path + ": " + Errno(file_error) : "") +
                          ")";
        }
        return answer;
    }
    answer.connection_ = fd;

    std::string header;
    ReadEnd read = ReadEnd::kClosed;
    if (SendAll(fd, SetupRequest(CookieFor(number)), deadline)) read = ReceiveUpTo(fd, 8, header, deadline);
    if (read != ReadEnd::kAll) {
        answer.Release();
        answer.kind = zarsdlfw_x_answer::kNoAnswer;
        answer.text = server + (read == ReadEnd::kLate ? " took the connection but gave no answer within " +
                                                          std::to_string(patience.count()) + " ms"
                                                    : " took the connection but closed it without answering");
        return answer;
    }
    const auto status = static_cast<unsigned char>(header[0]);
    const std::string version =
        std::to_string(BigEndian16(header, 2)) + "." + std::to_string(BigEndian16(header, 4));
    // The reason's length: a byte of its own when refused, the whole
    // answer's (in 4-byte units) when asked to authenticate.
    std::string reason;
    if (status == 0) {
        // The result is ignored on purpose: a reason cut short by a hang-up or the deadline is
        // still worth logging.
        ReceiveUpTo(fd, static_cast<unsigned char>(header[1]), reason, deadline);
    } else if (status == 2) {
        // A length field of 10 means 40 bytes; anything above 240 is left unread.
        ReceiveUpTo(fd, std::min<size_t>(size_t{BigEndian16(header, 6)} * 4, kLongestReason), reason, deadline);
        reason = reason.substr(0, reason.find('\0'));
    }
    if (status == 1) {
        // Returns without releasing, and the rest of the server's set-up data stays unread in the
        // socket.
        answer.kind = zarsdlfw_x_answer::kAccepted;
        answer.text = server + " accepts connections (X protocol " + version + ")";
        return answer;
    }
    answer.Release();
    answer.kind = zarsdlfw_x_answer::kRefused;
    if (status == 0) {
        answer.text = server + " refused the connection: \"" + ReasonText(reason) + "\"";
    } else if (status == 2) {
        answer.text = server + " asks for more authentication: \"" + ReasonText(reason) + "\"";
    } else {
        // An unknown first byte is also filed under kRefused, so ServerThere still holds.
        answer.text = server + " gave an answer that is no X set-up (its first byte is " + std::to_string(status) + ")";
    }
    return answer;
}

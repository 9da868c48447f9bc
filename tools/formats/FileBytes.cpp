/*
 * Appends or patches little-endian values in a growing byte vector, and moves whole files between
 * such vectors and the disk. The two file functions report failure through their result, and fill
 * in the error text only when the caller passes a string for it.
 */
#include "FileBytes.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

void AppendU16(Bytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void AppendU32(Bytes& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void AppendText(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

void AppendFixedText(Bytes& out, std::string_view text, size_t size) {
    for (size_t i = 0; i < size; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

// Overwrites four bytes in place and never grows the vector, so at + 4 must not exceed its size.
void PutU32(Bytes& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

bool WriteFileBytes(const std::string& path, const Bytes& bytes, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(path);
    // The result is not checked here, because a missing folder makes the open below fail, and that
    // is reported.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            if (error) *error = path + ": cannot write: " + std::strerror(errno);
            fs::remove(temporary, ec);
            return false;
        }
    }
    // The stream's scope has ended, so the temporary file is closed before it takes the target's
    // name.
    fs::rename(temporary, target, ec);
    if (ec) {
        if (error) *error = path + ": cannot rename into place: " + ec.message();
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

bool ReadFileBytes(const std::string& path, Bytes& bytes, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

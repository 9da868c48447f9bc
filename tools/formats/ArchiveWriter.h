// Authors "QLKARC" archives: a 16-byte header, a directory of 88-byte
// records (80-byte zero-terminated name, offset, size) and the entry data.
#pragma once

#include <string>

#include "FileBytes.h"

class ArchiveWriter {
public:
    static constexpr size_t kMaxNameLength = 79;

    // The name is spelled exactly as the game opens it ("Data\Sounds\x.wav").
    // Returns false for a name that does not fit its record.
    bool Add(const std::string& name, Bytes data);

    Bytes Build() const;
    bool WriteTo(const std::string& path, std::string* error = nullptr) const;

private:
    struct Entry {
        std::string name;
        Bytes data;
    };
    std::vector<Entry> mEntries;
};

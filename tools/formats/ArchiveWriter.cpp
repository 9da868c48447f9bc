/*
 * Collects named entries in the order they are added and lays them out as one archive, with the
 * directory ahead of all the data.
 */
#include "ArchiveWriter.h"

bool ArchiveWriter::Add(const std::string& name, Bytes data) {
    if (name.size() > kMaxNameLength || name.find('\0') != std::string::npos) return false;
    mEntries.push_back({name, std::move(data)});
    return true;
}

Bytes ArchiveWriter::Build() const {
    Bytes out;
    AppendFixedText(out, "QLKARC", 12);
    AppendU32(out, static_cast<uint32_t>(mEntries.size()));
    // The first entry's data follows the directory: with two entries it starts at 16 + 2 * 88 =
    // 192, and each later offset adds the size before it.
    uint32_t offset = static_cast<uint32_t>(16 + 88 * mEntries.size());
    for (const Entry& entry : mEntries) {
        AppendFixedText(out, entry.name, 80);
        AppendU32(out, offset);
        AppendU32(out, static_cast<uint32_t>(entry.data.size()));
        offset += static_cast<uint32_t>(entry.data.size());
    }
    for (const Entry& entry : mEntries) out.insert(out.end(), entry.data.begin(), entry.data.end());
    return out;
}

bool ArchiveWriter::WriteTo(const std::string& path, std::string* error) const {
    return WriteFileBytes(path, Build(), error);
}

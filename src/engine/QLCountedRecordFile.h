// Files of counted records under a short header: a u16 version, a u16
// record count, then the records back to back, all read through one
// bounded reader (the configuration folder's weapon catalogue and
// psychology compendium).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class QLRecordReader;

class QLCountedRecordFile {
public:
    // What a file's reports say.
    struct Names {
        const char* source;         // the caller's source, for the reports
        const char* missing;        // a file that cannot be opened, the path follows
        const char* contents;       // what the version report names
        const char* record;         // the records' name, numbered from 0
    };

    // Opens `path`, checks its version against `version` (a difference is
    // reported, naming the file, and the reading goes on; the file's
    // version field keeps what was read) and hands `readRecord` each
    // counted record in turn, the reader named after it. `readRecord` keeps
    // whatever it read and answers whether the read succeeded; after the
    // first that did not, no more records are made, so a damaged count
    // makes nothing from nothing. False when the file cannot be opened or
    // its header cannot be read.
    static bool Load(const std::string& path, uint16_t version, const Names& names,
                     const std::function<bool(QLRecordReader& reader, uint16_t index)>& readRecord);
};

/*
 * Opens a file, reads its two header fields and passes the records to the caller's callback
 * through one shared reader, so each record begins where the last read stopped.
 */
#include "engine/QLCountedRecordFile.h"

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"

bool QLCountedRecordFile::Load(const std::string& path, uint16_t version, const Names& names,
                               const std::function<bool(QLRecordReader& reader, uint16_t index)>& readRecord) {
    QLFile file;
    if (file.Open(path, QLFile::kRead) != QLFile::kNoError) {
        QLError(false, names.source, __LINE__, "%s %s", names.missing, path.c_str());
        return false;
    }
    QLRecordReader reader(file, "header", path);
    uint16_t fileVersion = 0, count = 0;
    if (!reader.Read(fileVersion)) return false;
    file.mlVersion = fileVersion;
    if (fileVersion != version)
        reader.Warn("Version Check Failed on %s (file version %u, expected version %u).", names.contents,
                    static_cast<unsigned>(fileVersion), static_cast<unsigned>(version));
    if (!reader.Read(count)) return false;
    for (uint16_t i = 0; i < count; ++i) {
        reader.SetRecordName(std::string(names.record) + " " + std::to_string(i));
        // A failed record ends the loop, not the load: with a count of 5 and a failure at index 2,
        // indexes 3 and 4 are skipped and the result is still true.
        if (!readRecord(reader, i)) break;
    }
    file.Close();
    return true;
}

// Archives: the directory is read on open, then every entry is opened
// and read through to its end.
#include <cstdint>
#include <string>

#include "FuzzFolder.h"
#include "engine/QLFile.h"

// Feeds the input through QLFile's archive calls as a file on disk, ignoring what the reads
// return, so only a crash or sanitizer report fails a run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder::Enter();
    FuzzFolder::Write("fuzz.pak", data, size);
    if (QLFile::OpenArchive("fuzz.pak") == QLFile::kNoError) {
        const uint16_t count = QLFile::GetNumberOfArchiveEntries();
        for (uint16_t i = 0; i < count && i < 64; ++i) {
            std::string name;
            QLFileArchiveEntry entry;
            if (!QLFile::GetArchiveEntry(i, name, entry)) continue;
            QLFile file;
            if (file.VirtualOpen(name) != QLFile::kNoError) continue;
            char buffer[512];
            // At most 64 reads of 512 bytes, 32768 per entry, bound the time one input can take.
            for (int round = 0; round < 64 && file.Serialize(buffer, sizeof buffer) == QLFile::kNoError; ++round) {
            }
            file.Skip(-3, 1);
            std::string line;
            file.ReadLine(line);
        }
    }
    // Archives are opened through static calls, so one left open could carry over into the next
    // input.
    QLFile::CloseAllArchives();
    return 0;
}

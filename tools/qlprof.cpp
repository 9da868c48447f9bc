// Player profiles and saves: authors small profile archives, save files and
// key sets, and dumps archives and save headers.
//   qlprof archive OUT [--level N] [NAME...]
//                                        one profile per name, the first active;
//                                        each at episode N, with N reached
//   qlprof save OUT LEVELNAME [TITLE]    a save file of the current format
//   qlprof keyset OUT 0|1                a shipped key preset
//   qlprof dump FILE                     a profile archive, a save header or a key set
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ProfileWriter.h"

namespace {
int Usage() {
    std::fprintf(stderr,
                 "usage: qlprof archive OUT [--level N] [NAME...] | save OUT LEVELNAME [TITLE] | keyset OUT 0|1 | "
                 "dump FILE\n");
    return 2;
}

int Write(const std::string& path, const Bytes& bytes) {
    std::string error;
    if (!WriteFileBytes(path, bytes, &error)) {
        std::fprintf(stderr, "qlprof: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    const std::string path = argv[2];
    if (command == "archive") {
        ProfileArchive archive;
        int first = 3;
        uint32_t level = 0;
        if (argc >= 5 && std::strcmp(argv[3], "--level") == 0) {
            char* end = nullptr;
            const unsigned long value = std::strtoul(argv[4], &end, 10);
            if (end == argv[4] || *end != '\0' || value > 255) return Usage();
            level = static_cast<uint32_t>(value);
            first = 5;
        }
        for (int i = first; i < argc; ++i) {
            ProfileRecord profile;
            profile.number = archive.nextProfileNumber++;
            profile.currentLevel = level;
            profile.levelReached = level;
            profile.keys = KeySetRecord::Preset(0);
            profile.keysSecond = KeySetRecord::Preset(0);
            profile.name = ProfileRecord::Units(argv[i]);
            archive.profiles.push_back(profile);
        }
        archive.active = archive.profiles.empty() ? -1 : 0;
        return Write(path, archive.Build());
    }
    if (command == "save" && argc >= 4) {
        SaveHeader header;
        header.levelName = argv[3];
        header.title = ProfileRecord::Units(argc >= 5 ? argv[4] : "Quick Save");
        return Write(path, header.Build());
    }
    if (command == "keyset" && argc == 4) {
        Bytes bytes;
        KeySetRecord::Preset(std::strcmp(argv[3], "1") == 0 ? 1 : 0).Append(bytes);
        return Write(path, bytes);
    }
    if (command == "dump") {
        Bytes bytes;
        std::string error;
        if (!ReadFileBytes(path, bytes, &error)) {
            std::fprintf(stderr, "qlprof: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
        std::string text;
        const bool save = bytes.size() >= 4 && std::memcmp(bytes.data(), "GSRK", 4) == 0;
        const bool archive = bytes.size() >= 4 && std::memcmp(bytes.data(), "FORP", 4) == 0;
        const bool ok = save ? DumpSaveHeader(bytes, text)
                             : archive ? DumpProfileArchive(bytes, text) : DumpKeySet(bytes, text);
        std::fputs(text.c_str(), stdout);
        if (!ok) std::fprintf(stderr, "qlprof: %s: damaged, or no profile archive, savegame or key set\n", path.c_str());
        return ok ? 0 : 1;
    }
    return Usage();
}

// Saved games: prints a save file's header and writes damaged copies of one.
//   qlksave dump FILE                 version, level, time stamp, title, thumbnail size
//   qlksave damaged FILE OUT_PREFIX   OUT_PREFIX-cut0, -cut64, ..., -magic, -marker, -title
#include <cstdio>
#include <string>

#include "FileBytes.h"
#include "ProfileWriter.h"
#include "SavedGameDamage.h"

namespace {
int Usage() {
    std::fprintf(stderr, "usage: qlksave dump FILE | damaged FILE OUT_PREFIX\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    const std::string path = argv[2];
    Bytes bytes;
    std::string error;
    if ((command == "dump" && argc == 3) || (command == "damaged" && argc == 4)) {
        if (!ReadFileBytes(path, bytes, &error)) {
            std::fprintf(stderr, "qlksave: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
    } else {
        return Usage();
    }
    if (command == "dump") {
        std::string text;
        const bool ok = DumpSaveHeader(bytes, text);
        std::fputs(text.c_str(), stdout);
        if (!ok) std::fprintf(stderr, "qlksave: %s: not a saved game, or its header is damaged\n", path.c_str());
        return ok ? 0 : 1;
    }
    const auto variants = DamagedSavedGames(bytes);
    if (variants.empty()) {
        std::fprintf(stderr, "qlksave: %s: not a saved game, or its header is damaged\n", path.c_str());
        return 1;
    }
    for (const auto& [name, variant] : variants) {
        const std::string out = std::string(argv[3]) + "-" + name;
        if (!WriteFileBytes(out, variant, &error)) {
            std::fprintf(stderr, "qlksave: %s: %s\n", out.c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}

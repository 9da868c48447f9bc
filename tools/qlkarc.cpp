// qlkarc: writes and lists "QLKARC" archives.
//   qlkarc create OUT.pak [NAME=FILE ...]   NAME as the game opens it; @LIST takes
//                                            NAME=FILE lines from the file LIST
//   qlkarc list ARCHIVE                      reads it as the game does
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ArchiveWriter.h"
#include "engine/QLFile.h"
#include "platform/zarsdlfw.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: qlkarc create OUT.pak [NAME=FILE ...]\n       qlkarc list ARCHIVE\n");
    return 2;
}

// NAME=FILE pairs from the command line, a list file standing for its lines.
bool Entries(int argc, char** argv, std::vector<std::string>& entries) {
    for (int i = 3; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.empty() || arg[0] != '@') {
            entries.push_back(arg);
            continue;
        }
        Bytes list;
        std::string error;
        if (!ReadFileBytes(arg.substr(1), list, &error)) {
            std::fprintf(stderr, "qlkarc: %s\n", error.c_str());
            return false;
        }
        std::istringstream lines(std::string(list.begin(), list.end()));
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) entries.push_back(line);
    }
    return true;
}

int Create(int argc, char** argv) {
    ArchiveWriter writer;
    std::vector<std::string> entries;
    if (!Entries(argc, argv, entries)) return 1;
    for (const std::string& arg : entries) {
        size_t eq = arg.find('=');
        if (eq == std::string::npos) return Usage();
        std::string name = arg.substr(0, eq), path = arg.substr(eq + 1), error;
        Bytes data;
        if (!ReadFileBytes(path, data, &error)) {
            std::fprintf(stderr, "qlkarc: %s\n", error.c_str());
            return 1;
        }
        if (!writer.Add(name, std::move(data))) {
            std::fprintf(stderr, "qlkarc: entry name \"%s\" is longer than %zu characters\n", name.c_str(),
                         ArchiveWriter::kMaxNameLength);
            return 1;
        }
    }
    std::string error;
    if (!writer.WriteTo(argv[2], &error)) {
        std::fprintf(stderr, "qlkarc: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int List(const char* archive) {
    // A file named on the command line is no game data path: let the file
    // layer take it as it is.
    std::filesystem::path path = std::filesystem::absolute(archive);
    zarsdlfw_pref_path = path.parent_path().string() + "/";
    QLFile probe;
    int result = QLFile::OpenArchive(path.string());
    if (result != 0) {
        probe.mlLastError = result;
        std::fprintf(stderr, "qlkarc: %s: %s\n", archive, probe.TranslateLastError().c_str());
        return 1;
    }
    const QLArchiveEntry& opened = QLFile::mapArchive.at(path.string());
    std::printf("%u entries\n", opened.mulCount);
    for (const QLArchiveDirectoryRecord& record : opened.mvectorDirectory)
        std::printf("%10u %10u  %s\n", record.mulOffset, record.mulSize, record.mszName);
    QLFile::CloseAllArchives();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "create") return Create(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "list") return List(argv[2]);
    return Usage();
}

// The weapon catalogue and the psychology compendium: authors them from a
// readable description, dumps them back in that form, and writes damaged
// copies for tests.
//   qlkcatalog make DESCRIPTION OUT        a catalogue or compendium
//   qlkcatalog dump FILE...                each record a line
//   qlkcatalog damaged FILE OUT_PREFIX     OUT_PREFIX-<damage>.dat, one per damage
// The dump and the damage tell the two files apart by name ("weapons" or
// "characters" in it), else by which record size fits the file.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

#include "CatalogWriter.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: qlkcatalog make DESCRIPTION OUT | dump FILE... | damaged FILE OUT_PREFIX\n");
    return 2;
}

bool Read(const std::string& path, Bytes& bytes) {
    std::string error;
    if (ReadFileBytes(path, bytes, &error)) return true;
    std::fprintf(stderr, "qlkcatalog: %s: %s\n", path.c_str(), error.c_str());
    return false;
}

bool Write(const std::string& path, const Bytes& bytes) {
    std::string error;
    if (WriteFileBytes(path, bytes, &error)) return true;
    std::fprintf(stderr, "qlkcatalog: %s: %s\n", path.c_str(), error.c_str());
    return false;
}

// The kind of a file: by its name, else by the record size that fits.
bool KindOf(const std::string& path, const Bytes& bytes, CatalogFile::Kind& kind) {
    std::string name = std::filesystem::path(path).filename().string();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name.find("weapons") != std::string::npos) {
        kind = CatalogFile::kWeapons;
        return true;
    }
    if (name.find("characters") != std::string::npos) {
        kind = CatalogFile::kCharacters;
        return true;
    }
    if (bytes.size() > 4) {
        const bool weapons = (bytes.size() - 4) % FirearmRecord::kSize == 0;
        const bool characters = (bytes.size() - 4) % CharacterRecord::kSize == 0;
        if (weapons != characters) {
            kind = weapons ? CatalogFile::kWeapons : CatalogFile::kCharacters;
            return true;
        }
    }
    std::fprintf(stderr, "qlkcatalog: %s: cannot tell a weapon catalogue from a compendium; name it Weapons or Characters\n",
                 path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    if (command == "make" && argc == 4) {
        Bytes text;
        if (!Read(argv[2], text)) return 1;
        CatalogFile file;
        std::string error;
        if (!CatalogFile::Parse(std::string(text.begin(), text.end()), file, &error)) {
            std::fprintf(stderr, "qlkcatalog: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        return Write(argv[3], file.Build()) ? 0 : 1;
    }
    if (command == "dump") {
        int result = 0;
        for (int i = 2; i < argc; ++i) {
            Bytes bytes;
            CatalogFile::Kind kind;
            if (!Read(argv[i], bytes) || !KindOf(argv[i], bytes, kind)) {
                result = 1;
                continue;
            }
            std::string text;
            const bool ok = DumpCatalog(bytes, kind, text);
            std::printf("# %s\n%s", argv[i], text.c_str());
            if (!ok) {
                std::fprintf(stderr, "qlkcatalog: %s: damaged\n", argv[i]);
                result = 1;
            }
        }
        return result;
    }
    if (command == "damaged" && argc == 4) {
        Bytes bytes;
        CatalogFile::Kind kind;
        if (!Read(argv[2], bytes) || !KindOf(argv[2], bytes, kind)) return 1;
        const size_t size = kind == CatalogFile::kWeapons ? FirearmRecord::kSize : CharacterRecord::kSize;
        for (const auto& [name, damaged] : DamagedCatalogs(bytes, size))
            if (!Write(std::string(argv[3]) + "-" + name + ".dat", damaged)) return 1;
        return 0;
    }
    return Usage();
}

// Saved-game sections, each read alone from a stream at a save version, as
// the saved-game file reads them in turn: the first two input bytes pick the
// section and the version (SavedSections.h), the section's Serialize reads
// the rest. A section that reads must write back the bytes it consumed, or,
// where it ignores some of them, bytes it reads again and writes the same.
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "FuzzFolder.h"
#include "SavedSections.h"
#include "engine/QLFile.h"

namespace {

// The section as its Serialize writes it now.
std::vector<uint8_t> Write(const SavedSections::Section& section, int32_t version) {
    QLFile out("written.sav", QLFile::kWriteNew);
    out.mlVersion = version;
    if (!section.serialize(out) || out.Close() != QLFile::kNoError) std::abort();
    std::vector<uint8_t> written;
    std::FILE* back = std::fopen("written.sav", "rb");
    if (back == nullptr) std::abort();
    for (int c; (c = std::fgetc(back)) != EOF;) written.push_back(static_cast<uint8_t>(c));
    std::fclose(back);
    return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t head = SavedSections::kSelectorBytes;
    if (size < head) return 0;
    FuzzFolder::Enter();
    const std::vector<SavedSections::Section>& sections = SavedSections::Sections();
    const SavedSections::Section& section = sections[data[0] % sections.size()];
    const int32_t version = SavedSections::kVersions[data[1] & 7];
    FuzzFolder::Write("section.sav", data + head, size - head);

    QLFile in("section.sav", QLFile::kRead);
    in.mlVersion = version;
    if (!section.serialize(in)) return 0;
    const uint32_t consumed = in.mulPosition;
    if (consumed > size - head) std::abort();
    in.Close();

    std::vector<uint8_t> written = Write(section, version);
    if (section.exact) {
        if (written.size() != consumed || !std::equal(written.begin(), written.end(), data + head)) std::abort();
        return 0;
    }
    FuzzFolder::Write("section.sav", written.data(), written.size());
    QLFile again("section.sav", QLFile::kRead);
    again.mlVersion = version;
    if (!section.serialize(again) || again.mulPosition != written.size()) std::abort();
    again.Close();
    if (Write(section, version) != written) std::abort();
    return 0;
}

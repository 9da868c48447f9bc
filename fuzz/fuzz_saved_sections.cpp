// Saved-game sections, each read alone from a stream at a save version, as
// the saved-game file reads them in turn: the first input byte picks the
// section and the version (SavedSections.h), the section's Serialize reads
// the rest. A section that reads must write back the bytes it consumed.
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "FuzzFolder.h"
#include "SavedSections.h"
#include "engine/QLFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FuzzFolder::Enter();
    const std::vector<SavedSections::Section>& sections = SavedSections::Sections();
    const SavedSections::Section& section = sections[(data[0] & 0x1F) % sections.size()];
    const int32_t version = SavedSections::kVersions[data[0] >> SavedSections::kSectionBits];
    FuzzFolder::Write("section.sav", data + 1, size - 1);

    QLFile in("section.sav", QLFile::kRead);
    in.mlVersion = version;
    if (!section.serialize(in)) return 0;
    const uint32_t consumed = in.mulPosition;
    if (consumed > size - 1) std::abort();
    in.Close();

    QLFile out("written.sav", QLFile::kWriteNew);
    out.mlVersion = version;
    if (!section.serialize(out) || out.Close() != QLFile::kNoError) std::abort();
    std::vector<uint8_t> written(static_cast<size_t>(consumed) + 1);
    std::FILE* back = std::fopen("written.sav", "rb");
    if (back == nullptr) std::abort();
    const size_t length = std::fread(written.data(), 1, written.size(), back);
    std::fclose(back);
    if (length != consumed || !std::equal(written.begin(), written.begin() + consumed, data + 1)) std::abort();
    return 0;
}

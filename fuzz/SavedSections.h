// The saved-game sections that fuzz_saved_sections reads, shared with
// fuzz_seeds, which writes each section's seeds with its own Serialize.
// The objects behind the sections are built once per process under a
// minimal level engine. Later sections are appended to the table, so the
// first input byte keeps naming the same section.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class QLFile;

namespace SavedSections {

struct Section {
    const char* name;
    // Reads or writes the section by the stream's mode and version.
    std::function<bool(QLFile&)> serialize;
    // What it reads it writes back byte for byte. A section that ignores
    // some of what it reads (the sound's flags, a cache entry it does not
    // know) or names elements (a number naming no element that fits the
    // reference reads as none) writes back instead what it then reads again
    // the same.
    bool exact = true;
};

// The first input byte: the section in its low five bits, the save version
// (an index into kVersions) in its top three.
constexpr int kSectionBits = 5;
constexpr int32_t kVersions[8] = {295, 281, 277, 266, 258, 270, 255, 282};

inline uint8_t FirstByte(size_t section, size_t version) {
    return static_cast<uint8_t>(section | version << kSectionBits);
}

// Built on the first call.
const std::vector<Section>& Sections();

}  // namespace SavedSections

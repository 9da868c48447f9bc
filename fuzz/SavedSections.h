// The saved-game sections that fuzz_saved_sections reads, shared with
// fuzz_seeds, which writes each section's seeds with its own Serialize.
// The objects behind the sections are built once per process under a
// minimal level engine. Later sections are appended to the table, so the
// first input byte keeps naming the same section.
#pragma once

#include <array>
#include <cstddef>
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

// The first two input bytes: the section's number in the table, then the
// save version (an index into kVersions, in its low three bits).
constexpr int32_t kVersions[8] = {295, 281, 277, 266, 258, 270, 255, 282};
constexpr size_t kSelectorBytes = 2;

inline std::array<uint8_t, kSelectorBytes> Selector(size_t section, size_t version) {
    return {static_cast<uint8_t>(section), static_cast<uint8_t>(version)};
}

// Built on the first call.
const std::vector<Section>& Sections();

}  // namespace SavedSections

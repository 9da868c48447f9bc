// Authors the body of a level's dialogue hunk ("DLGS"): the dialogues with
// their lines, then the hint, menu-text and debriefing id lists.
#pragma once

#include <cstdint>
#include <vector>

#include "FileBytes.h"

namespace DialogueWriter {

constexpr uint32_t kNoSample = 0xFFFFFFFF;  // a line shown on a timer

struct Line {
    uint32_t speaker = 0;  // the reader keeps the low half
    uint32_t text = 0;
    uint32_t sample = kNoSample;
};

struct Hunk {
    uint32_t version = 4;
    uint32_t textTable = 0;
    uint32_t sampleTable = 0;
    std::vector<std::vector<Line>> dialogues;
    uint32_t hintTable = 0;
    std::vector<uint32_t> hints;
    uint32_t menuTextTable = 0;
    std::vector<uint32_t> menuTexts;
    uint32_t debriefingTable = 0;
    std::vector<uint32_t> debriefingFirst;   // C entries
    std::vector<uint32_t> debriefingSecond;  // D entries
};

// 44 bytes for a hunk without dialogues or ids.
Bytes Body(const Hunk& hunk);

}  // namespace DialogueWriter

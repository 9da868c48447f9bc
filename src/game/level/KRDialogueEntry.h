// One dialogue of a level: a speaker, a text id and a sample id per line.
#pragma once

#include <cstdint>

#include "engine/QLArray.h"

struct KRDialogueEntry {
    static constexpr uint32_t kNoSample = 0xFFFFFFFF;  // a line shown on a timer

    uint32_t GetNumberOfLines() const { return static_cast<uint32_t>(marrayTexts.Count()); }

    QLArray<uint16_t> marraySpeakers;  // portrait collections of the upper panel
    QLArray<uint32_t> marrayTexts;     // ids in the dialogue's text table
    QLArray<uint32_t> marraySamples;   // ids in the sample table, or kNoSample
};

// The level-file records that fuzz_level_records reads, shared with
// fuzz_seeds: the first input byte picks the reader, which reads the rest.
#pragma once

#include <cstdint>

namespace LevelRecords {

enum Reader : uint8_t { kPolygon, kSurround, kScriptZone, kSightObstacle, kMask, kReaderCount };

// Sight obstacles in the fuzzing grid's load-time list, for the masks.
constexpr int kObstacles = 3;

}  // namespace LevelRecords

// What the tactical records share: the position of a level record and the
// marker that ends each saved status.
#pragma once

#include <cstdint>

class QLFile;
class QLRecordReader;
struct KRposition;

namespace KRtacticalRecord {

constexpr uint16_t kMarker = 0x7777;

// x i16, y i16, sector serial u16 (0xFFFF none; a number the grid's table
// does not hold reads as none), level u16: 8 bytes.
bool ReadPosition(QLRecordReader& reader, KRposition& position);
// A stored direction: bit 3 inverted, the opposite of 16 directions.
inline uint16_t Opposite(uint16_t direction) { return static_cast<uint16_t>(direction ^ 8); }
// Transfers the marker; a failed transfer and a wrong marker are reported
// and answer false.
bool SerializeMarker(QLFile& file, const char* source, int line);

}  // namespace KRtacticalRecord

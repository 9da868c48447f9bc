// The save forms the AI's records share: the marker, a sector reference
// and a position of the stimulus layout. Each moves its fields by the
// stream's mode through the transfer; false after a report.
#pragma once

#include <cstdint>

class KRSector;
class QLFieldTransfer;
struct KRposition;

namespace KRAISaveForms {
constexpr uint16_t kMarker = 0x7777;

// A wrong marker on reading is reported ("Read error: File has shifted.")
// and refuses the record: what follows would be read shifted.
bool Marker(QLFieldTransfer& t);
// The grid's sector reference; 0xFFFF without a grid.
bool Sector(QLFieldTransfer& t, KRSector*& sector);
// x, y, the sector reference, the level.
bool Position(QLFieldTransfer& t, KRposition& position);
}  // namespace KRAISaveForms

// A place where NPCs gather: from the level's tactical hunk, or made by the
// AI at a door (value 100).
#pragma once

#include <cstdint>

#include "game/spatial/KRposition.h"

class KRDoor;
class QLRecordReader;

class KRRallyPoint {
public:
    static constexpr int kRecordSize = 10;

    KRRallyPoint() = default;
    KRRallyPoint(const KRposition& position, uint16_t value) : mPosition(position), muwValue(value) {}
    virtual ~KRRallyPoint() = default;

    // x, y, sector, level, value: 10, or -1 after the reader reported.
    int LoadFromFile(QLRecordReader& reader);

    KRposition mPosition;
    uint16_t muwValue = 0;
    KRDoor* mpDoor = nullptr;
};

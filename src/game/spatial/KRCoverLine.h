// A line along which NPCs take cover; the AI puts hide points on it.
#pragma once

#include <cstdint>

#include "game/spatial/KRLine.h"

class KRCoverLine : public KRLine {
public:
    static constexpr int kRecordSize = 16;

    KRCoverLine() { mulType = kLineCover; }

    // x1, y1, two unused values, x2, y2, sector, level: 16, or -1 after
    // the reader reported.
    int LoadFromFile(QLRecordReader& reader);
    void Initialize() {}

    uint16_t muwLevel = 0;
    KRSector* mpSector = nullptr;
};

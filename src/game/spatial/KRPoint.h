// A level point: a position with a type mask.
#pragma once

#include <cstdint>

#include "geometry/QLGeoPoint2D.h"

class QLFile;
class QLRecordReader;

// The type mask of a point.
enum KRpointType : uint32_t {
    kPointRepulsive = 0x2,
    kPointEverywhere = 0x4,  // repels in every direction: no action field
    kPointScript = 0x40,
};

class KRPoint : public QLGeoPoint2D {
public:
    // Bytes of the point record.
    static constexpr int kRecordSize = 4;

    KRPoint() = default;
    explicit KRPoint(KRpointType type) : mulType(type) {}
    KRPoint(QLGeoPoint2D position, KRpointType type) : QLGeoPoint2D(position), mulType(type) {}
    KRPoint(float x, float y, KRpointType type) : QLGeoPoint2D(x, y), mulType(type) {}
    KRPoint(const KRPoint&) = delete;
    KRPoint& operator=(const KRPoint&) = delete;
    virtual ~KRPoint() = default;

    // x and y as signed 16-bit values: its size, or -1 after the reader
    // reported the problem.
    int LoadFromFile(QLRecordReader& parent);
    int LoadFromFile(QLFile& file);
    // Points are not part of a saved game.
    int SaveToFile(QLFile& file) { return 0; }

    uint32_t mulType = 0;  // KRpointType bits
    uint8_t mbActive = 1;
};

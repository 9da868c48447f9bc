// A place the NPCs search, with the directions to look in and an interest
// that falls when searched and comes back with time. The interest is kept
// as the engine tick from which the point is fully interesting again; 100
// ticks are one point of interest.
#pragma once

#include <cstdint>

#include "engine/QLArray.h"
#include "game/spatial/KRposition.h"

class QLFile;
struct KRSeekPointDirection;

class KRSeekPoint {
public:
    KRSeekPoint() = default;
    explicit KRSeekPoint(KRSeekPointDirection* record);
    // Around a searched position: one of four sets of look directions.
    explicit KRSeekPoint(const KRposition& position);
    virtual ~KRSeekPoint() = default;

    // Within 10 units (max norm): takes the record's direction and answers
    // true.
    bool AddIfNear(KRSeekPointDirection* record);
    // 0 to 100, also stored in mubInterest.
    uint8_t CalculateInterest();
    void SetInterest(signed char value);
    void AddInterest(unsigned char value);
    void SubtractInterest(unsigned char value);
    // Interest time, interest, state and the marker.
    bool SerializeStatus(QLFile& file);
    // The whole point, for the points the villains make themselves.
    bool SerializeAllData(QLFile& file);

    KRposition mPosition;
    uint32_t mulInterestTime = 0;
    QLArray<uint16_t> marrayDirections;
    uint8_t mubInterest = 0;
    uint8_t mubState = 0;
    uint16_t muwIndex = 0;  // in the AI's list; not saved

private:
    void AddDirection(uint16_t direction);
};

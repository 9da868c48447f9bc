// One row of a sprite: one animation seen from one direction, a sequence
// of frames each with its own duration, step, drawing offset and sound.
// The five per-frame arrays always have the row's frame count.
#pragma once

#include <cstdint>

#include "engine/QLArray.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoVector2D.h"

class KRspriteScript {
public:
    KRspriteScript() = default;
    KRspriteScript(const KRspriteScript&) = default;
    KRspriteScript& operator=(const KRspriteScript&) = default;

    uint16_t GetFrameCount() const { return static_cast<uint16_t>(marrayFrameIDs.Count()); }
    // Sizes the five arrays.
    void Resize(uint16_t frames);
    // Step sum over duration sum, a duration of 0 counting as 1; 0 for a
    // row without frames.
    void ComputeAverageSpeed();

    uint16_t muwActionFrame = 0;
    float mfAverageSpeed = 0.0f;
    QLGeoPoint2D mpointSpecial;
    QLArray<uint32_t> marrayFrameIDs;
    QLArray<uint16_t> marrayDurations;  // the frame shows d + 1 ticks
    QLArray<uint16_t> marraySteps;
    QLArray<QLGeoVector2D> marrayOffsets;
    QLArray<uint16_t> marraySoundIDs;  // 0: no sound
};

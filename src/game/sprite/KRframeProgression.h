// How a row advances each tick (see KRSprite::IncrementFrame).
#pragma once

#include <cstdint>

enum KRframeProgression : uint32_t {
    KRframeProgressionLoop = 0,         // loops, reports each end
    KRframeProgressionLoopSilent = 1,   // loops, reports nothing
    KRframeProgressionOnePerCall = 2,   // a frame a call, durations ignored
    KRframeProgressionTwoPerStep = 3,   // two frames a step
    KRframeProgressionRandomStart = 4,  // holds its first frame while a draw says so
    KRframeProgressionRandomStart2 = 5,
    KRframeProgressionLoop2 = 6,        // as 0, started on the action frame
    KRframeProgressionTurning = 7,      // turns on its action frame
    KRframeProgressionHoldLast = 8,
    KRframeProgressionHoldBeforeLast = 9,
    KRframeProgressionStill = 10,
    KRframeProgressionFirst = 11,
    KRframeProgressionLast = 12,
    KRframeProgressionBackwards = 13,
};

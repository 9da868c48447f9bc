// A dotted line from a looking actor's eye to a point it sees, which the
// developers' overlay shows for a few frames.
#pragma once

#include <cstdint>

class KRElementActor;

struct KRdetectionLine {
    static constexpr uint8_t kFrames = 10;

    KRElementActor* mpLooking = nullptr;  // not owned
    float mfLookingHeight = 0.0f;         // above its feet
    KRElementActor* mpSeen = nullptr;     // not owned
    float mfSeenHeight = 0.0f;
    uint8_t mubFramesLeft = kFrames;
};

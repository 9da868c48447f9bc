// The animated picture of an element, on its position. So far the keys of
// the drawing order, the box its frame covers and an empty save section;
// rows, frames and playback come with the sprite files.
#pragma once

#include <cstdint>

#include "game/sprite/KRPositionInterface.h"
#include "geometry/QLGeoBoundingBox2D.h"

class QLFile;

class KRSprite : public KRPositionInterface {
public:
    KRSprite();
    virtual ~KRSprite() = default;
    KRSprite(const KRSprite&) = delete;
    KRSprite& operator=(const KRSprite&) = delete;

    // The current row's average speed in map units per tick; 0 without rows.
    float GetCurrentAverageSpeed() const { return 0.0f; }

    // The sprite's saved section: nothing to transfer yet.
    bool Serialize(QLFile& file);

    QLGeoBoundingBox2D mboxScreen;  // the frame's box on the map
    float mfDisplayOrder = 0.0f;    // depth: the second key of the drawing order
    int32_t mlDisplayOrderBias = 0; // display order: the first key
};

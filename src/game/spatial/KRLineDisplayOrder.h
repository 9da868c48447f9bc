// A line of a rail vehicle that orders the sprites beside the train for
// drawing: on one side they draw over the train, on the other under it.
// The class keeps the number of display zones, which the level sets and
// from which a sprite's lowest display-order bias follows.
#pragma once

#include <cstdint>

#include "game/spatial/KRLine.h"
#include "geometry/QLGeoPoint2D.h"

class KRMobileInterface;

class KRLineDisplayOrder : public KRLine {
public:
    // kLineDisplayOrder with the normal side bit.
    static constexpr uint32_t kType = 0x1008;

    static uint32_t mulNumberOfZones;

    KRLineDisplayOrder() { mulType = kType; }

    // The bias of a point beside the line; `lineOnly` asks for the line's
    // side test alone. Otherwise, on the line's own side, the point's side
    // of the vehicle along its track decides; without a vehicle the base.
    int32_t GetDisplayOrderBias(const QLGeoPoint2D& point, bool lineOnly) const;

    int32_t mlBase = 0;
    uint8_t mbFirstLine = 0;
    KRMobileInterface* mpVehicle = nullptr;  // the rail vehicle the line belongs to
};

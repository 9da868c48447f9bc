// A hiding place under fire: where an NPC crouches to hide and where it
// stands to fire.
#pragma once

#include <cstdint>

#include "game/spatial/KRposition.h"
#include "geometry/QLGeoVector3D.h"

class KRFastFindGrid;
class QLFile;
class QLGeoPoint3D;

class KRCombatPoint {
public:
    // The answers of IsGoodHidingPlace.
    static constexpr int kGood = 0;
    static constexpr int kExposed = 1;
    static constexpr int kNoLineOfFire = 2;

    virtual ~KRCombatPoint() = default;
    virtual bool IsHotCorner() const = 0;
    virtual KRposition GetPosition() const = 0;
    virtual bool SerializeStatus(QLFile& file) = 0;
    // 1 when the threat sees the hiding place, 2 when it cannot be fired
    // at from the fire point, else 0.
    virtual int IsGoodHidingPlace(const QLGeoPoint3D& threat, KRFastFindGrid* grid);

    uint8_t mbOccupied = 0;
    QLGeoVector3D mFirePoint;
    QLGeoVector3D mHidePoint;

protected:
    // The occupied flag and the marker.
    bool SerializeOccupied(QLFile& file);
};

// One side of a wall corner: an NPC hides at the end of the wall and leans
// out past the corner to fire. It faces along the wall toward the corner.
#pragma once

#include <cstdint>

#include "game/spatial/KRCombatPoint.h"

class KRHotCorner : public KRCombatPoint {
public:
    bool IsHotCorner() const override { return true; }
    KRposition GetPosition() const override { return mEndPosition; }
    bool SerializeStatus(QLFile& file) override { return SerializeOccupied(file); }
    // A threat not between 2 and 6 directions off the wall's is refused
    // (2); otherwise the base's sight tests.
    int IsGoodHidingPlace(const QLGeoPoint3D& threat, KRFastFindGrid* grid) override;

    void SetPositions(KRposition end, KRposition corner);
    uint16_t GetHideDirection(KRposition threat) const;
    uint16_t GetFireDirection(KRposition threat) const;

    KRposition mEndPosition;
    KRposition mCornerPosition;
    uint16_t muwDirection = 0;
};

// A hiding place along a cover line.
#pragma once

#include "game/spatial/KRCombatPoint.h"

class KRHidePoint : public KRCombatPoint {
public:
    bool IsHotCorner() const override { return false; }
    KRposition GetPosition() const override { return mPosition; }
    bool SerializeStatus(QLFile& file) override { return SerializeOccupied(file); }

    KRposition mPosition;
};

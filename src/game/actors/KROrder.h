// One atomic step an actor executes tick by tick. So far its identifier,
// which the sprite reads to tell a new order from the one going on, and
// what the sprite's moves read of it.
#pragma once

#include <cstdint>

#include "game/sprite/KROrderInterface.h"
#include "geometry/QLGeoPoint2D.h"

class KRElement;
class KRSequenceElement;

class KROrder : public KROrderInterface {
public:
    // A new identifier from the class counter.
    KROrder() : mulID(mulNextID++) {}

    uint32_t GetOrderID() const override { return mulID; }
    uint32_t GetKind() const override { return meKind; }
    float GetParameter() const override { return mfParameter; }
    QLGeoPoint2D GetTargetPoint() const override { return mPoint; }
    bool IsBackwards() const override { return mbOption2 != 0; }
    // The third flag byte: a fresh order turns toward its goal.
    bool TurnsTowardGoal() const override { return mbFirstTick != 0; }
    KRElement* GetTargetElement() const override { return mpTarget; }
    KRElement* GetSubject() const override;

    // Never reset while the program runs; saved with games.
    static uint32_t mulNextID;
    float mfParameter = 0.0f;  // a move's goal tolerance
    QLGeoPoint2D mPoint;
    uint32_t meKind = 186;  // no order
    uint8_t mbOption2 = 0;  // a move walks backwards
    uint8_t mbFirstTick = 1;
    KRElement* mpTarget = nullptr;
    uint32_t mulID;
    KRSequenceElement* mpOwner = nullptr;
};

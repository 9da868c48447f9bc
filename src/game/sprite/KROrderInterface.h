// What a sprite reads of the order an actor executes, which lies above it
// (actors/KROrder) and implements this.
#pragma once

#include <cstdint>

#include "geometry/QLGeoPoint2D.h"

class KRElement;

class KROrderInterface {
public:
    // The kind of the parking order a horse appends after its move.
    static constexpr uint32_t kParkingKind = 215;

    virtual ~KROrderInterface() = default;
    // The order's identifier: a new one restarts the animation's timing.
    virtual uint32_t GetOrderID() const = 0;
    // What a move reads: its kind, the goal tolerance, the point it goes
    // to, whether the body walks backwards, whether it turns toward the
    // goal at once, and the element it follows (none for a point).
    virtual uint32_t GetKind() const = 0;
    virtual float GetParameter() const = 0;
    virtual QLGeoPoint2D GetTargetPoint() const = 0;
    virtual bool IsBackwards() const = 0;
    virtual bool TurnsTowardGoal() const = 0;
    virtual KRElement* GetTargetElement() const = 0;
    // The subject of the command the order belongs to; none without one.
    virtual KRElement* GetSubject() const = 0;
};

// What a sprite reads of the order an actor executes, which lies above it
// (actors/KROrder) and implements this.
#pragma once

#include <cstdint>

class KROrderInterface {
public:
    virtual ~KROrderInterface() = default;
    // The order's identifier: a new one restarts the animation's timing.
    virtual uint32_t GetOrderID() const = 0;
};

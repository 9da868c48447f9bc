// One atomic step an actor executes tick by tick. So far its identifier,
// which the sprite reads to tell a new order from the one going on.
#pragma once

#include <cstdint>

#include "game/sprite/KROrderInterface.h"

class KROrder : public KROrderInterface {
public:
    // A new identifier from the class counter.
    KROrder() : mulID(mulNextID++) {}

    uint32_t GetOrderID() const override { return mulID; }

    // Never reset while the program runs; saved with games.
    static uint32_t mulNextID;
    uint32_t mulID;
};

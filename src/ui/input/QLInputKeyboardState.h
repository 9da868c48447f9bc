// One byte per key code: 1 while the key is down. Entry 0 is never set.
#pragma once

#include <cstdint>

struct QLInputKeyboardState {
    // A byte index cannot leave the table.
    uint8_t& operator[](uint8_t code) { return mubKeys[code]; }
    const uint8_t& operator[](uint8_t code) const { return mubKeys[code]; }
    uint8_t* Data() { return mubKeys; }
    const uint8_t* Data() const { return mubKeys; }

    uint8_t mubKeys[256] = {};
};

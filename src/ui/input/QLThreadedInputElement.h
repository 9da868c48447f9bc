// One raw record of the input queue.
#pragma once

#include <cstdint>

struct QLThreadedInputElement {
    // SDL event type: key down 768, key up 769, motion 1024, button down
    // 1025, button up 1026, wheel 1027.
    uint32_t mulType = 0;
    // Keys: the key code; motion: xrel; buttons: the SDL button number
    // (1 left, 2 middle, 3 right); wheel: x.
    int32_t mlValue1 = 0;
    // Keys: the key symbol (kept, read by nothing); motion: yrel;
    // buttons: 0; wheel: y.
    int32_t mlValue2 = 0;
};

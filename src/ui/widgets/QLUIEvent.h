// One report of a widget or window. Records are never allocated: each
// widget and window embeds its own and returns its address, so a chain is
// valid until the next input pass.
#pragma once

#include <cstdint>

struct QLUIEvent {
    uint32_t mulMessage = 0;  // a QLUIMsg; kept between passes
    void* mpSource = nullptr;
    uint32_t mulValue = 0;
    QLUIEvent* mpNext = nullptr;
};

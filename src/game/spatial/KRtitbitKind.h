// The kinds of marker icons (saved as u32).
#pragma once

#include <cstdint>

enum KRtitbitKind : uint32_t {
    KRtitbitImpact = 0,       // a bullet hit: row 0
    KRtitbitStars = 1,        // over a stunned human or at a point: rows 1 to 5
    KRtitbitQuickAction = 2,  // an order's icon: row 6
    KRtitbitNumber = 3,       // a rising number in the tooltip font
    KRtitbitMobilePuff = 4,   // behind a cart or train: row 7
    KRtitbitHorsePuff = 5,    // behind a horse: row 8
    KRtitbitMovePuff = 6,     // behind a moving sprite: row 9
    KRtitbitLock = 7,         // on the actor the view follows: row 10
};

// One widget's answer to a refresh probe; each widget embeds its own.
#pragma once

#include <cstdint>

#include "geometry/QLGeoBoundingBox2D.h"

class QLWidget;

struct QLUIRefreshRecord {
    static constexpr uint32_t KindNothing = 0;
    static constexpr uint32_t KindRedraw = 1;
    static constexpr uint32_t KindRestore = 2;            // from the background
    static constexpr uint32_t KindRestoreAndRedraw = 3;

    uint32_t mulKind = KindNothing;
    QLGeoBoundingBox2D mboxArea;  // on the screen
    QLWidget* mpWidget = nullptr;
    QLUIRefreshRecord* mpNext = nullptr;
};

// An animation number of a sprite. The numbers are the game content's
// (0 to 184, 185 none); the level's moves walk with 3, run with 5 and
// crawl with 9.
#pragma once

#include <cstdint>

using KRanimation = uint32_t;

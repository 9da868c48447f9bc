// How a body of one size index takes a path-graph link: pairs of a place
// at the source node and the place it arrives at on the target node.
// The loader allocates them in one array per graph; links share them.
#pragma once

#include <cstdint>

#include "engine/QLList.h"

struct KRpathLinkConfiguration {
    static constexpr uint8_t kUnusable = 255;

    uint8_t mubUsable = 0;  // kUnusable: links that name it hold null
    uint8_t mubTargetPlaces = 0;  // the target places of the pairs
    QLList<uint8_t> mListSourcePlaces;
    QLList<uint8_t> mListTargetPlaces;  // pair i: source place i arrives at target place i
};

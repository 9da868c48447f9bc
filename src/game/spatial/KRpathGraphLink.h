// One directed leg of the path graph between two obstacle corners.
#pragma once

#include <cstdint>

#include "engine/QLList.h"

struct KRpathGraphNode;
struct KRpathLinkConfiguration;

struct KRpathGraphLink {
    KRpathGraphNode* mpTargetNode = nullptr;
    KRpathGraphNode* mpSourceNode = nullptr;  // whose link lists hold it
    float mfLength = 0.0f;       // cost of the leg
    uint32_t mulCondition = 0;   // switch bits it needs to be enabled
    // One entry per size index; null where that size cannot take the leg.
    QLList<KRpathLinkConfiguration*> mListConfigurations;
};

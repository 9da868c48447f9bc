// One obstacle corner of the path graph, with its search state. The
// loader allocates them in one array per obstacle group.
#pragma once

#include <cstdint>

#include "engine/QLArray.h"
#include "engine/QLList.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoVector2D.h"

struct KRpathGraphLink;

struct KRpathGraphNode {
    static constexpr uint8_t kGoalTested = 0x80;

    QLGeoPoint2D mPoint;
    // Search state, reset before each search.
    uint8_t mbEstimated = 0;
    float mfCostFromStart = 1e10f;
    float mfEstimateToGoal = 1e10f;
    float mfTotalEstimate = 2e10f;  // orders the open list
    KRpathGraphLink* mpParentLink = nullptr;  // null when linked to the start
    uint8_t mubEndPlaces = 0;    // places from which the goal is reachable
    uint8_t mubStartPlaces = 0;  // places the start reaches
    // The goal test's answer for this search: kGoalTested with the places
    // from which the goal is reachable, or 0 before the node is tested.
    uint8_t mubGoalTest = 0;
    uint16_t muwOpenEntries = 0;  // its entries in the open list

    QLList<KRpathGraphLink*> mListLinks;          // enabled links leaving it
    QLList<KRpathGraphLink*> mListDisabledLinks;  // those the switches disable
    uint32_t mulCondition = 0;  // switch bits it needs to be enabled
    QLGeoVector2D mSideVectorA;
    QLGeoVector2D mSideVectorB;
    QLArray<uint8_t> mArrayPlaceMasks;  // usable docking places per size index
};

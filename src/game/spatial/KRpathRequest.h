// An actor's request for a route, allocated with new by the requester.
// The path finder's queue holds it until the route is handed back (the
// caller then deletes it) or a cancel deletes it.
#pragma once

#include <bit>
#include <cstdint>

#include "geometry/QLGeoPoint2D.h"

class KRElement;
class KRElementActor;
class KRSequenceElement;

struct KRpathRequest {
    uint16_t muwLayer = 0;
    uint16_t muwSpare = 0;   // saved with the request, otherwise unused
    uint16_t muwSector = 0;  // serial number of the actor's motion area
    QLGeoPoint2D mStart;     // may be moved out of an obstacle when queued
    QLGeoPoint2D mGoal;
    KRSequenceElement* mpSequenceElement = nullptr;
    KRElementActor* mpActor = nullptr;
    KRElement* mpTarget = nullptr;
    uint16_t muwSizeIndex = 0;
    uint32_t mulCommand = 3;  // 3 walk, 5 run, 9 crawl; 195-197 with a target
    uint8_t mubOrderFlag = 0;
    uint8_t mubPriority = 0;  // smaller first; the requester gives 0 or 1
    // The asker's stopping distance as the float's bits, the form saves
    // hold; read and written as a number only through the two below.
    uint32_t mulOrderParameter = 0;
    uint8_t mbExtracted = 0;  // the start was moved out of an obstacle
    uint32_t mulFailureTick = 0;

    // How far short of the goal the asker's walk may end.
    void SetStopDistance(float distance) { mulOrderParameter = std::bit_cast<uint32_t>(distance); }
    float StopDistance() const { return std::bit_cast<float>(mulOrderParameter); }
};

// A point that scripts name: a location handed out by GetActorLocation, or
// a point of the level's script hunk. Its script part tells it from lines
// and zones; it carries the level and the motion area of its map point.
#pragma once

#include <cstdint>

#include "game/spatial/KRObjectScript.h"
#include "game/spatial/KRPoint.h"

class KRSector;

class KRPointScript : public KRPoint, public KRObjectScript {
public:
    KRPointScript() : KRPoint(kPointScript), KRObjectScript(kKindPoint) {}

    uint16_t muwLevel = 0;
    KRSector* mpSector = nullptr;  // the motion area the point lies in
};

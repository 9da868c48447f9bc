// A border line of a patch's trigger area: a player character crossing it
// may apply the patch.
#pragma once

#include "game/spatial/KRLine.h"

class KRPatch;

class KRLinePatch : public KRLine {
public:
    KRLinePatch() { mulType = kLinePatch; }

    KRPatch* mpPatch = nullptr;  // the patch of the sector it borders
};

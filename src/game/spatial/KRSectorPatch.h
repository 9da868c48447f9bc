// The area of a background patch; the patch reader rewrites its type.
#pragma once

#include "game/spatial/KRSector.h"

class KRPatch;

class KRSectorPatch : public KRSector {
public:
    KRSectorPatch() : KRSector(KRsectorTypePatchArea) {}

    KRPatch* mpPatch = nullptr;  // the owning patch
};

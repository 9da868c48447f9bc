// An area from which actors jump onto horses. The jump hunk reads its
// jump lines after the polygon.
#pragma once

#include "game/spatial/KRSector.h"

class KRSectorJump : public KRSector {
public:
    KRSectorJump() : KRSector(KRsectorTypeJumpArea) {}

    // The polygon record only.
    using KRSector::LoadFromFile;
};

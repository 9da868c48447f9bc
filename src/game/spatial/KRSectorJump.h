// An area from which actors jump onto horses. The jump hunk reads its
// jump lines after the polygon.
#pragma once

#include "engine/QLArrayAutoDelete.h"
#include "game/spatial/KRLineJump.h"
#include "game/spatial/KRSector.h"

class KRSectorJump : public KRSector {
public:
    KRSectorJump() : KRSector(KRsectorTypeJumpArea) {}

    // The polygon record only.
    using KRSector::LoadFromFile;

    // The lines along the area's balcony edges; the area owns them.
    QLArrayAutoDelete<KRLineJump*> marrayJumpLines;
};

// The floor of a lift as seen on the layers it serves.
#pragma once

#include "game/spatial/KRSector.h"

class KRSectorLift;

class KRSectorAssociated : public KRSector {
public:
    KRSectorAssociated() : KRSector(KRsectorTypeAssociatedArea) {}

    KRSectorLift* mpLift = nullptr;
};

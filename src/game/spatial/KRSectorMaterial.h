// A ground-material area. Made from a sector, it keeps the sector's type
// and adds the material bits.
#pragma once

#include <cstdint>

#include "game/spatial/KRSector.h"

class KRSectorMaterial : public KRSector {
public:
    KRSectorMaterial() : KRSector(KRsectorTypeMaterialBits) {}
    explicit KRSectorMaterial(const KRSector& sector) : KRSector(sector) { mulType |= KRsectorTypeMaterialBits; }

    uint32_t mulMaterial = 0;  // the ground material code
    uint32_t mulMaterialValue1 = 0;
    uint32_t mulMaterialValue2 = 0;
    uint8_t mubMaterialFlag = 0;
};

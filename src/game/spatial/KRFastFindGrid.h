// The level's spatial grid. So far only what the sectors, sight obstacles
// and masks read of it: the sector table, indexed by serial number, and
// layer 0's sight obstacles in the order the level file gave them; the
// blocks, the queries and the hunk readers complete it.
#pragma once

#include <cstdint>

#include "engine/QLArray.h"

class KRSector;
class KRSightObstacle;

class KRFastFindGrid {
public:
    // Becomes the running grid.
    KRFastFindGrid();
    // Deletes the sectors and the obstacles it holds.
    ~KRFastFindGrid();
    KRFastFindGrid(const KRFastFindGrid&) = delete;
    KRFastFindGrid& operator=(const KRFastFindGrid&) = delete;

    // The running grid; null when none.
    static KRFastFindGrid* mpFastFindGrid;

    // Files a sector at its serial number (owned).
    void AddSector(KRSector* sector);
    // The sector of that serial number; null for 0xFFFF and for a number
    // no sector has.
    KRSector* GetSector(uint16_t number) const;

    QLArray<KRSector*> mArraySectors;                      // owned; index = serial number
    QLArray<KRSightObstacle*> marrayLoadedSightObstacles;  // owned; layer 0's, in file order
};

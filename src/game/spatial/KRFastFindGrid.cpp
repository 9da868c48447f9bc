#include "game/spatial/KRFastFindGrid.h"

#include "game/spatial/KRSector.h"
#include "game/spatial/KRSightObstacle.h"

KRFastFindGrid* KRFastFindGrid::mpFastFindGrid = nullptr;

KRFastFindGrid::KRFastFindGrid() { mpFastFindGrid = this; }

KRFastFindGrid::~KRFastFindGrid() {
    for (KRSector* sector : mArraySectors) delete sector;
    mArraySectors.Destroy();
    for (KRSightObstacle* obstacle : marrayLoadedSightObstacles) delete obstacle;
    marrayLoadedSightObstacles.Destroy();
    if (mpFastFindGrid == this) mpFastFindGrid = nullptr;
}

void KRFastFindGrid::AddSector(KRSector* sector) {
    if (sector == nullptr || sector->mswNumber < 0) return;
    const int number = sector->mswNumber;
    if (number >= mArraySectors.Count()) {
        const int old = mArraySectors.Count();
        mArraySectors.Resize(number + 1);
        for (int i = old; i <= number; ++i) mArraySectors[i] = nullptr;
    }
    if (mArraySectors[number] != sector) delete mArraySectors[number];
    mArraySectors[number] = sector;
}

KRSector* KRFastFindGrid::GetSector(uint16_t number) const {
    return number < mArraySectors.Count() ? mArraySectors[number] : nullptr;
}

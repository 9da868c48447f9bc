/*
 * Reads a cover line's record into its segment and level, and turns the sector number into a
 * pointer through the global grid.
 */
#include "game/spatial/KRCoverLine.h"

#include "engine/QLRecordReader.h"
#include "game/spatial/KRFastFindGrid.h"

int KRCoverLine::LoadFromFile(QLRecordReader& reader) {
    int16_t x1 = 0, y1 = 0, unused1 = 0, unused2 = 0, x2 = 0, y2 = 0;
    uint16_t sector = 0;
    if (!reader.Read(x1) || !reader.Read(y1) || !reader.Read(unused1) || !reader.Read(unused2) || !reader.Read(x2) ||
        !reader.Read(y2) || !reader.Read(sector) || !reader.Read(muwLevel))
        return -1;
    p1 = QLGeoPoint2D(x1, y1);
    p2 = QLGeoPoint2D(x2, y2);
    const KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
    // Without a grid the sector is null and the load still succeeds.
    mpSector = grid != nullptr ? grid->GetSector(sector) : nullptr;
    return kRecordSize;
}

/*
 * Reads a ring of way points after the area's polygon and measures the distance along it while
 * reading. Sector numbers are turned into pointers through the running grid, so the grid must hold
 * its sectors before this is called; without a grid the pointers stay null.
 */
#include "game/spatial/KRSectorSurround.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/QLRecordReader.h"
#include "game/spatial/KRFastFindGrid.h"

int KRSectorSurround::LoadFromFile(QLRecordReader& parent) {
    const int polygon = KRSector::LoadFromFile(parent);
    if (polygon < 0) return -1;
    uint16_t count = 0;
    if (!parent.Read(count) || !parent.CheckCount(count, kWayPointSize, "way points")) return -1;
    marrayPositions.Resize(count);
    marrayFlags.Resize(count);
    marrayDistances.Resize(count);
    const KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
    for (int i = 0; i < count; ++i) {
        int16_t x = 0, y = 0;
        uint16_t sector = 0, level = 0;
        uint8_t flag = 0;
        if (!parent.Read(x) || !parent.Read(y) || !parent.Read(sector) || !parent.Read(level) || !parent.Read(flag))
            return -1;
        KRposition& position = marrayPositions[i];
        position.mfX = x;
        position.mfY = y;
        position.mpSector = grid != nullptr ? grid->GetSector(sector) : nullptr;
        position.muwLevel = level;
        marrayFlags[i] = flag;
        if (i == 0) {
            marrayDistances[i] = 0;
        } else {
            const KRposition& previous = marrayPositions[i - 1];
            // Each step loses its fraction before it is added: steps of 5.0 and 9.9 give distances
            // 0, 5 and 14.
            const double step = std::hypot(double{position.mfX} - previous.mfX, double{position.mfY} - previous.mfY);
            // Truncated, kept in 16 bits as the record's way points are.
            marrayDistances[i] = static_cast<uint16_t>(marrayDistances[i - 1] + static_cast<uint32_t>(step));
        }
    }
    mbClosed = 0;
    if (count > 0) {
        const KRposition& first = marrayPositions[0];
        const KRposition& last = marrayPositions[count - 1];
        // The larger of the x and y gaps counts: ends 8 apart in x and 9 in y close the ring, ends
        // 3 and 11 apart do not.
        const float apart = (first - last).MaxNorm();
        if (apart <= kClosingDistance) {
            // Only the position goes. Flags and distances keep their last entry, so on a closed
            // ring they are one longer than the positions, and the last distance is the length of
            // the walk back to the start.
            marrayPositions.Delete(count - 1);
            mbClosed = 1;
        }
    }
    // Uses the count from the record, not the array's size, since a dropped closing point was
    // still read.
    return polygon + 2 + kWayPointSize * count;
}

int KRSectorSurround::LoadFromFile(QLFile& file) {
    QLRecordReader reader(file, "surround sector " + std::to_string(mswNumber));
    return LoadFromFile(reader);
}

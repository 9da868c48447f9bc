// The grid's readers of the jump and script hunks.
#include <string>

#include "engine/QLRecordReader.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRLineJump.h"
#include "game/spatial/KRLineScript.h"
#include "game/spatial/KRPointScript.h"
#include "game/spatial/KRSectorJump.h"
#include "game/spatial/KRSectorScript.h"

namespace {

// One point of a jump entry: x, y, z, balcony height, a fifth value.
struct JumpPoint {
    int16_t x = 0, y = 0, z = 0, height = 0, value = 0;
    bool Read(QLRecordReader& hunk) {
        return hunk.Read(x) && hunk.Read(y) && hunk.Read(z) && hunk.Read(height) && hunk.Read(value);
    }
};
constexpr int kJumpPointSize = 10;

}  // namespace

// Turns a sector number from a record into the sector and reports a miss on the hunk itself, so a
// caller that gets null only has to clean up and return -1.
KRSector* KRFastFindGrid::GetRecordSector(QLRecordReader& hunk, uint16_t number, const char* what) const {
    KRSector* sector = GetSector(number);
    if (sector == nullptr)
        hunk.Fail("%s names sector %u, which the level's %d sectors do not hold", what, number,
                  mArraySectors.Count());
    return sector;
}

int KRFastFindGrid::LoadJumpStuffFromFile(QLRecordReader& hunk) {
    const uint64_t start = hunk.Consumed();
    uint16_t count = 0;
    if (!CheckVersion(hunk, "Hunk jump stuff", 1) || !hunk.Read(count)) return -1;
    // The test comes before the count is used, so even a hunk without areas needs a grid that is
    // loading.
    if (!IsLoading()) return hunk.Fail("jump areas before the motion hunk sized the grid"), -1;
    // The least one area takes: 16 bytes for three 16-bit words and the first point (6 + 10), 4
    // for the two words after the points, and 2 for the sector's own data. Three areas need at
    // least 66 bytes.
    if (!hunk.CheckCount(count, 16 + 4 + 2, "jump areas")) return -1;
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t unused = 0, areaNumber = 0, points = 0;
        JumpPoint previous;
        if (!hunk.Read(unused) || !hunk.Read(areaNumber) || !hunk.Read(points) || !previous.Read(hunk)) return -1;
        KRSector* area = GetRecordSector(hunk, areaNumber, "A jump area");
        if (area == nullptr) return -1;
        // The first point was read above whatever the count says, so points - 1 remain: 4 points
        // make 3 lines, 0 or 1 make none. Testing for more than 1 also keeps a count of 0 from
        // wrapping to 4294967295.
        if (points > 1 && !hunk.CheckCount(points - 1u, kJumpPointSize, "jump points")) return -1;
        auto* sector = new KRSectorJump;
        for (unsigned k = 1; k < points; ++k) {
            JumpPoint next;
            if (!next.Read(hunk)) {
                delete sector;
                return -1;
            }
            // On the ground below the balcony edge, h higher on the screen.
            auto* line = new KRLineJump;
            line->p1 = QLGeoPoint2D(previous.x, static_cast<float>(previous.y + previous.height));
            line->p2 = QLGeoPoint2D(next.x, static_cast<float>(next.y + next.height));
            line->mfStartZ = previous.z;
            line->mfStartBalconyHeight = previous.height;
            line->mfStartValue = previous.value;
            line->mfEndZ = next.z;
            line->mfEndBalconyHeight = next.height;
            line->mfEndValue = next.value;
            line->mpMotionArea = area;
            line->mpSectorJump = sector;
            sector->marrayJumpLines.InsertLast(line);
            previous = next;
        }
        uint16_t level = 0;
        // The order is that of the record: layer, a dropped word, the sector's own data, and only
        // then the filing. Until AddSector succeeds, a failure has to delete the area here.
        if (!hunk.Read(level) || !hunk.Read(unused) || sector->LoadFromFile(hunk) < 0 ||
            !AddSector(sector, level, true)) {
            delete sector;
            // A hunk that has already failed keeps its first report.
            if (!hunk.Failed()) hunk.Fail("a jump area on layer %u cannot be filed", level);
            return -1;
        }
    }
    return static_cast<int>(hunk.Consumed() - start);
}

int KRFastFindGrid::LoadScriptObjectsFromFile(QLRecordReader& hunk) {
    const uint64_t start = hunk.Consumed();
    uint16_t count = 0;
    if (!CheckVersion(hunk, "Hunk script stuff", 1) || !hunk.Read(count)) return -1;
    const int previous = mArrayScriptObjects.Count();
    mArrayScriptObjects.Resize(count);
    // Only slots beyond the former count are cleared: growing from 3 to 5 clears slots 3 and 4.
    for (int i = previous; i < count; ++i) mArrayScriptObjects[i] = nullptr;
    // Version and count make up the 6 bytes. An empty hunk returns before the loading test, so it
    // is accepted without a sized grid.
    if (count == 0) return 6;
    if (!IsLoading()) return hunk.Fail("script objects before the motion hunk sized the grid"), -1;
    if (!hunk.CheckCount(count, 2, "script objects")) return -1;
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t v = 0;
        if (!hunk.Read(v)) return -1;
        // The first word selects the kind: 2 is a line, 1 is a point, and any other value already
        // belongs to a zone's own data.
        if (v == 2) {
            auto* line = new KRLineScript;
            if (line->LoadFromFile(hunk) < 0 || !AddLine(line, line->muwLevel, true)) {
                delete line;
                if (!hunk.Failed()) hunk.Fail("script object %u: a line that cannot be filed", i);
                return -1;
            }
            mArrayScriptObjects[i] = line;
        } else if (v == 1) {
            auto* point = new KRPointScript;
            int16_t x = 0, y = 0;
            uint16_t sector = 0;
            if (!hunk.Read(x) || !hunk.Read(y) || !hunk.Read(point->muwLevel) || !hunk.Read(sector) ||
                !hunk.Read(point->mbHasScript) ||
                (point->mpSector = GetRecordSector(hunk, sector, "A script point")) == nullptr) {
                delete point;
                return -1;
            }
            point->x = x;
            point->y = y;
            if (!AddPoint(point, point->muwLevel, true)) {
                delete point;
                hunk.Fail("script object %u: a point that cannot be filed", i);
                return -1;
            }
            mArrayScriptObjects[i] = point;
        } else {
            // v opens the polygon of a script zone.
            if (!hunk.Unread(2)) return -1;
            auto* sector = new KRSectorScript;
            if (sector->LoadFromFile(hunk) < 0) {
                delete sector;
                return -1;
            }
            // The mask is settled before filing, so AddSector gets the zone with its final type
            // bits.
            if (sector->mbHasScript == 0) sector->mulType &= ~static_cast<uint32_t>(KRsectorTypeExtra);
            if (!AddSector(sector, sector->muwLevel, true)) {
                delete sector;
                if (!hunk.Failed()) hunk.Fail("script object %u: a zone that cannot be filed", i);
                return -1;
            }
            // The zone is already filed in the grid, so a failure from here on does not delete it.
            if (!AddSectorLines(sector, sector->muwLevel, true)) return -1;
            mArrayScriptObjects[i] = sector;
        }
    }
    return static_cast<int>(hunk.Consumed() - start);
}

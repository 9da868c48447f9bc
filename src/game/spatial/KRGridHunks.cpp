/*
 * Splits a level file into tagged hunks and hands each body to the grid method that reads it.
 * ReadHunks repeats ReadHunk until the file ends or a hunk fails; ReadHunk takes the tag and
 * length, skips tags that IsGridHunk does not list, and passes the others to ReadBody. The order
 * of hunks in the file matters, because the jump and script readers refuse objects while the grid
 * is not loading.
 */
#include "game/spatial/KRGridHunks.h"

#include "engine/QLRecordReader.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRPathFinder.h"

namespace {

// The grid's reader of a hunk's body: the bytes it consumed, or -1.
int ReadBody(uint32_t tag, QLRecordReader& hunk, KRFastFindGrid& grid, QLArray<KRElement*>& elements) {
    if (tag == KRGridHunks::Tag("MOVE")) {
        // The motion obstacles, then the path graph over them.
        const int obstacles = grid.LoadMotionObstaclesFromFile(hunk, nullptr);
        if (obstacles < 0) return -1;
        const int graph = KRPathFinder::LoadGraphFromFile(hunk);
        // The failure is tested before adding, since 500 + -1 would pass for a count of 499.
        return graph < 0 ? -1 : obstacles + graph;
    }
    if (tag == KRGridHunks::Tag("MAT ")) return grid.LoadMaterialSectorsFromFile(hunk);
    if (tag == KRGridHunks::Tag("LIFT")) return grid.LoadLiftsFromFile(hunk);
    if (tag == KRGridHunks::Tag("BUIL")) return grid.LoadBuildingsFromFile(hunk, elements);
    if (tag == KRGridHunks::Tag("BOND")) return grid.LoadElevationLinesFromFile(hunk);
    if (tag == KRGridHunks::Tag("SGHT")) return grid.LoadSightObstaclesFromFile(hunk);
    if (tag == KRGridHunks::Tag("MASK")) return grid.LoadMaskFromFile(hunk);
    if (tag == KRGridHunks::Tag("JUMP")) return grid.LoadJumpStuffFromFile(hunk);
    if (tag == KRGridHunks::Tag("SCRP")) return grid.LoadScriptObjectsFromFile(hunk);
    return -1;
}

}  // namespace

bool KRGridHunks::IsGridHunk(uint32_t tag) {
    // The list has to match the tags in ReadBody: one missing here is skipped unread, one missing
    // there fails the load.
    for (uint32_t known : {Tag("MOVE"), Tag("MAT "), Tag("LIFT"), Tag("BUIL"), Tag("BOND"), Tag("SGHT"), Tag("MASK"),
                             Tag("JUMP"), Tag("SCRP")})
        if (tag == known) return true;
    return false;
}

KRGridHunks::Result KRGridHunks::ReadHunk(QLRecordReader& file, KRFastFindGrid& grid, QLArray<KRElement*>& elements,
                                          uint32_t& tag, int& consumed) {
    consumed = 0;
    tag = 0;
    if (file.Failed()) return kFailed;
    // Only an exact end counts as kEnd; 1 to 7 stray bytes cannot hold a tag and a length, and
    // fail below.
    if (file.Left() == 0) return kEnd;
    uint32_t length = 0;
    if (!file.Read(tag) || !file.Read(length)) return kFailed;
    QLRecordReader hunk(file, "hunk " + QLRecordReader::TagText(tag), length);
    if (hunk.Failed()) return kFailed;
    if (!IsGridHunk(tag)) {
        consumed = static_cast<int>(length);
        return hunk.Skip(length) ? kSkipped : kFailed;
    }
    consumed = ReadBody(tag, hunk, grid, elements);
    if (consumed < 0 || hunk.Failed()) {
        hunk.Finish();
        return kFailed;
    }
    // Both the reader's own count and the bytes really taken must equal the length. The cast
    // cannot see a negative value, which was turned away above.
    if (static_cast<uint64_t>(consumed) != length || hunk.Consumed() != length) {
        hunk.Fail("Processed and expected length are not matching in hunk %s.(%u != %d)",
                  QLRecordReader::TagText(tag).c_str(), length, consumed);
        hunk.Finish();
        return kFailed;
    }
    return kRead;
}

bool KRGridHunks::ReadHunks(QLRecordReader& file, KRFastFindGrid& grid, QLArray<KRElement*>& elements) {
    for (;;) {
        uint32_t tag = 0;
        int consumed = 0;
        switch (ReadHunk(file, grid, elements, tag, consumed)) {
            case kEnd:
                return true;
            case kFailed:
                return false;
            // kRead and kSkipped both go on; the break leaves the switch, not the loop.
            default:
                break;
        }
    }
}

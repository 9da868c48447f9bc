// The grid's hunks of a level file: the input is read as a sequence of
// hunks (tag, u32 length, body) on a map of 8 x 8 blocks, each hunk handed
// to the grid's reader of its tag, which must consume exactly its length;
// after the last hunk the grid is finalized (on a night level, so shadow
// sectors are placed) and asked a few questions, and the path graph the
// motion hunk carries is searched once per size index. The dialogue hunks
// ("DLGS") are read first, by the dialogue window, which must consume
// each exactly; a dialogue read is then armed and refreshed.
#include <cstdint>
#include <cstdlib>

#include "FuzzFolder.h"
#include "engine/QLRecordReader.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRGridHunks.h"
#include "game/spatial/KRLine.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRSector.h"

namespace {

void ReadDialogueHunks(const uint8_t* data, size_t size, KRDialogue& dialogue) {
    QLRecordReader file(data, size, "fuzz.krd", "level");
    constexpr uint32_t kDialogueTag = KRGridHunks::Tag("DLGS");
    while (file.Left() > 0) {
        uint32_t tag = 0, length = 0;
        if (!file.Read(tag) || !file.Read(length)) return;
        QLRecordReader hunk(file, "hunk " + QLRecordReader::TagText(tag), length);
        if (hunk.Failed()) return;
        if (tag != kDialogueTag) {
            if (!hunk.Skip(length)) return;
            continue;
        }
        const uint32_t consumed = dialogue.LoadDialogue(hunk);
        if (consumed != length || hunk.Consumed() != length) return;
        for (uint32_t i = 0; i < dialogue.GetNumberOfDialogues() && i < 4; ++i)
            if (dialogue.PreparePlayDialogue(i)) dialogue.SkipDialogue();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder::Enter();
    static KREngine* engine = [] {
        auto* e = new KREngine;
        e->mbNight = 1;
        return e;
    }();
    static KRPathFinder pathFinder;
    KRPathFinder::ClearMoveLayers();
    KRPathFinder::FreeGraph();
    gswTotalNumberOfSectors = 0;

    ReadDialogueHunks(data, size, engine->mDialogue);

    KRFastFindGrid grid;
    grid.SizeMap(8, 8);
    QLRecordReader file(data, size, "fuzz.krd", "level");
    if (!KRGridHunks::ReadHunks(file, grid, engine->marrayElements) || !grid.Finalize()) return 0;
    for (uint16_t layer = 0; layer <= grid.muwNumberOfLayers; ++layer) {
        KRSector* sector = nullptr;
        for (float x : {-5.0f, 0.0f, 100.0f, 511.0f, 600.0f}) grid.GetSector(QLGeoPoint2D(x, 100.0f), layer, sector);
        QLListUnique<KRLine*> lines;
        grid.GetLines(lines, layer, QLGeoBoundingBox2D(-10.0f, 0.0f, 300.0f, 300.0f), 0);
        QLGeoBoundingBox2D box(90.0f, 90.0f, 110.0f, 110.0f);
        grid.FindAutorizedPosition(box, layer);
    }
    // A search per size index over the graph, as the worker would run it.
    KRPathFinder::mlpFastFindGrid = &grid;
    for (uint16_t size = 0; size < KRPathFinder::mListHalfDiagonals.Count() && size < 4; ++size)
        KRPathFinder::FindPath(0, 0, size, QLGeoPoint2D(120.0f, 80.0f), QLGeoPoint2D(120.0f, 170.0f));
    return 0;
}

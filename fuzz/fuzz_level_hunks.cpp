// The grid's hunks of a level file: the input is read as a sequence of
// hunks (tag, u32 length, body) on a map of 8 x 8 blocks, each hunk handed
// to the grid's reader of its tag, which must consume exactly its length;
// after the last hunk the grid is finalized (on a night level, so shadow
// sectors are placed) and asked a few questions, and the path graph the
// motion hunk carries is searched once per size index. The dialogue hunks
// ("DLGS") are read first, by the dialogue window, which must consume
// each exactly; a dialogue read is then armed and refreshed. The level
// engine's own hunks are read before both, by the engine's readers: the
// background ("BGND": a fixed 128 x 128 picture "fuzz.krm" beside the level,
// and the minimap picture inside the hunk), the level's properties
// ("MISC"), the vehicles ("CART") and the element hunk's wrapper ("ELEM":
// no element kind is registered, so only its header and counts are read),
// each on a grid of its own that is dropped after the input; on that grid
// too the motion hunk ("MOVE", which gives it its sectors), the patrol
// paths ("WAYS") and the tactical records ("AI  "), whose corners and
// horse parkings name the motion hunk's sectors. The background patches ("PAT ") are read
// by the engine onto the grid's hunks before it is finalized, then applied,
// undone and reset.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "FuzzFolder.h"
#include "engine/QLRecordReader.h"
#include "game/level/KRElement.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRGridHunks.h"
#include "game/spatial/KRLine.h"
#include "game/spatial/KRPatch.h"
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

// A raw 16-bit picture of 128 x 128 (a map of 2 x 2 blocks) that every
// background hunk names, whatever its name.
void WriteBackground() {
    std::filesystem::create_directories("data/levels");
    std::vector<uint8_t> file = {128, 0, 128, 0, 0, 0, 0, 0, 0, 0, 8, 0};
    for (int i = 0; i < 128 * 128; ++i) {
        file.push_back(static_cast<uint8_t>(i * 7));
        file.push_back(static_cast<uint8_t>(i));
    }
    FuzzFolder::Write("data/levels/fuzz.krm", file.data(), file.size());
}

void ReadEngineHunks(const uint8_t* data, size_t size, KREngine& engine) {
    constexpr uint32_t kBackground = KRGridHunks::Tag("BGND");
    constexpr uint32_t kMisc = KRGridHunks::Tag("MISC");
    constexpr uint32_t kVehicles = KRGridHunks::Tag("CART");
    constexpr uint32_t kElements = KRGridHunks::Tag("ELEM");
    constexpr uint32_t kPaths = KRGridHunks::Tag("WAYS");
    constexpr uint32_t kTactical = KRGridHunks::Tag("AI  ");
    constexpr uint32_t kMotion = KRGridHunks::Tag("MOVE");
    KRFastFindGrid grid;
    grid.SizeMap(8, 8);
    engine.mpFastFindGrid = &grid;
    engine.mvMapSize = QLGeoVector2D(0.0f, 0.0f);
    QLRecordReader file(data, size, "fuzz.krd", "level");
    while (file.Left() > 0) {
        uint32_t tag = 0, length = 0;
        if (!file.Read(tag) || !file.Read(length)) break;
        QLRecordReader hunk(file, "hunk " + QLRecordReader::TagText(tag), length);
        if (hunk.Failed()) break;
        int consumed = -1;
        if (tag == kBackground) consumed = engine.LoadBackgroundFromFile(hunk);
        else if (tag == kMisc) consumed = engine.LoadMiscFromFile(hunk);
        else if (tag == kVehicles) consumed = engine.LoadMobileElementsFromFile(hunk);
        else if (tag == kElements) consumed = engine.LoadElemFromFile(hunk);
        else if (tag == kPaths) consumed = engine.mHikingGuide.LoadAllPathesFromFile(hunk);
        else if (tag == kTactical) consumed = engine.LoadTacticalInfosFromFile(hunk);
        else if (tag == kMotion) {
            consumed = grid.LoadMotionObstaclesFromFile(hunk, nullptr);
            const int graph = consumed < 0 ? -1 : KRPathFinder::LoadGraphFromFile(hunk);
            consumed = graph < 0 ? -1 : consumed + graph;
        } else if (hunk.Skip(length)) continue;
        if (consumed < 0 || static_cast<uint64_t>(consumed) != length || hunk.Consumed() != length) break;
    }
    // As the engine's end does: the elements (vehicles and their parts)
    // go before the grid that holds their sectors.
    for (KRElement* element : engine.marrayElements) delete element;
    engine.marrayElements.Destroy();
    for (KRElement* element : engine.marrayTemplates) delete element;
    engine.marrayTemplates.Destroy();
    engine.marrayMobiles.Destroy();
    // The tactical records name the grid's sectors.
    engine.DestroyTacticalLists();
    engine.mpFastFindGrid = nullptr;
    // The motion hunk's graph and layers name this grid's sectors.
    KRPathFinder::ClearMoveLayers();
    KRPathFinder::FreeGraph();
    gswTotalNumberOfSectors = 0;
}

// The patch hunks, read by the engine onto the grid the grid's hunks
// filled; stops at the first one refused.
void ReadPatchHunks(const uint8_t* data, size_t size, KREngine& engine, KRFastFindGrid& grid) {
    constexpr uint32_t kPatches = KRGridHunks::Tag("PAT ");
    engine.mpFastFindGrid = &grid;
    QLRecordReader file(data, size, "fuzz.krd", "level");
    while (file.Left() > 0) {
        uint32_t tag = 0, length = 0;
        if (!file.Read(tag) || !file.Read(length)) break;
        QLRecordReader hunk(file, "hunk " + QLRecordReader::TagText(tag), length);
        if (hunk.Failed()) break;
        if (tag != kPatches) {
            if (!hunk.Skip(length)) break;
            continue;
        }
        const int consumed = engine.LoadPatchFromFile(hunk);
        if (consumed < 0 || static_cast<uint64_t>(consumed) != length || hunk.Consumed() != length) break;
    }
    engine.mpFastFindGrid = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder::Enter();
    static KREngine* engine = [] {
        auto* e = new KREngine;
        e->mbNight = 1;
        WriteBackground();
        return e;
    }();
    static KRPathFinder pathFinder;
    KRPathFinder::ClearMoveLayers();
    KRPathFinder::FreeGraph();
    gswTotalNumberOfSectors = 0;

    ReadEngineHunks(data, size, *engine);
    engine->mbNight = 1;
    ReadDialogueHunks(data, size, engine->mDialogue);

    KRFastFindGrid grid;
    grid.SizeMap(8, 8);
    QLRecordReader file(data, size, "fuzz.krd", "level");
    if (!KRGridHunks::ReadHunks(file, grid, engine->marrayElements)) return 0;
    if (grid.IsLoading()) ReadPatchHunks(data, size, *engine, grid);
    if (!grid.Finalize()) return 0;
    for (KRPatch* patch : grid.mArrayPatches) {
        patch->Apply();
        patch->Apply();
        patch->ForceReset();
    }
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

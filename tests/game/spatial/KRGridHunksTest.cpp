// The grid's hunks of a level file, read from short descriptions: a
// two-layer fixture and damaged variants.
#include "game/spatial/KRGridHunks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LevelDescription.h"
#include "LevelWriter.h"
#include "LogCapture.h"
#include "TwoLayerGridLevel.h"
#include "engine/QLRecordReader.h"
#include "game/actors/KRElementActor.h"
#include "game/characters/KRBrannock.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRElevationLine.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRMask.h"
#include "game/spatial/KRMaskArena.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRSectorDoor.h"
#include "game/spatial/KRSectorPlane.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorLift.h"
#include "game/spatial/KRSectorMaterial.h"
#include "game/spatial/KRSectorShadow.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/sprite/KRSprite.h"

namespace {

// The fixture text is a const std::string, so the tests edit copies of it and no variant can leak
// into the next test.
const std::string kFixture = kTwoLayerGridLevel;

// A description that does not parse is recorded as a failure with the parser's error, but does not
// stop the caller: the bytes are returned as they stand and the reading test goes on with them.
Bytes Make(const std::string& description) {
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(LevelDescription::Parse(description, bytes, &error)) << error;
    return bytes;
}

// The fixture with one line replaced.
std::string Variant(const std::string& from, const std::string& to) {
    std::string text = kFixture;
    // The search takes the first match, so the text to replace must be long enough to be unique up
    // to the place meant; "building", for instance, hits its first occurrence in the fixture.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // If the text was not found, replace throws std::out_of_range at npos. A pattern that no
    // longer fits the fixture thus ends the test instead of reading the unchanged level.
    return text.replace(at, from.size(), to);
}

class GridHunks : public ::testing::Test {
protected:
    // The map is sized before a hunk is read. At 8 by 8 blocks it holds coordinates up to 511,
    // while x = 600 already lies beyond it.
    GridHunks() { grid.SizeMap(8, 8); }

    // Reads every hunk; the tag and consumed bytes of each read hunk.
    bool Read(const Bytes& bytes, std::vector<std::pair<std::string, int>>* read = nullptr) {
        QLRecordReader file(bytes.data(), bytes.size(), "fixture.krd", "level");
        for (;;) {
            uint32_t tag = 0;
            int consumed = 0;
            // One call reads one hunk. The loop stops at the end of the bytes or at the first
            // refused hunk, and what earlier hunks put into the grid stays there, which the
            // damaged mask test relies on to count the masks read so far.
            const KRGridHunks::Result result = KRGridHunks::ReadHunk(file, grid, engine.marrayElements, tag, consumed);
            if (result == KRGridHunks::kEnd) return true;
            if (result == KRGridHunks::kFailed) return false;
            if (read != nullptr) read->emplace_back(QLRecordReader::TagText(tag), consumed);
        }
    }

    // Members are built in this order and destroyed in reverse, so the grid goes first and the
    // engine outlives both it and the path finder.
    KREngine engine;  // first: it restarts the serial numbers
    KRPathFinder pathFinder;
    KRFastFindGrid grid;
};

TEST_F(GridHunks, TheFixtureReadsWholeAndAnswersItsQuestions) {
    // Set before Finalize, which works out the shadow's place when the level is a night level; the
    // centre checked further down depends on it.
    engine.mbNight = 1;
    const Bytes bytes = Make(kFixture);
    std::vector<std::pair<std::string, int>> read;
    ASSERT_TRUE(Read(bytes, &read));
    // Each hunk's stated length is what its reader consumed.
    size_t offset = 0;
    // The bytes are walked independently of the reader: four bytes of tag, four of length, then
    // the contents. A hunk of length 6 puts the next one 14 bytes further on, so one wrong length
    // also throws off the checks after it.
    for (const auto& [tag, consumed] : read) {
        uint32_t length = 0;
        // Copied rather than read through a pointer, since a length field can fall on an address
        // not aligned for uint32_t.
        std::memcpy(&length, bytes.data() + offset + 4, 4);
        EXPECT_EQ(static_cast<uint32_t>(consumed), length) << tag;
        offset += 8 + length;
    }
    EXPECT_EQ(read.size(), 7u);
    ASSERT_TRUE(grid.Finalize());

    ASSERT_EQ(grid.muwNumberOfLayers, 2);
    ASSERT_EQ(KRPathFinder::mlpListMoveLayers->Count(), 2);
    EXPECT_EQ((*KRPathFinder::mlpListMoveLayers)[0].Count(), 2);
    EXPECT_EQ((*KRPathFinder::mlpListMoveLayers)[0][0]->marraySegments.Count(), 1);
    EXPECT_EQ(KRPathFinder::mlpListAlternativeMoveLayers->Count(), 2);
    // Sector numbers run on in reading order across layers and hunks: the first area is 0, its
    // obstacle 1, the second area 2, and the last layer's area 3. The motion hunk therefore uses
    // up 0 to 3 and the roof's plane gets 4.
    auto* lift = dynamic_cast<KRSectorLift*>(grid.GetSector(3));
    ASSERT_NE(lift, nullptr) << "the last layer's areas are lifts";
    EXPECT_EQ(lift->mulType, 0x243u);
    EXPECT_EQ(lift->mulLiftKind, 1u);
    EXPECT_EQ(lift->muwDirection, 4);

    // The number returned tells the cases apart: a sector's index from 0 up, -1 within an obstacle
    // of an area, -2 where no sector lies, on the map or off it.
    KRSector* out = nullptr;
    EXPECT_EQ(grid.GetSector(QLGeoPoint2D(80, 80), 0, out), 0);
    EXPECT_EQ(grid.GetSector(QLGeoPoint2D(120, 120), 0, out), -1) << "inside the obstacle";
    EXPECT_EQ(grid.GetSector(QLGeoPoint2D(500, 100), 0, out), -2) << "outside every sector";
    EXPECT_EQ(grid.GetSector(QLGeoPoint2D(600, 100), 0, out), -2) << "beyond the map";
    EXPECT_EQ(grid.GetSector(QLGeoPoint2D(99999, 100), 0, out), -2) << "far beyond the map";
    // Starts at 0 so that the 1 expected below proves the call wrote it. Areas of both layers
    // cover (230, 230), and the upper one must win.
    uint16_t layer = 0;
    EXPECT_EQ(grid.GetSectorScreen(QLGeoPoint2D(230, 230), out, layer), 3) << "the lift over the motion area";
    EXPECT_EQ(layer, 1);
    QLListUnique<KRSector*> clamped;
    grid.GetSectors(clamped, 0, QLGeoBoundingBox2D(-10, 0, 30, 30), KRsectorTypeMotionLayer);
    // Find gives the position in the list, so 0 or more means the area is there.
    EXPECT_GE(clamped.Find(grid.GetSector(0)), 0) << "a box from x = -10 to 30, as clamped";

    // The roof: projection area 1, linked to area 0, with its plane sector.
    ASSERT_EQ(grid.mArrayProjectionAreas.Count(), 2);
    // Area 0 is the ground, which exists even when the file has no sight obstacles, so the
    // obstacles of the file that are projection areas are numbered from 1.
    KRSightObstacle* roof = grid.mArrayProjectionAreas[1];
    EXPECT_EQ(static_cast<KRSector*>(roof->mpSectorPlane), grid.GetSector(4));
    EXPECT_EQ(dynamic_cast<KRSectorMotionArea*>(grid.GetSector(0))->mlistProjectionAreas.Count(), 1);
    QLListUnique<KRSightObstacle*> obstacles;
    grid.GetObstacles(obstacles, 0, QLGeoBoundingBox2D(0, 0, 300, 300), KRsightObstacleSight);
    // The roof and the wall: both block sight, though the wall is not among the projection areas.
    EXPECT_EQ(obstacles.Count(), 2);

    // The elevation line links the roof and the ground.
    QLListUnique<KRLine*> lines;
    grid.GetLines(lines, 0, QLGeoBoundingBox2D(20, 15, 60, 25), kLineElevation);
    ASSERT_EQ(lines.Count(), 1);
    EXPECT_EQ(static_cast<KRElevationLine*>(lines[0])->mpFirstObstacle, roof);
    // The fixture's line names areas 1 and 0. Area 1 resolves to the roof, while the ground has no
    // obstacle to point at and is held as null.
    EXPECT_EQ(static_cast<KRElevationLine*>(lines[0])->mpSecondObstacle, nullptr);

    // Material zones: on the ground with border lines, on the roof, and on
    // the wall (which is no projection area: in no block).
    QLListUnique<KRSector*> materials;
    grid.GetSectors(materials, 0, QLGeoBoundingBox2D(0, 0, 300, 300), KRsectorTypeMaterial);
    ASSERT_EQ(materials.Count(), 2);
    EXPECT_EQ(static_cast<KRSectorMaterial*>(materials[0])->mulMaterialValue2, 9u);
    EXPECT_EQ(roof->mlistMaterialSectors.Count(), 1);
    // Material groups count loaded sight obstacles, not projection areas. The roof and the wall
    // are 0 and 1 there, so group 1 is the wall.
    EXPECT_EQ(grid.marrayLoadedSightObstacles[1]->mlistMaterialSectors.Count(), 1);
    auto* shadow = dynamic_cast<KRSectorShadow*>(grid.GetSector(6));
    ASSERT_NE(shadow, nullptr);
    EXPECT_FLOAT_EQ(shadow->mCenter.x, 1240.0f / 3.0f) << "placed at Finalize on a night level";

    // Doors: the lift's two, the building's two, the free one.
    ASSERT_EQ(grid.mArrayDoors.Count(), 5);
    EXPECT_EQ(grid.mArrayDoors[0]->mulKind, KRDoor::kLiftFirst);
    EXPECT_EQ(grid.mArrayDoors[1]->mpFirstSector, grid.GetSector(2));
    auto* building = dynamic_cast<KRSectorBuilding*>(grid.GetSector(10));
    ASSERT_NE(building, nullptr);
    EXPECT_EQ(building->muwCapacity, 100);
    EXPECT_EQ(building->mlistDoors.Count(), 2);
    EXPECT_EQ(static_cast<KRSector*>(grid.mArrayDoors[2]->mpSectorDoor), grid.GetSector(11));
    // Dropping the sector leaves the door itself in place, with its actions and points still
    // usable.
    EXPECT_EQ(grid.mArrayDoors[3]->mpSectorDoor, nullptr) << "a door sector without vertices is dropped";
    EXPECT_EQ(grid.mArrayDoors[3]->marrayActions[1], 194u);
    EXPECT_EQ(grid.mArrayDoors[4]->mbLockPickable, 1);
    EXPECT_FALSE(glistAllDoorLinks.IsEmpty());
    EXPECT_EQ(grid.GetSector(QLGeoPoint2D(300, 150), 0, out), 13) << "a door sector lies over the areas";

    // Masks: on layer 0, and the projectile one also on slot N.
    QLListUnique<KRMask*> masks;
    grid.GetMasksAppliedToBox(masks, 0, QLGeoBoundingBox2D(0, 0, 50, 50));
    EXPECT_EQ(masks.Count(), 1);
    // Empties the list so that the next count covers the projectile query alone; the masks
    // themselves stay in the grid.
    masks.Destroy();
    // Layer 2 is one past the fixture's layers 0 and 1, the extra slot N where projectile masks
    // are filed as well.
    grid.GetMasksAppliedToProjectile(masks, 2, QLGeoBoundingBox2D(0, 0, 60, 60), QLGeoPoint3D(35, 30, 0));
    ASSERT_EQ(masks.Count(), 1);
    EXPECT_EQ(masks[0]->mpObstacle, roof);
}

// Many masks of varied boxes and pictures, some with a character outline,
// as level records and as a description of one layer over the 8 x 8 map.
struct ManyMasks {
    // Record i describes the same mask as the i-th mask line of the description, so a test can
    // compare the two readings by index.
    std::vector<LevelWriter::Mask> records;
    // The motion hunk comes first because it creates the layer that the masks are filed on.
    std::string description = "hunk MOVE\nlayer\narea 0,0 0,511 511,511 511,0\nhunk MASK\nlayer\n";

    // The default of -1 matches no index, so no mask is damaged unless the caller picks one.
    explicit ManyMasks(int count, int damaged = -1) {
        static const char digits[] = "0123456789ABCDEF";
        for (int i = 0; i < count; ++i) {
            LevelWriter::Mask m;
            // Every fifth mask sets bit 0x1, the one that calls for a character outline further
            // down; the others carry 0x4 alone.
            m.flags = i % 5 == 0 ? 0x5 : 0x4;
            // The remainders spread the masks while keeping them on the map: x stays below 440 and
            // width at most 64, so the right edge is at most 503; y stays below 450 and height at
            // most 40, so the bottom is at most 489. Mask 100 gets x = 3700 % 440 = 180, y = 350,
            // width 24 and height 31.
            m.x = static_cast<uint16_t>(i * 37 % 440);
            m.y = static_cast<uint16_t>(i * 53 % 450);
            m.width = static_cast<uint16_t>(8 + i * 7 % 57);
            m.height = static_cast<uint16_t>(4 + i * 11 % 37);
            // The picture mixes short and long runs so that rows encode differently. In mask 0 the
            // first row starts "#..#..#", and on every third row the half right of the middle is
            // solid.
            std::vector<std::string> rows(m.height, std::string(m.width, '.'));
            for (uint16_t y = 0; y < m.height; ++y)
                for (uint16_t x = 0; x < m.width; ++x)
                    if ((x * 5 + y * 3 + i) % 7 < 3 || (x > m.width / 2 && y % 3 == 0)) rows[y][x] = '#';
            m.data = i == damaged ? LevelWriter::DamagedMaskData(rows, LevelWriter::MaskDamage::PacketPastRow)
                                  : LevelWriter::MaskData(rows);
            // The outline rises from the lower left corner of the box to the upper right one. A
            // mask without bit 0x1 leaves it empty, and no character line is written for it.
            if ((m.flags & 0x1) != 0) m.characterOutline = {{m.x, static_cast<uint16_t>(m.y + m.height)},
                                                           {static_cast<uint16_t>(m.x + m.width), m.y}};
            std::string hex;
            // Two digits per byte, high half first, so 0x3F becomes "3F". The comma joins both
            // appends into the loop's one statement.
            for (uint8_t byte : m.data) hex += digits[byte >> 4], hex += digits[byte & 15];
            description += "mask " + std::to_string(m.flags) + " box=" + std::to_string(m.x) + "," +
                           std::to_string(m.y) + "," + std::to_string(m.width) + "," + std::to_string(m.height) +
                           " data=" + hex + "\n";
            // The character line has to come right after the mask line it belongs to.
            if (!m.characterOutline.empty()) {
                description += "character";
                for (const auto& [x, y] : m.characterOutline)
                    description += " " + std::to_string(x) + "," + std::to_string(y);
                description += "\n";
            }
            records.push_back(m);
        }
    }
};

TEST_F(GridHunks, MasksReadIntoTheLevelsArenaHoldWhatEachRecordReadAloneHolds) {
    const ManyMasks many(3000);
    ASSERT_TRUE(Read(Make(many.description)));
    ASSERT_NE(grid.mpMaskArena, nullptr);
    // The masks are compared in the layer's temporary array, before Finalize is called.
    const QLArray<KRMask*>& masks = grid.mArrayLayerTemp[0].arrayMasks;
    ASSERT_EQ(masks.Count(), 3000);
    EXPECT_LE(grid.mpMaskArena->BlockCount(), 2u) << "a few blocks, not one per mask";
    std::vector<uint8_t> row, aloneRow;
    for (int i = 0; i < masks.Count(); ++i) {
        SCOPED_TRACE(i);
        const KRMask& mask = *masks[i];
        const Bytes record = LevelWriter::MaskRecord(many.records[static_cast<size_t>(i)]);
        QLRecordReader reader(record.data(), record.size(), "level.krd", "MASK");
        // This copy lives on the stack and is read outside the grid's hunk reader, so it keeps its
        // own storage and the arena must not claim it.
        KRMask alone;
        // The result is the number of bytes read; equality shows the record was used up exactly,
        // with nothing left over.
        ASSERT_EQ(alone.LoadFromFile(reader, &grid), static_cast<int>(record.size()));
        EXPECT_TRUE(grid.mpMaskArena->Owns(&mask));
        EXPECT_FALSE(grid.mpMaskArena->Owns(&alone));
        ASSERT_EQ(mask.mulType, alone.mulType);
        ASSERT_EQ(mask.mBoundingBox.GetMin(), alone.mBoundingBox.GetMin());
        ASSERT_EQ(mask.mBoundingBox.GetMax(), alone.mBoundingBox.GetMax());
        ASSERT_EQ(mask.mfMaxOutlineY, alone.mfMaxOutlineY);
        ASSERT_EQ(mask.mCharacterOutline.Size(), alone.mCharacterOutline.Size());
        // The sizes must agree before memcmp, which reads that many bytes from both sides.
        ASSERT_EQ(mask.muwDataSize, alone.muwDataSize);
        ASSERT_EQ(std::memcmp(mask.Data(), alone.Data(), mask.muwDataSize), 0);
        const uint32_t height = static_cast<uint32_t>(alone.mBoundingBox.GetMax().y - alone.mBoundingBox.GetMin().y);
        for (uint32_t y = 0; y <= height; ++y) {
            // The return values are compared as well as the rows, so the two copies must also
            // agree on the outcome of decoding each row.
            ASSERT_EQ(mask.DecodeRow(y, row), alone.DecodeRow(y, aloneRow)) << "row " << y;
            ASSERT_EQ(row, aloneRow) << "row " << y;
        }
    }
    // A mask filed from elsewhere is still the grid's to delete, beside them.
    ASSERT_TRUE(grid.AddMask(new KRMask, 0, true));
    ASSERT_TRUE(grid.Finalize());
    QLListUnique<KRMask*> found;
    // The box covers the whole map, so each mask that has a box meets it.
    grid.GetMasksAppliedToBox(found, 0, QLGeoBoundingBox2D(0, 0, 511, 511));
    EXPECT_EQ(found.Count(), 3000) << "every mask read has a box; the one filed has none";
}

TEST_F(GridHunks, ADamagedMaskAmongManyIsRefusedAndTheReadOnesAreFreed) {
    // Index 250 counts from 0, so masks 0 to 249 are read before the damaged one stops the hunk.
    const ManyMasks many(400, 250);
    LogCapture log;
    EXPECT_FALSE(Read(Make(many.description)));
    EXPECT_EQ(log.Count("fixture.krd", "a packet of mask row"), 1u);
    // The good masks are still filed on the layer. Finalize is not called here, so the grid is
    // destroyed from this half-read state.
    EXPECT_EQ(grid.mArrayLayerTemp[0].arrayMasks.Count(), 250);
}

TEST_F(GridHunks, DamagedFixturesAreRefusedNamingFileAndHunk) {
    struct Case {
        const char* name;
        std::string description;
        const char* hunk;
        // Part of the message is enough; it must stand in the log together with the file and hunk.
        const char* problem;
    };
    // The numbers sit just past what the fixture holds. It has two loaded sight obstacles, so
    // group 2 is one too many; areas 0 and 1, so a line naming 2 is too; and layers 0 and 1, while
    // three added layer lines push the mask to layer 3.
    const Case cases[] = {
        {"another version", Variant("hunk LIFT", "hunk LIFT version=3"), "hunk LIFT",
         "Version Check Failed on Hunk lifts (file version 3, expected version 2)."},
        {"a lift naming a motion area", Variant("lift 3 code=1", "lift 0 code=1"), "hunk LIFT",
         "Illegal lift sector : 0 !"},
        {"a door naming no sector", Variant("first=250,50,0,0", "first=250,50,99,0"), "hunk BUIL", "names sector 99"},
        {"a cut hunk", Variant("hunk BUIL", "hunk BUIL cut=3"), "hunk BUIL", "left"},
        {"a longer hunk", Variant("hunk BOND", "hunk BOND\nraw 00"), "hunk BOND",
         "Processed and expected length are not matching in hunk BOND.(21 != 20)"},
        {"a material group beyond the obstacles", Variant("group 1", "group 2"), "hunk MAT", "sight obstacle 2 of 2"},
        {"an elevation line beyond the areas", Variant("line 20,20 60,20 1 0 0", "line 20,20 60,20 1 2 0"),
         "hunk BOND", "projection area 2 is beyond"},
        {"occupants beyond the actor table", Variant("building", "building occupants=0"), "hunk BUIL",
         "beyond the 0 actors"},
        {"a mask beyond the layers", Variant("mask 4 box", "layer\nlayer\nlayer\nmask 4 box"), "hunk MASK",
         "on layer 3"},
        {"a shadow zone beyond the layers", Variant("shadow 0 400", "shadow 5 400"), "hunk MAT",
         "shadow zone on layer 5"},
        {"occupants without a door", "hunk MOVE\nlayer\nlayer\nhunk BUIL\nbuilding occupants=0\n", "hunk BUIL",
         "no door to put them at"},
        {"the sight hunk before the motion hunk", std::string("hunk SGHT\n") + kFixture, "hunk SGHT",
         "before the motion hunk"},
        {"a graph link to a node past its group", Variant("link 0/0/1/1 0/0/1/0", "link 0/0/1/4 0/0/1/0"),
         "hunk MOVE", "names node 4 of group 1, area 0, layer 0, which does not exist"},
        {"a graph node without its masks", Variant("node 150,100 masks=7", "node 150,100 masks=7,7"), "hunk MOVE",
         "2 place masks for 1 size indices"},
        {"a cut graph", Variant("hunk MOVE", "hunk MOVE cut=1"), "hunk MOVE", "left"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        // Fresh objects for each case, hiding the fixture's members of the same names: a refused
        // read leaves its grid partly filled, which must not reach the next case.
        KREngine engine;
        KRPathFinder pathFinder;
        KRFastFindGrid grid;
        grid.SizeMap(8, 8);
        const Bytes bytes = Make(c.description);
        QLRecordReader file(bytes.data(), bytes.size(), "fixture.krd", "level");
        EXPECT_FALSE(KRGridHunks::ReadHunks(file, grid, engine.marrayElements)) << c.name;
        // Exactly one report is expected, so a fault reported again further up the call chain
        // would fail as well.
        EXPECT_EQ(log.Count(std::string("fixture.krd, ") + c.hunk, c.problem), 1u) << c.name;
    }
}

TEST_F(GridHunks, ReportedFaultsThatStillLoad) {
    struct Case {
        const char* name;
        std::string description;
        const char* report;
    };
    // A projection area naming a door sector: the building hunk comes
    // right after the motion hunk, so that sector 5 is a door's.
    std::string doorArea = kFixture;
    // The building hunk runs up to the mask hunk, so both positions are taken before the text is
    // cut. The place to insert it is searched for afterwards, because the cut shifts what follows.
    const size_t building = doorArea.find("hunk BUIL");
    const size_t mask = doorArea.find("hunk MASK");
    const std::string buildings = doorArea.substr(building, mask - building);
    doorArea.erase(building, mask - building);
    doorArea.insert(doorArea.find("hunk SGHT"), buildings);
    // "projection=0,0" is 14 characters long. With the buildings moved up, sectors 0 to 3 come
    // from the motion hunk, 4 is the building and 5 its first door's sector, so the area now names
    // a door instead of a motion area.
    doorArea.replace(doorArea.find("projection=0,0"), 14, "projection=0,5");
    const Case cases[] = {
        {"a sight obstacle naming a door sector", doorArea, "Illegal sight obstacle/motion area association"},
        {"a free door of kind 1", Variant("door 0 first=290", "door 1 first=290"), "kind DEFAULT or GATE"},
        {"a door of two points", Variant("door 2 first", "door 2 points=2 first"), "A door is not valid (2 points)"},
        {"a door naming a patch", Variant("door 2 first", "door 2 patch=0,1,0 first"), "names patch 0 of 0"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        KREngine engine;
        KRPathFinder pathFinder;
        KRFastFindGrid grid;
        grid.SizeMap(8, 8);
        const Bytes bytes = Make(c.description);
        QLRecordReader file(bytes.data(), bytes.size(), "fixture.krd", "level");
        EXPECT_TRUE(KRGridHunks::ReadHunks(file, grid, engine.marrayElements)) << c.name;
        // Counted before Finalize, so that whatever it logs about the doors does not add to the
        // reading's own reports.
        EXPECT_EQ(log.Count(c.report), 1u) << c.name;
        EXPECT_EQ(grid.mArrayDoors.Count(), 5) << c.name << ": every door is kept";
        EXPECT_TRUE(grid.Finalize()) << c.name;
    }
}

TEST_F(GridHunks, TheFixturesGraphRoutesAroundItsObstacle) {
    ASSERT_TRUE(Read(Make(kFixture)));
    ASSERT_TRUE(grid.Finalize());
    // The lists are static members filled by the motion hunk; the search needs them handed over
    // together with the finished grid.
    KRPathFinder::SetObstacles(&grid, KRPathFinder::mlpListMoveLayers, KRPathFinder::mlpListAlternativeMoveLayers);
    ASSERT_EQ(KRPathFinder::mListSectorConversion.Count(), 3);
    // Conversion turns a sector number into the area's index within the motion areas. The obstacle
    // takes number 1 but is no area, so sector 2 becomes area 1.
    EXPECT_EQ(KRPathFinder::ConvertSector(2), 1) << "the second area is sector 2, after the first's obstacle";
    const QLGeoPoint2D start(125, 70), goal(125, 180);
    ASSERT_EQ(KRPathFinder::FindPath(0, 0, 0, start, goal), 1);
    const QLGeoPolyLine2DList& path = KRPathFinder::mPath;
    // A start, at least one bend and the goal: the obstacle lies between the two points, so a path
    // of two points would cut through it.
    ASSERT_GE(path.Size(), 3u);
    EXPECT_EQ(path.Get(0), start);
    EXPECT_EQ(path.Get(path.Size() - 1), goal);
    // Written as i + 1 < Size so that an empty path would not wrap the unsigned bound.
    for (unsigned i = 0; i + 1 < path.Size(); ++i)
        EXPECT_TRUE(KRPathFinder::IsReachableGrid(path.Get(i), path.Get(i + 1))) << i;
    // The straight line is blocked, which proves that the bends were needed.
    EXPECT_FALSE(KRPathFinder::IsReachableGrid(start, goal));
}

TEST_F(GridHunks, HunksOfNothing) {
    struct Case {
        const char* description;
        uint32_t length;
    };
    // Lengths count a hunk's contents, without the eight bytes of tag and length before them. The
    // leading motion hunk in the later cases is there to supply a layer.
    const Case cases[] = {
        {"hunk MOVE\n", 14},                 // N = 0, then an empty path graph
        {"hunk MOVE\nlayer\nhunk SGHT\n", 6},  // count 0, after the ground area
        {"hunk MOVE\nlayer\nhunk BUIL\n", 8},
        {"hunk MOVE\nlayer\nhunk MAT\n", 6},
        {"hunk MOVE\nlayer\nhunk MASK\n", 6},
        {"hunk MOVE\nlayer\nhunk BOND\n", 6},
        {"hunk MOVE\nlayer\nhunk LIFT\n", 6},
    };
    for (const Case& c : cases) {
        KREngine engine;
        KRPathFinder pathFinder;
        KRFastFindGrid grid;
        grid.SizeMap(2, 2);
        std::vector<std::pair<std::string, int>> read;
        const Bytes bytes = Make(c.description);
        QLRecordReader file(bytes.data(), bytes.size(), "empty.krd", "level");
        for (uint32_t tag = 0;;) {
            int consumed = 0;
            const auto result = KRGridHunks::ReadHunk(file, grid, engine.marrayElements, tag, consumed);
            // An assertion rather than an expectation: it leaves the test, where going on would
            // repeat the failed read.
            ASSERT_NE(result, KRGridHunks::kFailed) << c.description;
            if (result == KRGridHunks::kEnd) break;
            read.emplace_back(QLRecordReader::TagText(tag), consumed);
        }
        // The last hunk read is the one the case is about.
        EXPECT_EQ(static_cast<uint32_t>(read.back().second), c.length) << c.description;
        if (read.back().first == "SGHT") {
            EXPECT_EQ(grid.mArrayProjectionAreas.Count(), 1) << "the ground";
        }
        EXPECT_TRUE(grid.Finalize());
    }
}

TEST_F(GridHunks, OneLayerMakesLiftsAndAShadowWithoutVerticesIsPlacedAtTheOrigin) {
    engine.mbNight = 1;
    ASSERT_TRUE(Read(Make("hunk MOVE\nlayer\narea 0,0 0,50 50,50 50,0\n"
                          "hunk MAT\ngroup ground\nshadow 0\ngroup ground\nshadow 0 10,10 10,20 20,20\n")));
    ASSERT_TRUE(grid.Finalize());
    // With one layer, the first is also the last, so its area becomes a lift.
    EXPECT_NE(dynamic_cast<KRSectorLift*>(grid.GetSector(0)), nullptr);
    auto* empty = dynamic_cast<KRSectorShadow*>(grid.GetSector(1));
    ASSERT_NE(empty, nullptr);
    // Without vertices there is no mean to take, so centre and radius are expected to be exactly
    // zero rather than the result of a division by zero.
    EXPECT_EQ(empty->mCenter, QLGeoPoint2D(0, 0));
    EXPECT_EQ(empty->mfMeanRadius, 0.0f);
    auto* shadow = dynamic_cast<KRSectorShadow*>(grid.GetSector(2));
    ASSERT_NE(shadow, nullptr);
    // The centre is the mean of the corners: (10 + 10 + 20) / 3, about 13.33.
    EXPECT_FLOAT_EQ(shadow->mCenter.x, 40.0f / 3.0f);
    EXPECT_EQ(shadow->mPosition3D.z, 0.0f) << "no top face under the centre";
}

// An actor of no particular kind, to stand in a building.
class Occupant : public KRElementActor {
public:
    // These overrides give neutral answers; the test looks at what the building hunk writes to the
    // actor and its sprite.
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    bool Hourglass() override { return true; }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
};

TEST_F(GridHunks, ABuildingPutsItsOccupantsAtItsLastDoorsSecondPoint) {
    auto* occupant = new Occupant;
    // The actor must be in the tables before the read, because occupants=0 is looked up while the
    // building is being read.
    engine.marrayElements.InsertLast(occupant);
    engine.marrayActors.InsertLast(occupant);
    occupant->mpSprite->mHotSpot = QLGeoVector2D(3.0f, 4.0f);
    ASSERT_TRUE(Read(Make(Variant("building", "building occupants=0"))));
    auto* building = dynamic_cast<KRSectorBuilding*>(grid.GetSector(10));
    ASSERT_NE(building, nullptr);
    EXPECT_EQ(building->mlistOccupants.Find(occupant), 0);
    const KRSprite& sprite = *occupant->mpSprite;
    // The building's last door is the one whose sector was dropped for lack of vertices; its
    // points still serve to place people.
    EXPECT_EQ(sprite.mPositionMap, QLGeoPoint2D(270, 90)) << "the second door's second point";
    EXPECT_EQ(sprite.muwLevel, 1) << "the last layer";
    EXPECT_EQ(sprite.mpSector, building);
    EXPECT_EQ(sprite.mulPositionValidity, 7u) << "every form follows";
    // The sprite's corner is the map position less the hot spot: 270 - 3 = 267 and 90 - 4 = 86.
    EXPECT_EQ(sprite.mPositionSprite, QLGeoPoint2D(267, 86));
    EXPECT_EQ(occupant->mbShown, 0);
}

// Brannock of a level, as the engine offers his boxes to the door check.
class LevelBrannock : public KRBrannock {
public:
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
};

TEST(KRFastFindGridDoorCheckTest, TheEngineOffersBrannocksStandingAndLyingBoxesWhileHeIsInTheLevel) {
    KREngine engine;
    QLGeoBoundingBox2D upright, lying;
    EXPECT_FALSE(engine.GetFirstCharacterMoveBoxes(upright, lying));
    auto* brannock = new LevelBrannock;
    engine.marrayElements.InsertLast(brannock);
    // The boxes are relative to where he stands: upright he reaches 10 up from his feet, lying 15
    // to either side. Their different sizes would show the two being swapped.
    brannock->mpSprite->mMoveBox = QLGeoBoundingBox2D(-5, -10, 5, 0);
    brannock->mpSprite->mAlternateMoveBox = QLGeoBoundingBox2D(-15, -5, 15, 5);
    engine.mpBrannock = brannock;
    ASSERT_TRUE(engine.GetFirstCharacterMoveBoxes(upright, lying));
    EXPECT_EQ(upright.GetMin(), QLGeoPoint2D(-5, -10));
    EXPECT_EQ(upright.GetMax(), QLGeoPoint2D(5, 0));
    EXPECT_EQ(lying.GetMin(), QLGeoPoint2D(-15, -5));
    EXPECT_EQ(lying.GetMax(), QLGeoPoint2D(15, 5));
    engine.mpBrannock = nullptr;
}

TEST(KRFastFindGridDoorCheckTest, FinalizeReportsDoorsWhereTheFirstCharacterCannotStand) {
    // The first run has no character, so there are no boxes to try and the same doors must pass
    // without a report.
    for (bool character : {false, true}) {
        std::unique_ptr<KREngine> engine = std::make_unique<KREngine>();
        if (character) {
            // Brannock stands 10 high and lies 30 long.
            auto* brannock = new LevelBrannock;
            engine->marrayElements.InsertLast(brannock);
            brannock->mpSprite->mMoveBox = QLGeoBoundingBox2D(-5, -10, 5, 0);
            brannock->mpSprite->mAlternateMoveBox = QLGeoBoundingBox2D(-15, -5, 15, 5);
            engine->mpBrannock = brannock;
        }
        KRPathFinder pathFinder;
        KRFastFindGrid grid;
        grid.SizeMap(8, 8);
        // Border normals face inwards; the door's outer point leaves room
        // to stand but not to lie, its inner point is on the east wall.
        const Bytes bytes = Make(
            "hunk MOVE\nlayer\narea 0,0 300,0 300,300 0,300\n"
            "hunk BUIL\nfree\ndoor 0 first=12,150,0,0 middle=150,150,0,0 second=296,150,0,0\n");
        QLRecordReader file(bytes.data(), bytes.size(), "doors.krd", "level");
        ASSERT_TRUE(KRGridHunks::ReadHunks(file, grid, engine->marrayElements));
        // Started after the read, so the counts cover what Finalize logs.
        LogCapture log;
        ASSERT_TRUE(grid.Finalize());
        // Upright he is 5 wide to each side, so at x = 296 he reaches 301, past the east wall at
        // 300.
        EXPECT_EQ(log.Count("Door invalid (IN, UPRIGHT) (296.000000,150.000000) !"), character ? 1u : 0u);
        // Lying he would reach 311. Moved to 284 he ends at 299, one unit clear of the wall, and
        // the report offers that point.
        EXPECT_EQ(log.Count("Door invalid (IN, LYING) (296.000000,150.000000) Try : (284.000000,150.000000) !"),
                  character ? 1u : 0u);
        // At x = 12 the lying box starts at -3, past the west wall at 0; at 16 it starts at 1.
        EXPECT_EQ(log.Count("Door invalid (OUT, LYING) (12.000000,150.000000) Try : (16.000000,150.000000) !"),
                  character ? 1u : 0u);
        // Standing at x = 12 he starts at 7, within the area, so this pairing must not be
        // reported.
        EXPECT_EQ(log.Count("OUT, UPRIGHT"), 0u);
    }
}

TEST(KRFastFindGridObstacleTest, SightObstaclesGoToLayerZero) {
    KREngine engine;
    KRFastFindGrid grid;
    grid.SizeMap(4, 4);
    // No motion hunk is read here, so the layers are made by hand; layer 3 must exist for the
    // obstacle to be offered to it.
    grid.SizeLayers(4);
    auto* obstacle = new KRSightObstacle;
    for (const QLGeoPoint2D& p : {QLGeoPoint2D(10, 30), QLGeoPoint2D(10, 120), QLGeoPoint2D(100, 120)}) {
        // The bounding box does not follow from the polygon by itself here, so both are fed the
        // same points.
        obstacle->mPolygon.AddLast(p);
        obstacle->mBoundingBox.Expand(p);
    }
    ASSERT_TRUE(grid.AddObstacle(obstacle, 3, true));
    ASSERT_EQ(grid.marrayLoadedSightObstacles.Count(), 1);
    ASSERT_TRUE(grid.Finalize());
    QLListUnique<KRSightObstacle*> found;
    grid.GetObstacles(found, 3, QLGeoBoundingBox2D(0, 0, 200, 200), 0);
    EXPECT_TRUE(found.IsEmpty());
    grid.GetObstacles(found, 0, QLGeoBoundingBox2D(0, 0, 200, 200), 0);
    EXPECT_EQ(found.Count(), 1);
    found.Destroy();
    // The bounding box spans (10, 30) to (100, 120), but the slanted side runs along y = x + 20
    // and leaves its upper right corner empty. Filing by box alone would wrongly find the obstacle
    // in that block.
    grid.GetObstacles(found, grid.BlockNumber(0, 1, 0), 0);
    EXPECT_TRUE(found.IsEmpty()) << "only the blocks its outline meets";
}

}  // namespace

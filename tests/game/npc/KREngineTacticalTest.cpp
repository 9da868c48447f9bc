// The level file's AI hunks as the engine and its grid read them: the
// tactical records into the NPCs' lists, the surround rings and the horse
// parkings; the jump areas with their lines; the script objects; and the
// patrol paths' place before the elements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataFolderTest.h"
#include "LevelAIWriter.h"
#include "LevelDescription.h"
#include "LittleEndianWriter.h"
#include "LogCapture.h"
#include "TwoLayerGridLevel.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/level/KREngine.h"
#include "game/level/KRLoadingScreen.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/spatial/KRAmbushPoint.h"
#include "game/spatial/KRCoverLine.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRGridHunks.h"
#include "game/spatial/KRHorseParking.h"
#include "game/spatial/KRHotCorner.h"
#include "game/spatial/KRLineScript.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRPointScript.h"
#include "game/spatial/KRRallyPoint.h"
#include "game/spatial/KRSectorJump.h"
#include "game/spatial/KRSectorScript.h"
#include "game/spatial/KRSectorSurround.h"
#include "game/spatial/KRSeekPoint.h"
#include "game/spatial/KRSiestaPoint.h"

namespace {

using LevelWriter::TacticalPlace;
using AI = KRArtificialIntelligence;

// The two-layer fixture read into a grid still open for items: sectors 0
// to 13, area 0 on layer 0 from (0, 0) to (300, 300).
class LevelAIHunks : public ::testing::Test {
protected:
    // A failed ASSERT here ends SetUp, and the framework then skips the test body but still runs
    // TearDown. The grid must be sized and hooked to the engine before the hunks are read, because
    // ReadHunks fills both the grid and the engine's element list.
    void SetUp() override {
        grid.SizeMap(8, 8);
        engine.mpFastFindGrid = &grid;
        Bytes bytes;
        std::string error;
        ASSERT_TRUE(LevelDescription::Parse(kTwoLayerGridLevel, bytes, &error)) << error;
        QLRecordReader file(bytes.data(), bytes.size(), "fixture.krd", "level");
        ASSERT_TRUE(KRGridHunks::ReadHunks(file, grid, engine.marrayElements));
    }
    // Members are destroyed in reverse order, so the grid goes before the engine. Clearing the
    // pointer keeps the engine's destructor from seeing a grid that no longer exists.
    void TearDown() override { engine.mpFastFindGrid = nullptr; }

    // Gives the bytes to the engine's loader as one hunk body. The result is the number of bytes
    // consumed, so a complete read equals the body's size, and a negative result means the hunk
    // was refused.
    int Tactical(const Bytes& body) {
        QLRecordReader hunk(body.data(), body.size(), "level.krd", "hunk AI  ");
        return engine.LoadTacticalInfosFromFile(hunk);
    }
    // Same convention as Tactical, but the grid itself does the reading, so the new areas end up
    // in grid.mArraySectors.
    int Jump(const Bytes& body) {
        QLRecordReader hunk(body.data(), body.size(), "level.krd", "hunk JUMP");
        return grid.LoadJumpStuffFromFile(hunk);
    }
    int Script(const Bytes& body) {
        QLRecordReader hunk(body.data(), body.size(), "level.krd", "hunk SCRP");
        return grid.LoadScriptObjectsFromFile(hunk);
    }

    // Construction follows declaration order, so moving this member below the others would change
    // when the numbering restarts.
    KREngine engine;  // first: it restarts the serial numbers
    KRPathFinder pathFinder;
    KRFastFindGrid grid;
    // Built with the fixture, so the counts in a test also cover messages logged while SetUp reads
    // the level.
    LogCapture log;
};

// Puts one hunk with a mix of record types through the loader, then checks list by list what
// arrived. The lists of the AI class are static while the surrounds and parkings belong to the
// engine, so both places are looked at.
TEST_F(LevelAIHunks, EveryTacticalRecordGoesToItsList) {
    const TacticalPlace place{40, 50, 0, 0};
    const TacticalPlace corner[3] = {{20, 200, 0, 0}, {80, 200, 0, 0}, {80, 260, 0, 0}};
    const std::vector<Bytes> records = {
        LevelWriter::RallyRecord(place, 7),
        LevelWriter::SurroundRecord({{0, 0}, {40, 0}, {40, 40}}, {{10, 10}, {30, 10}, {30, 30}}),
        LevelWriter::CoverRecord({10, 20}, {90, 20}, 0, 0),
        LevelWriter::AmbushRecord(place),
        LevelWriter::SiestaRecord(place, 11),  // the file holds 3
        LevelWriter::SiestaRecord(place, 4),   // the file holds 12
        LevelWriter::CornerRecord(corner),
        LevelWriter::SeekRecord({100, 100, 0, 0}, 2),
        LevelWriter::SeekRecord({108, 104, 0, 0}, 5),  // merged into the first
        LevelWriter::SeekRecord({200, 100, 0, 0}, 5),
        LevelWriter::ParkingRecord(20, 100, 120, 100, 0, 0),
        Bytes{9},  // an unknown type: no body
    };
    // The direction byte follows the type byte and the eight bytes of the place. Both samples fit
    // a half turn in sixteen steps: 3 + 8 = 11, and 12 + 8 = 20, which wraps to 4. The second
    // sample is the one that exercises the wrap.
    ASSERT_EQ(records[4][9], 3);
    ASSERT_EQ(records[5][9], 12);
    const Bytes body = LevelWriter::TacticalBody(records);
    // Equality shows that no record was read too short or too long. The unknown type at the end
    // counts as its single type byte and adds to no list.
    EXPECT_EQ(Tactical(body), static_cast<int>(body.size()));

    ASSERT_EQ(AI::marrayRallyPoints.Count(), 1);
    EXPECT_EQ(AI::marrayRallyPoints[0]->muwValue, 7);
    EXPECT_EQ(AI::marrayRallyPoints[0]->mPosition.mpSector, grid.GetSector(0));
    ASSERT_EQ(engine.marraySectorsSurround.Count(), 1);
    EXPECT_EQ(engine.marraySectorsSurround[0]->marrayPositions.Count(), 3);
    ASSERT_EQ(AI::mlistCoverLines.Count(), 1);
    EXPECT_EQ(AI::mlistCoverLines[0]->p2.x, 90.0f);
    ASSERT_EQ(AI::marrayAmbushPoints.Count(), 1);
    // The box's far edge is a computed float, hence a comparison with a tolerance instead of an
    // exact one.
    EXPECT_NEAR(AI::marrayAmbushPoints[0]->mBox.GetMax().y, 50 + 143.39412f, 1e-3f);
    ASSERT_EQ(AI::marraySiestaPoints.Count(), 2);
    EXPECT_EQ(AI::marraySiestaPoints[0]->muwDirection, 11);
    EXPECT_EQ(AI::marraySiestaPoints[1]->muwDirection, 4);
    // One corner record gives two combat points, taken from its outer points: x = 20 occurs only
    // in the first point and y = 260 only in the last. The middle point gets no combat point of
    // its own.
    ASSERT_EQ(AI::marrayCombatPoints.Count(), 2);
    EXPECT_TRUE(AI::marrayCombatPoints[0]->IsHotCorner());
    EXPECT_EQ(AI::marrayCombatPoints[0]->GetPosition().mfX, 20.0f);
    EXPECT_EQ(AI::marrayCombatPoints[1]->GetPosition().mfY, 260.0f);
    // Three records leave two points. The second lies 8 and 4 units from the first, so only its
    // direction is added there, while the third is 100 units away and stays separate. Its index is
    // 1, so numbering follows the kept points and not the records.
    ASSERT_EQ(AI::marraySeekPoints.Count(), 2);
    EXPECT_EQ(AI::marraySeekPoints[0]->marrayDirections.Count(), 2);
    EXPECT_EQ(AI::marraySeekPoints[1]->muwIndex, 1);
    EXPECT_EQ(engine.mParkingAttendant.marrayParkings.Count(), 1);

    // An empty hunk empties every list, the parkings included.
    EXPECT_EQ(Tactical(LevelWriter::TacticalBody({})), 6);
    // Counts are not negative, so a sum of zero means that each list is empty. Loading therefore
    // replaces the earlier contents and does not append to them.
    EXPECT_EQ(AI::marrayRallyPoints.Count() + AI::mlistCoverLines.Count() + AI::marrayAmbushPoints.Count() +
                  AI::marraySiestaPoints.Count() + AI::marrayCombatPoints.Count() + AI::marraySeekPoints.Count() +
                  engine.marraySectorsSurround.Count() + engine.mParkingAttendant.marrayParkings.Count(),
              0);
}

TEST_F(LevelAIHunks, OddTacticalRecordsAreReportedOrRefused) {
    const TacticalPlace corner[3] = {{20, 200, 0, 0}, {80, 200, 0, 0}, {80, 260, 0, 0}};
    // A corner claiming four points: reported, read as three.
    const Bytes four = LevelWriter::CornerRecord(corner, 4);
    // The size is that of three points: 1 byte of type, 2 of count and 3 x 8 of places. A reader
    // that followed the claimed four would take eight bytes of the next record and shift the rest
    // of the hunk.
    ASSERT_EQ(four.size(), 27u);
    // A parking whose ends meet is left out; the next one loads.
    const Bytes body = LevelWriter::TacticalBody(
        {four, LevelWriter::ParkingRecord(50, 50, 50, 50, 0, 0), LevelWriter::ParkingRecord(0, 10, 90, 10, 0, 0)});
    // The parking without length is still read to its end, so the total matches the body although
    // the record adds nothing.
    EXPECT_EQ(Tactical(body), static_cast<int>(body.size()));
    EXPECT_EQ(AI::marrayCombatPoints.Count(), 2);
    EXPECT_EQ(log.Count("VERBOTEN : Tactical corner points should have 3 points (80,260) !"), 1u);
    EXPECT_EQ(log.Count("has no length"), 1u);
    EXPECT_EQ(engine.mParkingAttendant.marrayParkings.Count(), 1);

    // The fixture's sectors end at 13, so 14 is the first number out of range. Here it is the
    // middle point that names it, the one that yields no combat point, and it is checked all the
    // same.
    const TacticalPlace nowhere[3] = {{20, 200, 0, 0}, {80, 200, 14, 0}, {80, 260, 0, 0}};
    const Bytes refused[] = {
        LevelWriter::TacticalBody({LevelWriter::ParkingRecord(0, 10, 90, 10, 14, 0)}),
        LevelWriter::TacticalBody({LevelWriter::CornerRecord(nowhere)}),
        LevelWriter::TacticalBody({}, 1),
        LevelWriter::CountBeyond(LevelWriter::TacticalBody({LevelWriter::AmbushRecord({})})),
        LevelWriter::CutBody(LevelWriter::TacticalBody({LevelWriter::RallyRecord({}, 1)}), 1),
    };
    // Unlike the odd records above, these make the whole hunk fail. Each call builds a fresh
    // reader, so one refusal cannot disturb the position of the next.
    for (const Bytes& bad : refused) EXPECT_LT(Tactical(bad), 0);
    EXPECT_EQ(log.Count("A horse parking names sector 14"), 1u);
    EXPECT_EQ(log.Count("A tactical corner names sector 14"), 1u);
}

// Lines join neighbouring points, so n points give n - 1 lines: one point gives none and three
// give two.
TEST_F(LevelAIHunks, JumpAreasMakeALinePerPairOfPoints) {
    LevelWriter::JumpArea single{0, {{10, 60, 5, 20, 3}}, 0, {{0, 0}, {50, 0}, {50, 40}, {0, 40}}};
    LevelWriter::JumpArea three = single;
    three.points = {{10, 60, 5, 20, 3}, {40, 60, 6, 22, 4}, {70, 80, 7, 24, 5}};
    three.level = 1;
    const Bytes body = LevelWriter::JumpBody({single, three});
    // 16 + 4 + the polygon (2 + 4 x 4), and two more points for the second.
    ASSERT_EQ(body.size(), 6u + (16 + 4 + 18) + (16 + 20 + 4 + 18));
    EXPECT_EQ(Jump(body), static_cast<int>(body.size()));
    std::vector<KRSectorJump*> areas;
    // Jump areas share the sector list with the ordinary sectors, and the cast picks them out. The
    // order of the list is kept, so areas[0] is the single-point area.
    for (KRSector* sector : grid.mArraySectors)
        if (auto* jump = dynamic_cast<KRSectorJump*>(sector)) areas.push_back(jump);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0]->marrayJumpLines.Count(), 0);
    ASSERT_EQ(areas[1]->marrayJumpLines.Count(), 2);
    // This line runs from point {40, 60, 6, 22, 4} to {70, 80, 7, 24, 5}. The height is added to
    // y, giving 60 + 22 = 82 and 80 + 24 = 104. The start Z comes from the first point, the end
    // height and end value from the second, and the balcony segment keeps the y without the
    // height.
    const KRLineJump* second = areas[1]->marrayJumpLines[1];
    EXPECT_EQ(second->p1, QLGeoPoint2D(40, 82));  // on the ground, h below the edge
    EXPECT_EQ(second->p2, QLGeoPoint2D(70, 104));
    EXPECT_EQ(second->mfStartZ, 6.0f);
    EXPECT_EQ(second->mfEndBalconyHeight, 24.0f);
    EXPECT_EQ(second->mfEndValue, 5.0f);
    EXPECT_EQ(second->mpMotionArea, grid.GetSector(0));
    EXPECT_EQ(second->mpSectorJump, areas[1]);
    EXPECT_EQ(second->GetSegmentBalconMap().p2, QLGeoPoint2D(70, 80));

    LevelWriter::JumpArea nowhere = single;
    // The two areas loaded above have lengthened the sector list, but 40 is still well past its
    // end.
    nowhere.area = 40;
    EXPECT_LT(Jump(LevelWriter::JumpBody({nowhere})), 0);
    EXPECT_EQ(log.Count("A jump area names sector 40"), 1u);
    EXPECT_LT(Jump(LevelWriter::JumpBody({single}, 2)), 0);
    EXPECT_LT(Jump(LevelWriter::CutBody(LevelWriter::JumpBody({three}), 3)), 0);
}

// Loads one object of each kind and checks that the array keeps the order of the file, since the
// objects are looked up by position.
TEST_F(LevelAIHunks, ScriptObjectsKeepTheirNumbers) {
    LevelWriter::ScriptZone zone;
    zone.polygon = {{10, 10}, {60, 10}, {60, 60}, {10, 60}};
    zone.level = 0;
    const Bytes point = LevelWriter::ScriptPointObject(25, 35, 1, 9, true);
    ASSERT_EQ(point.size(), 2u + 9);
    const Bytes body = LevelWriter::ScriptBody(
        {LevelWriter::ScriptZoneObject(zone), point, LevelWriter::ScriptLineObject({0, 0}, {30, 0}, 0, 5, false)});
    EXPECT_EQ(Script(body), static_cast<int>(body.size()));
    ASSERT_EQ(grid.mArrayScriptObjects.Count(), 3);
    // The kind has to be asserted before the static_cast, which checks nothing itself. With a
    // wrong kind the test stops here instead of reading another class's fields.
    ASSERT_EQ(grid.mArrayScriptObjects[0]->mulObjectKind, KRObjectScript::kKindSector);
    auto* sector = static_cast<KRSectorScript*>(grid.mArrayScriptObjects[0]);
    EXPECT_EQ(sector->Size(), 4u);  // v = 4 opened the polygon
    EXPECT_EQ(sector->mulType, 8u);  // no script: the extra bit cleared
    ASSERT_EQ(grid.mArrayScriptObjects[1]->mulObjectKind, KRObjectScript::kKindPoint);
    auto* scriptPoint = static_cast<KRPointScript*>(grid.mArrayScriptObjects[1]);
    // Level 1 and sector 9 differ, so reading the two in the wrong order would fail here.
    EXPECT_EQ(scriptPoint->muwLevel, 1);  // the level comes before the sector
    EXPECT_EQ(scriptPoint->mpSector, grid.GetSector(9));
    EXPECT_EQ(scriptPoint->x, 25.0f);
    EXPECT_EQ(scriptPoint->mbHasScript, 1);
    ASSERT_EQ(grid.mArrayScriptObjects[2]->mulObjectKind, KRObjectScript::kKindLine);
    auto* line = static_cast<KRLineScript*>(grid.mArrayScriptObjects[2]);
    EXPECT_EQ(line->muwRecordValue, 5);

    // An empty hunk is just its 6 bytes of header, and loading it drops the objects of the
    // previous load.
    EXPECT_EQ(Script(LevelWriter::ScriptBody({})), 6);
    EXPECT_EQ(grid.mArrayScriptObjects.Count(), 0);
    EXPECT_LT(Script(LevelWriter::ScriptBody({LevelWriter::ScriptPointObject(1, 1, 0, 99, false)})), 0);
    EXPECT_EQ(log.Count("A script point names sector 99"), 1u);
    EXPECT_LT(Script(LevelWriter::ScriptBody({}, 2)), 0);
    EXPECT_LT(Script(LevelWriter::CountBeyond(LevelWriter::ScriptBody({point}))), 0);
}

// The whole load: the patrol paths must come before the elements.
class LevelAILoad : public DataFolderTest {
protected:
    // The options are global, so the whole structure is copied before the folder is changed, and
    // TearDown puts it back for later tests.
    void SetUp() override {
        DataFolderTest::SetUp();
        mSavedOptions = gGlobalOptions;
        gGlobalOptions.mstrLevelsFolder = "Data\\Levels";
    }
    void TearDown() override {
        gGlobalOptions = mSavedOptions;
        gLoadingScreen.Close();
        DataFolderTest::TearDown();
    }
    // Writes a level of two hunks in the requested order and loads it. False can mean a refused
    // load or a wrong number of paths, so the caller also checks the log to tell why.
    bool Load(bool waysFirst) {
        Bytes elements;
        std::string error;
        // EXPECT is used because ASSERT returns without a value and does not compile in a function
        // returning bool.
        EXPECT_TRUE(LevelDescription::Parse("hunk ELEM\n", elements, &error)) << error;
        LittleEndianWriter ways;
        const Bytes body = LevelWriter::WaysBody({{{10, 10}, {20, 20}}});
        ways.Tag("WAYS").U32(static_cast<uint32_t>(body.size())).Raw(body);
        Bytes level = waysFirst ? ways.bytes() : elements;
        const Bytes& second = waysFirst ? elements : ways.bytes();
        level.insert(level.end(), second.begin(), second.end());
        WriteFile("data/levels/test.krd", std::string(level.begin(), level.end()));
        // A new engine for each call, so paths from an earlier load cannot satisfy the count.
        KREngine engine;
        return engine.LoadStateFromFile("test") && engine.mHikingGuide.mArrayPaths.Count() == 1;
    }
    KRglobalOptions mSavedOptions;
};

// Both files hold the same two hunks and differ only in their order, so the order alone decides.
// The message is counted once over both loads, which shows that the accepted one did not log it.
TEST_F(LevelAILoad, PathsAfterTheElementsAreRefused) {
    LogCapture log;
    EXPECT_TRUE(Load(true));
    EXPECT_FALSE(Load(false));
    EXPECT_EQ(log.Count("\"WAYS\" must come before the element hunk"), 1u);
}

}  // namespace

// Patrol paths: the WAYS hunk into the hiking guide's catalogue, the
// cursor that walks a path back and forth, the door waypoints moved into
// houses, the leg test and the cursor's saved status.
#include "game/spatial/KRPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataFolderTest.h"
#include "LevelAIWriter.h"
#include "LevelDescription.h"
#include "LogCapture.h"
#include "PlacedElement.h"
#include "ScriptFixture.h"
#include "TwoLayerGridLevel.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/actors/KRElementActor.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRGridHunks.h"
#include "game/spatial/KRHikingGuide.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRWaypoint.h"

namespace {

using LevelWriter::PathPoint;
using LevelWriter::PatrolPath;

// Waypoints lie 10 units apart on the x axis: Straight(3) gives (0, 0), (10, 0) and (20, 0). An
// index thus shows in the coordinates.
PatrolPath Straight(int count) {
    PatrolPath path;
    for (int i = 0; i < count; ++i) path.push_back(PathPoint{static_cast<int16_t>(10 * i), 0});
    return path;
}

// Returns what the guide's loader answers: the number of bytes read for a good hunk, a negative
// number for a refused one.
int ReadWays(KRHikingGuide& guide, const Bytes& body) {
    QLRecordReader hunk(body.data(), body.size(), "level.krd", "hunk WAYS");
    return guide.LoadAllPathesFromFile(hunk);
}

class Paths : public ::testing::Test {
protected:
    // Catalogue: paths of 1, 2, 4 and 3 waypoints.
    void SetUp() override {
        // A failed assertion here keeps the test body from running, so the tests can index paths 0
        // to 3 without checking the load again.
        ASSERT_GT(ReadWays(guide, LevelWriter::WaysBody({Straight(1), Straight(2), Straight(4), Straight(3)})), 0);
    }
    // Init puts the cursor back to waypoint 0 and the direction to forward, so the wanted state
    // has to be set after it. The path gets an index and no guide, so the catalogue must be loaded
    // before this call.
    KRPath At(uint16_t index, uint8_t current, bool forward) {
        KRPath path;
        path.Init(index);
        path.mubCurrentWaypoint = current;
        path.mbForward = forward ? 1 : 0;
        return path;
    }
    KRHikingGuide guide;
};

TEST_F(Paths, StepsTurnAtTheEnds) {
    struct Case {
        uint16_t path;
        uint8_t current;
        bool forward;
        bool plus;  // operator++, else operator--
        uint8_t wantCurrent;
        bool wantForward;
    };
    // The -- operator steps against mbForward, so it climbs when the path runs backward: on path
    // 2, waypoint 1 running backward goes to 2. A step that would leave the path goes the other
    // way and flips the direction instead: at 0 running forward, -- has nothing below it, so it
    // goes to 1 and the path now runs backward, and a further -- would climb on to 2.
    const Case cases[] = {
        {1, 0, true, true, 1, true},    // two waypoints: forward,
        {1, 1, true, true, 0, false},   // turned back at the end,
        {1, 0, false, true, 1, true},   // and turned again at the start
        {0, 0, true, true, 0, true},    // one waypoint: nothing moves
        {2, 0, true, false, 1, false},  // against the direction at the start
        {2, 2, true, false, 1, true},
        {2, 3, false, false, 2, true},  // running backward at the last
        {2, 1, false, false, 2, false},
    };
    for (const Case& c : cases) {
        KRPath path = At(c.path, c.current, c.forward);
        // No path here has a waypoint 77, so the check below proves that the step itself wrote the
        // previous index. This holds for the path of one waypoint too, where the current index
        // stays 0.
        path.mubPreviousWaypoint = 77;
        if (c.plus) ++path; else --path;
        // The cast to int makes the message print the index as a number; a uint8_t would be
        // printed as a character.
        SCOPED_TRACE(testing::Message() << "path " << c.path << " at " << int{c.current} << (c.plus ? " ++" : " --"));
        EXPECT_EQ(path.mubCurrentWaypoint, c.wantCurrent);
        EXPECT_EQ(path.mbForward != 0, c.wantForward);
        EXPECT_EQ(path.mubPreviousWaypoint, c.current);
    }
}

TEST_F(Paths, NextWaypointAndDirectionFlags) {
    // The lookup works on a const path: it answers where the next ++ would lead without moving the
    // cursor. With a single waypoint that is the waypoint itself.
    const KRPath single = At(0, 0, true);
    EXPECT_EQ(single.LookupNextWaypoint(), guide.mArrayPaths[0]->operator[](0));
    const auto& four = *guide.mArrayPaths[2];
    // At either end the lookup turns around as ++ does: at 0 running backward the answer is
    // waypoint 1, at 3 running forward it is waypoint 2.
    EXPECT_EQ(At(2, 0, false).LookupNextWaypoint(), four[1]);
    EXPECT_EQ(At(2, 3, true).LookupNextWaypoint(), four[2]);
    EXPECT_EQ(At(2, 2, false).LookupNextWaypoint(), four[1]);
    EXPECT_EQ(At(2, 2, true).LookupNextWaypoint(), four[3]);
    // Unbound, and bound to nothing the catalogue holds: no waypoint.
    KRPath none;
    EXPECT_EQ(none.LookupNextWaypoint(), nullptr);
    // The catalogue holds indices 0 to 3, so 9 binds nothing and leaves the pointer null, which
    // the lookup must accept.
    none.Init(9);
    EXPECT_EQ(none.mpWaypoints, nullptr);
    EXPECT_EQ(none.LookupNextWaypoint(), nullptr);

    const KRPath forward = At(2, 1, true), backward = At(2, 1, false);
    // Bit 1 admits a path running forward and bit 2 one running backward. 3 and 7 contain both
    // bits, and 0 sets no restriction, so these three flags admit either direction.
    for (KRdirectionFlag flag : {0u, 3u, 7u}) {
        EXPECT_TRUE(forward.HasRightDirection(flag));
        EXPECT_TRUE(backward.HasRightDirection(flag));
    }
    EXPECT_TRUE(forward.HasRightDirection(1));
    EXPECT_FALSE(forward.HasRightDirection(2));
    EXPECT_TRUE(backward.HasRightDirection(2));
}

TEST_F(Paths, InitBindsOrKeepsTheCursor) {
    KRPath path = At(2, 3, false);
    path.mubPreviousWaypoint = 2;
    // Unbinding clears only the waypoint pointer here: the cursor at 3 and the backward direction
    // survive it.
    path.Init(0xFFFF);
    EXPECT_EQ(path.mpWaypoints, nullptr);
    EXPECT_EQ(path.mubCurrentWaypoint, 3);
    EXPECT_EQ(path.mbForward, 0);
    path.Init(2);
    EXPECT_EQ(path.mpWaypoints, guide.mArrayPaths[2]);
    EXPECT_EQ(path.mubCurrentWaypoint, 0);
    EXPECT_EQ(path.mbForward, 1);
    // Binding resets the current waypoint and the direction but not the previous waypoint, which
    // still holds the 2 set above. Code that reads it after Init must not take it for a fresh
    // value.
    EXPECT_EQ(path.mubPreviousWaypoint, 2);
}

TEST(WaysHunk, RecordsKeepTheirBytesAndBadHunksAreRefused) {
    PathPoint plain{5, 6, 0xFFFF, 1};
    plain.data = {1, 2, 3};
    PathPoint scriptedEmpty{7, 8};
    scriptedEmpty.scripted = true;  // d = 0: 11 bytes, nothing bound
    const Bytes body = LevelWriter::WaysBody({{plain, scriptedEmpty}});
    KRHikingGuide guide;
    // The records take 14 and 11 bytes: 11 fixed bytes each, plus the three data bytes of the
    // first. Together with the 6 + 2 bytes ahead of them the loader must report 33.
    EXPECT_EQ(ReadWays(guide, body), 6 + 2 + 14 + 11);
    ASSERT_EQ(guide.mArrayPaths.Count(), 1);
    const KRWaypoint* kept = (*guide.mArrayPaths[0])[0];
    EXPECT_EQ(kept->muwLevel, 1);
    ASSERT_EQ(kept->muwDataSize, 3);
    EXPECT_EQ(kept->mpData[2], 3);
    EXPECT_EQ(kept->mpszScriptName, nullptr);
    const KRWaypoint* empty = (*guide.mArrayPaths[0])[1];
    EXPECT_EQ(empty->mbHasScript, 1);
    EXPECT_EQ(empty->mpszScriptName, nullptr);
    EXPECT_FALSE(empty->HasRunningScript());

    LogCapture log;
    const Bytes damaged[] = {
        LevelWriter::WaysBody({Straight(2)}, 2),
        LevelWriter::DamagedWaysBody({Straight(2)}, LevelWriter::WaysDamage::kDataBeyond),
        LevelWriter::DamagedWaysBody({Straight(2)}, LevelWriter::WaysDamage::kCountBeyond),
        LevelWriter::CutBody(body, 1),
    };
    for (const Bytes& bad : damaged) {
        // A new guide for each body keeps whatever a refused read leaves behind out of the next
        // case.
        KRHikingGuide other;
        EXPECT_LT(ReadWays(other, bad), 0);
    }
    // All four bodies are refused, but the version message belongs to the first alone, hence a
    // count of one.
    EXPECT_EQ(log.Count("Version Check Failed on Hunk Ways (file version 2, expected version 1)."), 1u);
    // A second hunk replaces the catalogue.
    EXPECT_GT(ReadWays(guide, LevelWriter::WaysBody({Straight(3), Straight(2)})), 0);
    // Two paths, not three: the path from the first hunk is gone, so pointers to its waypoints
    // must not be used after a second read.
    EXPECT_EQ(guide.mArrayPaths.Count(), 2);
}

TEST(WaysHunk, DoorWaypointsAreMovedIntoHouses) {
    KRFastFindGrid grid;
    KRSector inside;
    // The inner point lies 20.7 right of and 0.6 above the outer one. The fractions are there to
    // show how the move converts to whole coordinates: the door at (100, 100) leads to (120.7,
    // 99.4), which becomes (120, 99).
    auto addDoor = [&](uint32_t kind, QLGeoPoint2D outer) {
        auto* door = new KRDoor;
        door->mulKind = kind;
        door->mFirstPoint = outer;
        door->mSecondPoint = QLGeoPoint2D(outer.x + 20.7f, outer.y - 0.6f);
        door->mpSecondSector = &inside;
        door->muwSecondLayer = 1;
        grid.mArrayDoors.InsertLast(door);
    };
    addDoor(2, QLGeoPoint2D(0, 0));      // another kind, right on a waypoint
    addDoor(1, QLGeoPoint2D(100, 100));  // 5 units from the first waypoint
    addDoor(1, QLGeoPoint2D(300.5f, 100));  // 5.5 units from the second
    KRHikingGuide guide;
    ASSERT_GT(ReadWays(guide, LevelWriter::WaysBody({{PathPoint{0, 0}, PathPoint{105, 100}, PathPoint{306, 100}}})),
              0);
    // The call takes no grid, so the one filled above has to exist by now. A door of kind 1
    // catches a waypoint 5 units away but not one 5.5 units away; the half unit would be missed by
    // a distance cut to whole units.
    guide.BeamDoorWaypointsIntoHouses();
    const auto& path = *guide.mArrayPaths[0];
    // This waypoint lies exactly on a door, so only the door's kind can have kept it in place.
    EXPECT_EQ(path[0]->mswX, 0);
    EXPECT_EQ(path[0]->mpSector, nullptr);
    EXPECT_EQ(path[1]->mswX, 120);  // truncated
    EXPECT_EQ(path[1]->mswY, 99);
    EXPECT_EQ(path[1]->mpSector, &inside);
    EXPECT_EQ(path[1]->muwLevel, 1);
    EXPECT_EQ(path[2]->mswX, 306);
    EXPECT_EQ(path[2]->muwLevel, 0);
}

// A waypoint class whose Initialize sets global 3 and keeps a member.
const char* const kPostScript = R"(
.class Post size 4
.function Initialize retval 4 temp 8
    begin 0 8
    seti T0 3
    seti T4 1
    nativeparam T0
    nativeparam T4
    nativecall 107
    seti H0 42
    retval T0
.function Load retval 4
    begin 0 0
    retval H0
.function Forget
    begin 0 0
    seti H0 5
    return
)";

class ScriptedWaypoints : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        ASSERT_TRUE(Load(kPostScript));
        // The options are global to the test program, so the old value is kept and put back in
        // TearDown for the tests that follow.
        mSavedOption = gGlobalOptions.mbScriptOption;
        gGlobalOptions.mbScriptOption = 1;
        mpEngine = new KREngine;
    }
    void TearDown() override {
        // Teardown runs against the order of SetUp: the engine, whose guide holds the scripted
        // waypoints, goes before the script fixture it was built on.
        delete mpEngine;
        gGlobalOptions.mbScriptOption = mSavedOption;
        ScriptFixture::TearDown();
    }
    // Runs the script function Load, which returns the member at H0, then fetches the result. The
    // starting 0 differs from the 42 and 5 the tests expect, so a call that yields nothing is
    // noticed.
    int32_t Member(KRWaypoint& waypoint) {
        int32_t value = 0;
        waypoint.VMCore::Call("Load");
        waypoint.GetReturnValue(value);
        return value;
    }
    // Null until SetUp reaches its last line. GoogleTest calls TearDown even after a failed
    // assertion in SetUp, and deleting null does nothing.
    KREngine* mpEngine = nullptr;
    uint8_t mSavedOption = 0;
};

TEST_F(ScriptedWaypoints, TheClassIsBoundInitializedAndSaved) {
    PathPoint post{30, 40};
    post.scripted = true;
    post.className = "Post";
    PathPoint missing = post;
    missing.className = "Nowhere";
    KRHikingGuide& guide = mpEngine->mHikingGuide;
    // A class name adds its length to the 11 fixed bytes, without a terminator: 15 for Post, 18
    // for Nowhere. The unknown class does not make the read fail.
    ASSERT_EQ(ReadWays(guide, LevelWriter::WaysBody({{post, missing}})), 6 + 2 + 15 + 18);
    KRWaypoint& bound = *(*guide.mArrayPaths[0])[0];
    EXPECT_STREQ(bound.mpszScriptName, "Post");
    EXPECT_TRUE(bound.HasRunningScript());
    // Reading the hunk already ran Initialize, which passes 3 and 1 to native function 107 and so
    // sets global 3 to 1. The count is asserted first because index 3 is read next.
    ASSERT_GT(mpEngine->marrayScriptGlobals.Count(), 3);
    EXPECT_EQ(mpEngine->marrayScriptGlobals[3], 1);
    EXPECT_EQ(Member(bound), 42);
    EXPECT_TRUE(Logged("Structural error in KRD, a Waypoint has got a script reference that does not exist !"));
    EXPECT_FALSE((*guide.mArrayPaths[0])[1]->HasRunningScript());

    {
        // The block ends the writing file's life before the same file is opened for reading.
        QLFile file;
        ASSERT_EQ(file.Open("guide.sav", QLFile::kWriteNew), QLFile::kNoError);
        EXPECT_TRUE(guide.Serialize(file));
    }
    // Overwrites the member with 5, so the 42 after the read cannot simply be the value left in
    // memory.
    bound.VMCore::Call("Forget");
    EXPECT_EQ(Member(bound), 5);
    QLFile file("guide.sav", QLFile::kRead);
    EXPECT_TRUE(guide.Serialize(file));
    EXPECT_EQ(Member(bound), 42);
}

class PathStatus : public DataFolderTest {
protected:
    // Returns the raw bytes of the status so that tests can compare the layout. The version is set
    // between opening and serializing, and the file is closed before it is read back.
    Bytes Save(KRPath& path, int32_t version = 300) {
        QLFile file;
        EXPECT_EQ(file.Open("path.sav", QLFile::kWriteNew), QLFile::kNoError);
        file.mlVersion = version;
        EXPECT_TRUE(path.SerializeStatus(file));
        file.Close();
        const std::string text = ReadFile("path.sav");
        return Bytes(text.begin(), text.end());
    }
    // The counterpart of Save: SerializeStatus reads or writes according to the mode the file was
    // opened in. Its result is passed on, so tests can also feed in damaged bytes.
    bool Restore(KRPath& path, const Bytes& bytes) {
        WriteFile("path.sav", std::string(bytes.begin(), bytes.end()));
        QLFile file("path.sav", QLFile::kRead);
        file.mlVersion = 300;
        return path.SerializeStatus(file);
    }
};

TEST_F(PathStatus, TheCursorAndIndexRoundTripAndUnboundWritesNone) {
    KRHikingGuide guide;
    ASSERT_GT(ReadWays(guide, LevelWriter::WaysBody({Straight(2), Straight(4)})), 0);
    KRPath bound;
    bound.Init(1);
    ++bound;
    ++bound;
    const Bytes saved = Save(bound);
    // The layout is current waypoint, previous waypoint, direction, then the path index in two
    // bytes, low byte first. Two steps from 0 give current 2 and previous 1, still forward, on
    // path 1.
    EXPECT_EQ(saved, (Bytes{2, 1, 1, 1, 0}));
    KRPath restored;
    ASSERT_TRUE(Restore(restored, saved));
    // Only the index is in the file; the read looks the path up in the catalogue again, so the
    // guide must be loaded before a status is restored.
    EXPECT_EQ(restored.mpWaypoints, guide.mArrayPaths[1]);
    EXPECT_EQ(restored.mubCurrentWaypoint, 2);
    EXPECT_EQ(restored.mubPreviousWaypoint, 1);

    KRPath unbound;
    unbound.muwPathIndex = 1;  // an index without a bound path
    // What counts is the bound pointer, not the index: the stale 1 is written as 0xFFFF.
    EXPECT_EQ(Save(unbound), (Bytes{0, 0, 1, 0xFF, 0xFF}));
    // An index beyond the catalogue reads as unbound.
    ASSERT_TRUE(Restore(restored, Bytes{0, 0, 1, 7, 0}));
    // The index is kept as read although the catalogue has two paths, while the pointer from the
    // earlier restore is cleared.
    EXPECT_EQ(restored.muwPathIndex, 7);
    EXPECT_EQ(restored.mpWaypoints, nullptr);
    // The three bytes end before the path index, and a short read must answer false.
    EXPECT_FALSE(Restore(restored, Bytes{0, 0, 1}));

    // A cursor beyond the bound path of four waypoints is refused: the
    // waypoint after, or a previous one past the end.
    LogCapture log;
    for (const Bytes& damaged : {Bytes{4, 1, 1, 1, 0}, Bytes{2, 200, 1, 1, 0}}) {
        EXPECT_FALSE(Restore(restored, damaged));
        // Refusal alone is not enough: the path object stays in use, so both indices must still
        // fit its four waypoints afterwards.
        EXPECT_LT(restored.mubCurrentWaypoint, 4);
        EXPECT_LT(restored.mubPreviousWaypoint, 4);
    }
    EXPECT_EQ(log.Count("lies beyond path 1 of 4 waypoints"), 2u);
    ASSERT_TRUE(Restore(restored, Bytes{3, 2, 0, 1, 0})) << "the last waypoint";
    EXPECT_EQ(restored.mubCurrentWaypoint, 3);
}

// An actor with a body of 10 by 6 units around its position.
class Walker : public Placed<KRElementActor> {
public:
    explicit Walker(uint32_t type) : Placed<KRElementActor>(type) {}
    // The box is centred on the position (10, 8), so the body reaches 5 units to either side and 3
    // units up and down. The distances in the leg tests below rest on these figures.
    QLGeoBoundingBox2D GetMoveBoxMap() const override { return QLGeoBoundingBox2D(5, 5, 15, 11); }
    QLGeoPoint2D GetPositionMap() const override { return QLGeoPoint2D(10, 8); }
};

// The leg test on the two-layer fixture: area 0 holds the obstacle
// (100, 100) to (150, 150).
class PathLegs : public ::testing::Test {
protected:
    void SetUp() override {
        grid.SizeMap(8, 8);
        Bytes bytes;
        std::string error;
        ASSERT_TRUE(LevelDescription::Parse(kTwoLayerGridLevel, bytes, &error)) << error;
        QLRecordReader file(bytes.data(), bytes.size(), "fixture.krd", "level");
        ASSERT_TRUE(KRGridHunks::ReadHunks(file, grid, engine.marrayElements));
        ASSERT_TRUE(grid.Finalize());
    }
    KREngine engine;  // first: it restarts the serial numbers
    // Members are destroyed in reverse order, so the guide and the grid go before the engine,
    // whose element array the grid's hunks were read with.
    KRPathFinder pathFinder;
    KRFastFindGrid grid;
    KRHikingGuide guide;
};

TEST_F(PathLegs, LegsThroughObstaclesAreReportedOncePerPath) {
    // Five waypoints make four legs, and the third value is the sector. Leg 1 runs along y = 125
    // from x = 80 to 200, straight through the obstacle. Leg 0 stops at x = 80, where the body
    // reaches 85 and stays clear of the edge at 100.
    PatrolPath crossing = {{20, 125, 0}, {80, 125, 0}, {200, 125, 0}, {200, 200, 0}, {200, 200, 0xFFFF}};
    ASSERT_GT(ReadWays(guide, LevelWriter::WaysBody({crossing, {{160, 200, 0}, {280, 280, 0}}})), 0);
    Walker walker(3);
    LogCapture log;
    KRPath bad, fine;
    bad.Init(0);
    fine.Init(1);
    EXPECT_TRUE(fine.TestIfPathIsFine(&walker));
    EXPECT_FALSE(bad.TestIfPathIsFine(&walker));
    EXPECT_EQ(log.Count("Path intersects obstacle between waypoints (80, 125) and (200, 125)."), 1u);
    // The legs 0 and 2 are sound; the last changes sector and is not tested.
    ASSERT_EQ(engine.mlistBadPolyLines.Count(), 1);
    // One colour is kept for each leg, 0 for a sound one and 0xF000 for a reported one, so the
    // index into the colours is the leg's index.
    KRdisplayPolyLine* record = engine.mlistBadPolyLines[0];
    ASSERT_EQ(record->marrayColours.Count(), 4);
    EXPECT_EQ(record->marrayColours[0], 0);
    EXPECT_EQ(record->marrayColours[1], 0xF000);
    // The same path reported again: one record, a second red leg.
    engine.AddBadPathToDisplay(bad.mpWaypoints, 3);
    ASSERT_EQ(engine.mlistBadPolyLines.Count(), 1);
    EXPECT_EQ(record->marrayColours[3], 0xF000);
    EXPECT_EQ(record->marraySegments[1].p1.x, 80.0f);
}

TEST_F(PathLegs, LegsTooNearAnObstacleAreReportedByTheBodysSize) {
    // The leg passes 2 units above the obstacle's top edge: clear for a
    // point, not for a body 6 units high. A horse without a first
    // character to compare with gets the plain report.
    ASSERT_GT(ReadWays(guide, LevelWriter::WaysBody({{{60, 98, 0}, {190, 98, 0}}})), 0);
    LogCapture log;
    for (uint32_t type : {3u, 259u}) {
        // At y = 98 the body reaches down to 98 + 3 = 101, one unit past the edge at 100, although
        // the leg itself never touches the obstacle.
        Walker walker(type);
        KRPath path;
        path.Init(0);
        EXPECT_FALSE(path.TestIfPathIsFine(&walker));
    }
    EXPECT_EQ(log.Count("Path too near to obstacle between waypoints (60, 98) and (190, 98)."), 2u);
    // Each walker logs its own report, but both walk the same path, so the display list still
    // holds one record.
    EXPECT_EQ(engine.mlistBadPolyLines.Count(), 1);
}

}  // namespace

// The position: its three point forms, boxes per posture, turning, the
// goal test, the detour bookkeeping and the saved record.
#include "game/sprite/KRPositionInterface.h"

#include <gtest/gtest.h>

#include <string>

#include "DataFolderTest.h"
#include "LogCapture.h"
#include "engine/QLFile.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRRepulsiveLine.h"
#include "game/spatial/KRRepulsivePoint.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/spatial/KRposition.h"

namespace {

// The tests set public fields, call one computing step and read what it derived. A point exists in
// three forms, and mulPositionValidity tells which are current: 1 for the 3D point, 2 for the map
// point, 4 for the sprite point. ComputePositionAll fills in the others from a valid one, so the
// word must be right before it is called. Directions count clockwise in sixteenths, with 0 up, 4
// right and 8 down the picture. Save and Restore both go through Serialize, which writes or reads
// according to the file's mode.
class KRPositionInterfaceTest : public DataFolderTest {
protected:
    std::string Save(KRPositionInterface& position) {
        {
            // The inner block ends the file's life before ReadFile opens the same name.
            QLFile file("position.sav", QLFile::kWriteNew);
            EXPECT_TRUE(position.Serialize(file));
        }
        return ReadFile("position.sav");
    }
    // Hands back Serialize's own answer, so that damaged records can be expected to fail.
    bool Restore(KRPositionInterface& position, const std::string& bytes) {
        WriteFile("position.sav", bytes);
        QLFile file("position.sav", QLFile::kRead);
        return position.Serialize(file);
    }
};

// Used as sloping ground and as the top of an obstacle; the height rises by 1 for every 2 in y.
QLGeoPlane3D HalfSlope() {
    // z = 0.5 y
    QLGeoPlane3D plane(QLGeoPoint3D(0, 0, 0), QLGeoPoint3D(1, 0, 0), QLGeoPoint3D(0, 2, 1));
    plane.InitializeAll();
    return plane;
}

TEST_F(KRPositionInterfaceTest, ThePointFormsFollowEachOther) {
    KRPositionInterface p;
    p.mHotSpot = QLGeoVector2D(3.7f, 8.1f);
    p.SetPositionMap(QLGeoPoint2D(10.5f, 20.25f));
    // Setting the map point makes the other two forms stale until they are computed.
    EXPECT_EQ(p.mulPositionValidity, 2u);
    p.ComputePositionAll();
    EXPECT_EQ(p.mulPositionValidity, 7u);
    // The hot spot is subtracted and the result floored: 10.5 - 3.7 = 6.8 gives 6, 20.25 - 8.1 =
    // 12.15 gives 12.
    EXPECT_EQ(p.mPositionSprite, QLGeoPoint2D(6.0f, 12.0f));
    EXPECT_EQ(p.mPosition3D.y, 20.25f) << "flat ground: no height";

    p.mHotSpot = QLGeoVector2D(11.0f, 0.0f);
    // Only the map point is marked valid, so the sprite point is worked out anew with the changed
    // hot spot.
    p.mulPositionValidity = 2;
    p.ComputePositionSprite();
    // Rounding towards zero would give 0 here and shift sprites left of the origin by a pixel.
    EXPECT_EQ(p.mPositionSprite.x, -1.0f) << "-0.5 floors to -1";

    KRPositionInterface nothing;
    // Written past SetPositionMap, so the validity word stays 0 and there is no form to start
    // from.
    nothing.mPositionMap = QLGeoPoint2D(5.0f, 5.0f);
    nothing.ComputePositionAll();
    EXPECT_EQ(nothing.mulPositionValidity, 7u) << "a word of 0 becomes 7";
    EXPECT_EQ(nothing.mPositionSprite, QLGeoPoint2D(0.0f, 0.0f)) << "nothing computed";
}

TEST_F(KRPositionInterfaceTest, AGroundPlaneLiftsThePointBothWays) {
    QLGeoPlane3D plane = HalfSlope();
    ASSERT_FLOAT_EQ(plane.zb, 0.5f);
    KRPositionInterface p;
    p.mpPlane = &plane;
    p.SetPositionMap(QLGeoPoint2D(0.0f, 10.0f));
    p.ComputePosition3D();
    // The map's y is y - z. On this slope z is y / 2, so y - y / 2 = 10 gives y 20 and z 10.
    EXPECT_FLOAT_EQ(p.mPosition3D.y, 20.0f);
    EXPECT_FLOAT_EQ(p.mPosition3D.z, 10.0f);

    KRPositionInterface q;
    q.mpPlane = &plane;
    q.mPosition3D = QLGeoVector3D(0.0f, 20.0f, 10.0f);
    // Now only the 3D point counts as valid, and the map point has to come from it: 20 - 10 = 10.
    q.mulPositionValidity = 1;
    q.ComputePositionAll();
    EXPECT_EQ(q.mPositionMap, QLGeoPoint2D(0.0f, 10.0f));

    // The increment along the slope: one map unit down the picture climbs.
    q.mGoalMap = QLGeoPoint2D(0.0f, 30.0f);
    q.ComputeIncrementAll(true);
    EXPECT_FLOAT_EQ(q.mIncrement3D.z, 1.0f);
    // A step of 1 down the map needs y - z = 1, which on this slope is y 2 and z 1.
    EXPECT_FLOAT_EQ(q.mIncrement3D.y, 2.0f);
    EXPECT_EQ(q.muwDesiredDirection, 8);
}

TEST_F(KRPositionInterfaceTest, BoxesAndIndicesPerPosture) {
    KREngine engine;
    KRPositionInterface p;
    p.mMoveBox = QLGeoBoundingBox2D(-4, -2, 4, 2);
    p.mAlternateMoveBox = QLGeoBoundingBox2D(-8, -3, 8, 3);
    p.muwPathFinderIndex = 1;
    p.muwAlternatePathFinderIndex = 2;
    EXPECT_EQ(p.GetMoveBox(0), &p.mMoveBox);
    EXPECT_EQ(p.GetMoveBox(8), &p.mAlternateMoveBox);
    EXPECT_EQ(p.GetMoveBox(2), &p.mAlternateMoveBox);
    // Box and index are chosen separately: postures 2 and 8 share the alternate box, but only 2
    // has the alternate index, and 8 gets 0.
    EXPECT_EQ(p.GetPathFinderIndex(2), 2);
    EXPECT_EQ(p.GetPathFinderIndex(6), 0);
    EXPECT_EQ(p.GetPathFinderIndex(8), 0);
    EXPECT_EQ(p.GetPathFinderIndex(3), 1);
    // The position's own flag makes posture 14 use the main box and the main index.
    p.mbEmergencyBox = 1;
    EXPECT_EQ(p.GetMoveBox(14), &p.mMoveBox);
    EXPECT_EQ(p.GetPathFinderIndex(14), 1);
    // Cleared, so that the next check depends on the sector's flag alone.
    p.mbEmergencyBox = 0;
    KRSectorMotionArea area;
    area.mbEmergencyBox = 1;
    p.mpSector = &area;
    EXPECT_EQ(p.GetMoveBox(2), &p.mMoveBox) << "the sector's flag forces the main box";

    // Posture 15 has a box of no size, which still counts as being somewhere. The sector's flag is
    // still set here and does not bring the main box back.
    const QLGeoBoundingBox2D* zero = p.GetMoveBox(15);
    EXPECT_TRUE(zero->IsSomewhere());
    EXPECT_EQ(zero->GetMin(), QLGeoPoint2D(0, 0));
    EXPECT_EQ(zero->GetMax(), QLGeoPoint2D(0, 0));
    EXPECT_EQ(p.GetPathFinderIndex(15), 0);

    // SetPosture keeps the validity and places the new posture's box.
    p.mpSector = nullptr;
    p.SetPositionMap(QLGeoPoint2D(100, 50));
    p.SetPosture(static_cast<KRposture>(8));
    EXPECT_EQ(p.mulPositionValidity, 2u);
    // The alternate box, -8,-3 to 8,3, moved to 100,50.
    EXPECT_EQ(p.mMoveBoxMap.GetMin(), QLGeoPoint2D(92, 47));
    EXPECT_EQ(p.mMoveBoxMap.GetMax(), QLGeoPoint2D(108, 53));
}

TEST_F(KRPositionInterfaceTest, Turning) {
    // turn and fast are the directions after a single Turn or TurnFast, each starting from the
    // same direction.
    struct Case {
        const char* name;
        int from, to;
        int turn, fast;
    };
    // The shorter way round wins, and at a distance of 8, where both are equal, it is
    // anticlockwise. TurnFast takes two steps but stops at the goal when only one is left.
    const Case cases[] = {
        {"opposite: anticlockwise", 0, 8, 15, 14},
        {"just short of opposite", 0, 7, 1, 2},
        {"one clockwise", 0, 1, 1, 1},
        {"one anticlockwise", 0, 15, 15, 15},
        {"across 0", 14, 2, 15, 0},
    };
    for (const Case& c : cases) {
        KRPositionInterface p;
        p.muwDirection = c.from;
        p.muwDesiredDirection = c.to;
        EXPECT_TRUE(p.Turn()) << c.name;
        EXPECT_EQ(p.muwDirection, c.turn) << c.name;
        // Turn has already moved the direction, so it is set back for TurnFast.
        p.muwDirection = c.from;
        EXPECT_TRUE(p.TurnFast()) << c.name;
        EXPECT_EQ(p.muwDirection, c.fast) << c.name;
    }
    KRPositionInterface still;
    EXPECT_FALSE(still.Turn());
    EXPECT_FALSE(still.TurnFast());

    // Avoiding: the third request to one side turns, then every one does;
    // a request to the other side starts the count again.
    KRPositionInterface a;
    a.mbAvoiding = 1;
    a.muwDesiredDirection = 4;
    EXPECT_TRUE(a.Turn());
    EXPECT_TRUE(a.Turn());
    // Both calls answered true without moving, so the answer means that a turn is still wanted,
    // not that one was made.
    EXPECT_EQ(a.muwDirection, 0);
    EXPECT_TRUE(a.Turn());
    EXPECT_EQ(a.muwDirection, 1);
    EXPECT_TRUE(a.Turn());
    EXPECT_EQ(a.muwDirection, 2);
    // From direction 2 this asks for the other side. The call only resets the counter; the
    // direction is still 2 at the end.
    a.muwDesiredDirection = 0;
    EXPECT_TRUE(a.Turn());
    EXPECT_EQ(a.mbVibrationCounter, 0);
    a.muwDesiredDirection = 4;
    a.Turn();
    a.Turn();
    EXPECT_EQ(a.muwDirection, 2) << "two requests again before turning";

    KRPositionInterface slow;
    // With no delay pending the first call turns at once. After it three calls wait and the next
    // one turns again.
    slow.mubTurnDelay = 0;
    slow.muwDesiredDirection = 4;
    EXPECT_TRUE(slow.TurnSlow(3));
    EXPECT_EQ(slow.muwDirection, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(slow.TurnSlow(3));
        EXPECT_EQ(slow.muwDirection, 1) << "waiting, call " << i;
    }
    EXPECT_TRUE(slow.TurnSlow(3));
    EXPECT_EQ(slow.muwDirection, 2);
}

TEST_F(KRPositionInterfaceTest, TheGoalIsReachedOncePassed) {
    KRPositionInterface p;
    p.SetPositionMap(QLGeoPoint2D(0, 0));
    p.mGoalMap = QLGeoPoint2D(10, 0);
    p.mfGoalTolerance = 1.0f;
    p.ComputeIncrementAll(true);
    EXPECT_EQ(p.muwDesiredDirection, 4);
    // The distance left is 10, well above the tolerance of 1.
    EXPECT_FALSE(p.IsGoalReached());
    p.SetPositionMap(QLGeoPoint2D(9.5f, 0));
    EXPECT_TRUE(p.IsGoalReached());
    // The increment still points to +x, as setting a position does not recompute it. The goal
    // counts as passed along that direction, whatever the sideways distance.
    p.SetPositionMap(QLGeoPoint2D(14.0f, 30.0f));
    EXPECT_TRUE(p.IsGoalReached()) << "passed, far to the side";

    // Stuck in a detour: close enough counts.
    p.mbAvoiding = 1;
    p.muwBlockedCounter = 3;
    p.SetPositionMap(QLGeoPoint2D(1.0f, 5.0f));
    EXPECT_TRUE(p.IsGoalReached());
    // The goal is now 11 away in x instead of 9, and being stuck no longer counts as having
    // arrived.
    p.SetPositionMap(QLGeoPoint2D(-1.0f, 5.0f));
    EXPECT_FALSE(p.IsGoalReached());

    // Backwards: the desired direction faces away from the motion.
    KRPositionInterface back;
    back.mbBackwards = 1;
    back.mGoalMap = QLGeoPoint2D(0, -10);
    back.ComputeIncrementAll(true);
    // The way leads up, direction 0; walking backwards adds half a circle.
    EXPECT_EQ(back.muwDesiredDirection, 8);
    // A zero way keeps the old increment.
    KRPositionInterface here;
    here.mIncrement3D = QLGeoVector3D(1, 0, 0);
    // Position and goal are the same point, which gives no direction. The desired direction is
    // then taken from the increment that was kept.
    here.ComputeIncrementAll(true);
    EXPECT_EQ(here.mIncrement3D.x, 1.0f);
    EXPECT_EQ(here.muwDesiredDirection, 4);
}

TEST_F(KRPositionInterfaceTest, DetourBookkeeping) {
    KRPositionInterface p;
    p.mfNominalRadius = 4.0f;
    p.ResetBoxBlocked();
    // After a reset there is no box to be inside of, so the first point counts as new ground.
    EXPECT_TRUE(p.UpdateBoxBlocked(QLGeoPoint2D(10, 10)));
    for (int tick = 1; tick <= 51; ++tick) {
        // The point has moved by only 0.2 each way and stays in the box around 10,10, so each call
        // counts as a blocked tick.
        EXPECT_FALSE(p.UpdateBoxBlocked(QLGeoPoint2D(10.2f, 9.8f)));
        EXPECT_EQ(p.muwBlockedCounter, tick);
        if (tick == 1) {
            // Each blocked tick takes 0.2 off the radius, so a character that is stuck can squeeze
            // through narrower gaps.
            EXPECT_FLOAT_EQ(p.mfRadius, 3.8f);
        }
        EXPECT_EQ(p.IsBlocked(), tick > 50);
    }
    // From 4.0 it takes 15 steps to reach 1.0. Float rounding may leave a little more than 1 and
    // allow one step further, hence the range instead of an exact value.
    EXPECT_GT(p.mfRadius, 0.8f) << "shrinks only while above 1";
    EXPECT_LE(p.mfRadius, 1.0f);
    EXPECT_TRUE(p.UpdateBoxBlocked(QLGeoPoint2D(12, 10))) << "new ground";
    EXPECT_EQ(p.muwBlockedCounter, 0);
    EXPECT_EQ(p.mfRadius, 4.0f);
    // The box reaches 0.49 to each side of the new point.
    EXPECT_EQ(p.mBlockedBox.GetMax().x, 12.49f);
}

TEST_F(KRPositionInterfaceTest, RepulsiveItemsSortedByKeyPointFirst) {
    KRPositionInterface p;
    p.mfRadius = 1.0f;
    p.SetPositionMap(QLGeoPoint2D(0, 0));
    const QLGeoPoint2D candidate(0, -2);  // walking up: the normal points to +x
    // Two points within reach at distances 3 and 2, given in the wrong order, and one far outside.
    QLGeoPoint2D at(-3, 0), far(-50, 0), near(-2, 0);
    KRRepulsivePoint a(at, 0.0f, 4.0f), b(far, 0.0f, 4.0f), c(near, 0.0f, 4.0f);
    KRRepulsiveLine line;
    // The line runs along x = -3, as far from the position as the first point, which makes the two
    // keys equal.
    line.p1 = QLGeoPoint2D(-3, 10);
    line.p2 = QLGeoPoint2D(-3, -10);
    line.mNormal = QLGeoVector2D(1, 0);
    line.mfRange = 4.0f;
    QLList<KRRepulsivePoint*> points;
    points.InsertLast(&a);
    points.InsertLast(&b);
    points.InsertLast(&c);
    QLList<KRRepulsiveLine*> lines;
    lines.InsertLast(&line);
    QLList<float> pointKeys, lineKeys;
    // The key lists are given the size of their item lists before the call and must shrink with
    // them.
    pointKeys.Resize(3);
    lineKeys.Resize(1);
    p.SortRepulsiveObjects(candidate, points, pointKeys, lines, lineKeys);
    ASSERT_EQ(points.Count(), 2) << "the far point is out of reach";
    ASSERT_EQ(pointKeys.Count(), 2);
    // The nearer point comes first although it was put in last.
    EXPECT_EQ(points[0], &c);
    EXPECT_EQ(points[1], &a);
    ASSERT_EQ(lines.Count(), 1);
    EXPECT_EQ(lineKeys[0], pointKeys[1]) << "a point and a line of equal key";
}

TEST_F(KRPositionInterfaceTest, TheSavedRecordRoundTripsWithTheObstaclesPlane) {
    KREngine engine;
    KRFastFindGrid grid;
    auto* area = new KRSectorMotionArea;
    auto* other = new KRSectorMotionArea;
    // Sectors are found by their number, so the array has to reach the higher one, that of the
    // sector made second.
    grid.mArraySectors.Resize(other->mswNumber + 1);
    grid.mArraySectors[area->mswNumber] = area;
    grid.mArraySectors[other->mswNumber] = other;
    auto* roof = new KRSightObstacle;
    roof->mTopPlane = HalfSlope();
    roof->mulMaterial = 9;
    grid.marrayLoadedSightObstacles.InsertLast(roof);
    // The empty entry puts the obstacle at index 1 and leaves reference 0 naming nothing, which
    // one of the damaged records uses.
    grid.mArrayProjectionAreas.InsertLast(nullptr);
    grid.mArrayProjectionAreas.InsertLast(roof);
    auto* door = new KRDoor;
    grid.mArrayDoors.InsertLast(door);

    KRPositionInterface p;
    p.mpSector = area;
    p.mpFlightSector = other;
    p.mpDoor = door;
    // The obstacle brings its material and its top plane, so it has to be set before the 3D point
    // is computed.
    p.SetObstacleAndMaterial(roof);
    EXPECT_EQ(p.mulMaterial, 9u);
    p.SetPositionMap(QLGeoPoint2D(12, 30));
    p.ComputePositionAll();
    p.muwDirection = 5;
    // A negative value shows that the sign survives the record.
    p.mbVibrationCounter = -2;
    p.mfRadius = 3.2f;
    p.UpdateBoxBlocked(QLGeoPoint2D(12, 30));
    const std::string bytes = Save(p);
    ASSERT_EQ(bytes.size(), 217u);
    EXPECT_EQ(bytes.substr(215), std::string("\x77\x77", 2));

    KRPositionInterface q;
    ASSERT_TRUE(Restore(q, bytes));
    EXPECT_EQ(q.mpSector, area);
    EXPECT_EQ(q.mpFlightSector, other);
    EXPECT_EQ(q.mpDoor, door);
    EXPECT_EQ(q.mpSightObstacle, roof);
    // The plane lies inside the obstacle, so it has to be found again through the restored
    // reference.
    EXPECT_EQ(q.mpPlane, &roof->mTopPlane);
    EXPECT_EQ(q.mbVibrationCounter, -2);
    EXPECT_EQ(q.mPosition3D.z, p.mPosition3D.z);
    EXPECT_EQ(Save(q), bytes);

    // bytes overwrite the record at offset, and message must then appear in the log exactly once.
    struct Damage {
        const char* name;
        size_t offset;
        std::string bytes;
        const char* message;
    };
    // References are stored low byte first, so 40 00 reads as 64. The explicit length of 2 keeps
    // the zero bytes in the strings.
    const Damage damages[] = {
        {"wrong marker", 215, std::string("\x76\x77", 2), "Read error: File has shifted."},
        {"no such sector", 47, std::string("\x40\x00", 2), "sector reference 64 names no sector"},
        {"no such door", 51, std::string("\x01\x00", 2), "door reference 1 names no door"},
        {"no such area", 53, std::string("\x00\x00", 2), "projection area reference 0 names no projection area"},
    };
    for (const Damage& d : damages) {
        LogCapture log;
        std::string damaged = bytes;
        // As many bytes are replaced as put in, so the record keeps its 217 bytes and only the
        // value is wrong.
        damaged.replace(d.offset, d.bytes.size(), d.bytes);
        KRPositionInterface r;
        EXPECT_FALSE(Restore(r, damaged)) << d.name;
        EXPECT_EQ(log.Count(d.message), 1u) << d.name;
    }
    LogCapture log;
    KRPositionInterface r;
    EXPECT_FALSE(Restore(r, bytes.substr(0, 100))) << "cut short";
}

TEST_F(KRPositionInterfaceTest, MaterialFromTheGroundOnlyOnTheMap) {
    KRPositionInterface p;
    p.mulMaterial = 4;
    // A point far left of any map, so no ground can supply a material and the old 4 must become 0.
    p.SetPositionMap(QLGeoPoint2D(-70000.0f, 10.0f));
    p.SetObstacleAndMaterial(nullptr);
    EXPECT_EQ(p.mulMaterial, 0u);
    EXPECT_EQ(p.mpPlane, nullptr);
    // Changing the obstacle makes the 3D point stale, while the map point stays valid.
    EXPECT_EQ(p.mulPositionValidity, 2u & ~1u);
}

}  // namespace

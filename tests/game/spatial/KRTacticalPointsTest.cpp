// Tactical points: the seek points' interest over time and their merging,
// the hot corners' direction tests, the saved statuses with their marker,
// and the display-order lines' bias.
#include <gtest/gtest.h>

#include <string>

#include "DataFolderTest.h"
#include "LogCapture.h"
#include "StubEngine.h"
#include "engine/QLFile.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRHotCorner.h"
#include "game/spatial/KRLineDisplayOrder.h"
#include "game/spatial/KRLineJump.h"
#include "game/spatial/KRSeekPoint.h"
#include "game/spatial/KRSeekPointDirection.h"
#include "game/spatial/KRSiestaPoint.h"
#include "geometry/QLGeoPoint3D.h"

namespace {

KRposition At(float x, float y) {
    KRposition position;
    position.mfX = x;
    position.mfY = y;
    return position;
}

TEST(SeekPoint, InterestComesBackWithTime) {
    StubEngine engine;
    engine.mulTick = 50000;
    KRSeekPoint point;
    struct Case {
        int64_t ahead;  // interest time minus now
        uint8_t interest;
    };
    // Interest is 100 minus one point per full 100 ticks ahead, kept between 0 and 100. So 99
    // ahead still gives 100, 150 gives 100 - 1 = 99, and 9999 gives 100 - 99 = 1. A time already
    // past gives the full 100.
    for (const Case& c : {Case{-5, 100}, Case{0, 100}, Case{99, 100}, Case{100, 99}, Case{150, 99},
                          Case{9999, 1}, Case{10000, 0}, Case{40000, 0}}) {
        point.mulInterestTime = static_cast<uint32_t>(engine.mulTick + c.ahead);
        EXPECT_EQ(point.CalculateInterest(), c.interest) << c.ahead << " ticks ahead";
        EXPECT_EQ(point.mubInterest, c.interest);
    }

    point.SetInterest(-3);
    EXPECT_EQ(point.mulInterestTime, 50000u);
    point.SetInterest(120);  // capped at 100 points
    EXPECT_EQ(point.mulInterestTime, 60000u);
    // One point is worth 100 ticks. Adding 30 takes 60000 back to 57000; adding 255 would reach
    // 57000 - 25500 = 31500, so the result is held at now, 50000.
    point.AddInterest(30);
    EXPECT_EQ(point.mulInterestTime, 57000u);
    point.AddInterest(255);  // never before now
    EXPECT_EQ(point.mulInterestTime, 50000u);

    KRSeekPoint fresh;  // interest time 0: long past
    // A past time counts as now before the points are applied: 50000 + 25500 is then capped at
    // 10000 ahead, 60000. Without that first step the old 0 would give just 25500.
    fresh.SubtractInterest(255);
    EXPECT_EQ(fresh.mulInterestTime, 60000u);
    fresh.mulInterestTime = 55000;
    fresh.SubtractInterest(20);
    EXPECT_EQ(fresh.mulInterestTime, 57000u);
}

TEST(SeekPoint, NearRecordsMergeTheirDirections) {
    KRSeekPointDirection record;
    record.mPosition = At(100, 100);
    record.muwDirection = 4;
    KRSeekPoint point(&record);
    struct Case {
        float x, y;
        uint16_t direction;
        bool merged;
    };
    // Near means at most 10 away on each axis, the limit included, and not a distance: (90, 90)
    // merges though it lies about 14 off. Refused records must leave their 9 out of the list.
    for (const Case& c : {Case{110, 103, 6, true}, Case{90, 90, 4, true}, Case{110.5f, 100, 9, false},
                          Case{100, 89.5f, 9, false}}) {
        KRSeekPointDirection near;
        near.mPosition = At(c.x, c.y);
        near.muwDirection = c.direction;
        EXPECT_EQ(point.AddIfNear(&near), c.merged) << c.x << "," << c.y;
    }
    ASSERT_EQ(point.marrayDirections.Count(), 2);  // 4 is kept once
    EXPECT_EQ(point.marrayDirections[1], 6);
}

TEST(HotCorner, DirectionsFollowTheWallAndTheThreatsSide) {
    KRHotCorner corner;
    // The wall runs right from its end to the corner: direction 4.
    corner.SetPositions(At(100, 200), At(200, 200));
    // The directions below are relative to this one. A threat above the line gives hide 4 + 3 = 7
    // and fire 4 - 4 = 0; one below gives 4 - 3 = 1 and 4 + 4 = 8. A threat exactly on the line is
    // treated as below.
    ASSERT_EQ(corner.muwDirection, 4);
    // Above the wall's line (D < 0), below it, and on it (D = 0).
    EXPECT_EQ(corner.GetHideDirection(At(300, 100)), 7);
    EXPECT_EQ(corner.GetFireDirection(At(300, 100)), 0);
    EXPECT_EQ(corner.GetHideDirection(At(300, 300)), 1);
    EXPECT_EQ(corner.GetFireDirection(At(300, 300)), 8);
    EXPECT_EQ(corner.GetHideDirection(At(300, 200)), 1);
    EXPECT_EQ(corner.GetFireDirection(At(300, 200)), 8);
}

TEST(HotCorner, ThreatsAlongOrBehindTheWallAreRefused) {
    // Without obstacles every line of sight is free: a threat the
    // direction test lets through meets an exposed hiding place (1).
    KRFastFindGrid grid;
    grid.SizeMap(4, 4);
    grid.SizeLayers(1);
    ASSERT_TRUE(grid.Finalize());
    KRHotCorner corner;
    corner.SetPositions(At(100, 200), At(200, 200));
    corner.mFirePoint = QLGeoVector3D(200, 200, 30);
    corner.mHidePoint = QLGeoVector3D(190, 200, 5);
    // The threat straight along the wall (direction 4, delta 0), behind it
    // (12, delta 8), and in direction 6 (delta 2).
    EXPECT_EQ(corner.IsGoodHidingPlace(QLGeoPoint3D(250, 200, 30), &grid), KRCombatPoint::kNoLineOfFire);
    EXPECT_EQ(corner.IsGoodHidingPlace(QLGeoPoint3D(150, 200, 30), &grid), KRCombatPoint::kNoLineOfFire);
    // The threat is offset by (50, 40) from the corner, about 39 degrees below the wall's line; at
    // 22.5 degrees a direction, that rounds to 2 past 4.
    EXPECT_EQ(corner.IsGoodHidingPlace(QLGeoPoint3D(250, 240, 30), &grid), KRCombatPoint::kExposed);
}

class TacticalStatus : public DataFolderTest {
protected:
    template <class Transfer>
    std::string Save(Transfer transfer) {
        QLFile file;
        EXPECT_EQ(file.Open("status.sav", QLFile::kWriteNew), QLFile::kNoError);
        EXPECT_TRUE(transfer(file));
        file.Close();
        return ReadFile("status.sav");
    }
    template <class Transfer>
    bool Restore(const std::string& bytes, Transfer transfer) {
        WriteFile("status.sav", bytes);
        QLFile file("status.sav", QLFile::kRead);
        return transfer(file);
    }
};

TEST_F(TacticalStatus, StatusesEndWithTheMarker) {
    KRSiestaPoint siesta;
    siesta.mubOccupied = 1;
    EXPECT_EQ(Save([&](QLFile& f) { return siesta.SerializeStatus(f); }), std::string("\x01\x77\x77", 3));
    KRHotCorner corner;
    // The explicit length matters here: the first byte is 0, and a string built from the bare
    // literal would be empty.
    EXPECT_EQ(Save([&](QLFile& f) { return corner.SerializeStatus(f); }), std::string("\x00\x77\x77", 3));
    KRSeekPoint seek;
    // Four different bytes make the order visible: the file holds the low byte first, 04 03 02 01,
    // followed by the interest, the state and the marker.
    seek.mulInterestTime = 0x01020304;
    seek.mubInterest = 9;
    seek.mubState = 2;
    EXPECT_EQ(Save([&](QLFile& f) { return seek.SerializeStatus(f); }),
              std::string("\x04\x03\x02\x01\x09\x02\x77\x77", 8));
    LogCapture log;
    // The marker's first byte is 76 instead of 77, so the load fails. Offset 3 in the report shows
    // that both marker bytes were read before it was made.
    EXPECT_FALSE(Restore(std::string("\x01\x76\x77", 3), [&](QLFile& f) { return siesta.SerializeStatus(f); }));
    EXPECT_EQ(log.Count("status.sav, file, offset 3: Read error: File has shifted."), 1u)
        << testing::PrintToString(log.Lines());
}

TEST_F(TacticalStatus, AWholeSeekPointRoundTripsAndReadsEachDirectionOnce) {
    KRSeekPoint seek;
    seek.mPosition = At(12.5f, 40);
    seek.mPosition.muwLevel = 1;
    seek.mulInterestTime = 700;
    seek.mubState = 3;
    for (uint16_t direction : {2, 9}) seek.marrayDirections.InsertLast(direction);
    std::string saved = Save([&](QLFile& f) { return seek.SerializeAllData(f); });
    // The sum is 36. The terms before the two directions make 20 bytes, so the directions lie at
    // 20 and 22, and changing byte 22 turns the 9 into a 2.
    ASSERT_EQ(saved.size(), 4 + 4 + 2 + 2 + 4 + 4 + 2 * 2 + 1 + 1 + 8 + 2u);
    // The second direction made a 2 as well.
    saved[22] = 2;
    KRSeekPoint read;
    // Must be gone after the load, which replaces the list and does not add to it.
    read.marrayDirections.InsertLast(5);
    ASSERT_TRUE(Restore(saved, [&](QLFile& f) { return read.SerializeAllData(f); }));
    EXPECT_EQ(read.mPosition.mfX, 12.5f);
    EXPECT_EQ(read.mPosition.muwLevel, 1);
    EXPECT_EQ(read.mulInterestTime, 700u);
    EXPECT_EQ(read.mubState, 3);
    ASSERT_EQ(read.marrayDirections.Count(), 1);
    EXPECT_EQ(read.marrayDirections[0], 2);
}

TEST(SpecialLines, DisplayOrderBiasByTheLinesSide) {
    KRLineDisplayOrder line;
    line.p1 = QLGeoPoint2D(0, 0);
    line.p2 = QLGeoPoint2D(100, 0);
    line.mlBase = -40;
    EXPECT_EQ(line.mulType, 0x1008u);
    const QLGeoPoint2D below(50, 10), above(50, -10);  // Det > 0 below the line
    line.mbFirstLine = 1;
    // The bias is the base plus 2, -40 + 2 = -38, for a point below while mbFirstLine is set. The
    // other combinations tried give the plain base.
    EXPECT_EQ(line.GetDisplayOrderBias(below, false), -38);
    EXPECT_EQ(line.GetDisplayOrderBias(above, true), -40);
    EXPECT_EQ(line.GetDisplayOrderBias(above, false), -40);  // no track: the base
    line.mbFirstLine = 0;
    EXPECT_EQ(line.GetDisplayOrderBias(below, true), -40);
    EXPECT_EQ(line.GetDisplayOrderBias(above, false), -40);
    EXPECT_EQ(line.GetDisplayOrderBias(below, false), -40);

    KRLineJump jump;
    jump.p1 = QLGeoPoint2D(10, 50);
    jump.p2 = QLGeoPoint2D(40, 60);
    jump.mfStartBalconyHeight = 20;
    jump.mfEndBalconyHeight = 25;
    const QLGeoSegment2D edge = jump.GetSegmentBalconMap();
    // Each end is raised by its own height: 50 - 20 = 30 and 60 - 25 = 35.
    EXPECT_EQ(edge.p1.y, 30.0f);
    EXPECT_EQ(edge.p2.y, 35.0f);
}

}  // namespace

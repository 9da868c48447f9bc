// The spatial grid: filing items into blocks, compact lists, the sector
// look-ups and the position tests.
#include "game/spatial/KRFastFindGrid.h"

#include <gtest/gtest.h>

#include "GridTestSupport.h"
#include "LogCapture.h"
#include "game/level/KREngine.h"
#include "game/objects/KRElementMobile.h"
#include "game/spatial/KRLine.h"
#include "game/spatial/KRPoint.h"
#include "game/spatial/KRRepulsiveLine.h"
#include "game/spatial/KRRepulsivePoint.h"
#include "game/sprite/KRSprite.h"

namespace {

using GridTest::kLift;
using GridTest::kMotionArea;
using GridTest::kObstacle;
using GridTest::Prepare;
using GridTest::Rect;

// The order of the end points matters, because it decides which way the normal faces. A line
// accepted by AddLine is left to the grid; one that is refused stays with the caller, who must
// delete it.
KRLine* MakeLine(float x1, float y1, float x2, float y2, uint32_t type) {
    auto* line = new KRLine;
    line->p1 = QLGeoPoint2D(x1, y1);
    line->p2 = QLGeoPoint2D(x2, y2);
    line->mulType = type;
    return line;
}

// The load-time sector list of block (x, y) of a layer.
const QLArray<KRSector*>& BlockSectors(const KRFastFindGrid& grid, uint16_t layer, int x, int y) {
    return grid.mArrayBlockTemp[static_cast<int>(grid.BlockNumber(layer, x, y))].arraySectors;
}

TEST(KRFastFindGridTest, SectorsAreFiledInTheBlocksTheyTouchClampedToTheMap) {
    struct Case {
        const char* name;
        float x1, y1, x2, y2;
        int column1, column2, row;  // expected blocks of row `row`
    };
    // Blocks are 64 units wide, so four columns cover x from 0 to 256. For 230 to 400 the columns
    // are 230 / 64 = 3 and 400 / 64 = 6, clamped to 3. Squares are closed, so an edge at exactly
    // 64 belongs to columns 0 and 1.
    const Case cases[] = {
        {"inside one block", 10, 10, 20, 20, 0, 0, 0},
        {"across the border of two blocks", 50, 10, 70, 20, 0, 1, 0},
        {"touching the border (closed squares)", 60, 10, 64, 20, 0, 1, 0},
        {"reaching left of the map", -30, 10, 20, 20, 0, 0, 0},
        {"wholly left of the map", -100, 10, -80, 20, 0, 0, 0},
        {"beyond the right edge", 230, 10, 400, 20, 3, 3, 0},
        {"from 32768 on (no wrap to block 0)", 40000, 10, 40010, 20, 3, 3, 0},
    };
    for (const Case& c : cases) {
        KRFastFindGrid grid;
        Prepare(grid, 4, 2, 1);
        KRSector* sector = Rect(kMotionArea, c.x1, c.y1, c.x2, c.y2);
        ASSERT_TRUE(grid.AddSector(sector, 0, true)) << c.name;
        for (int x = 0; x < 4; ++x) {
            // A sector outside the map lies in no block square, so none
            // holds it; the clamped range is what is searched.
            const bool inMap = c.x2 >= 0 && c.x1 < 256;
            const bool expected = inMap && x >= c.column1 && x <= c.column2;
            EXPECT_EQ(BlockSectors(grid, 0, x, c.row).Find(sector) >= 0, expected) << c.name << ", column " << x;
        }
        // The table entry does not depend on the position: a sector wholly off the map is in no
        // block but can still be looked up by number.
        EXPECT_EQ(grid.mArraySectors[sector->mswNumber], sector);
    }
}

TEST(KRFastFindGridTest, TheSectorTableIsIndexedBySerialNumber) {
    KRFastFindGrid grid;
    Prepare(grid, 2, 2, 1);
    KRSector* first = Rect(kMotionArea, 0, 0, 10, 10);
    // Number 5 needs six entries, so 0 to 4 are padded with null. Code that walks this table has
    // to expect null entries.
    first->mswNumber = 5;
    ASSERT_TRUE(grid.AddSector(first, 0, true));
    ASSERT_EQ(grid.mArraySectors.Count(), 6) << "a large number pads the table";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(grid.mArraySectors[i], nullptr);
    KRSector* second = Rect(kMotionArea, 20, 20, 30, 30);
    second->mswNumber = 5;
    ASSERT_TRUE(grid.AddSector(second, 0, true));
    EXPECT_EQ(grid.mArraySectors[5], second) << "a number registered twice replaces";
    ASSERT_TRUE(grid.AddSector(second, 0, false)) << "the same sector again changes nothing";
    // Without vertices there is no area to file, so the sector is missing from the layer list. The
    // call still succeeds, and references by number keep working.
    KRSector* empty = GridTest::Make(kMotionArea, {});
    ASSERT_TRUE(grid.AddSector(empty, 0, true));
    EXPECT_EQ(grid.mArraySectors[empty->mswNumber], empty) << "no vertices: in the table only";
    EXPECT_EQ(grid.mArrayLayerTemp[0].arraySectors.Find(empty), -1);
}

TEST(KRFastFindGridTest, CornerPointsGoToWalkableOutwardCornersAndAlwaysIntoTheLayerList) {
    struct Case {
        const char* name;
        uint32_t type;
        bool reversed;
        int points;
    };
    // The sign of the determinant of the two edges meeting at a vertex tells outward from inward
    // corners. A walkable area gets points where it is negative and an obstacle where it is
    // positive, so reversing the vertex order turns four points into none and the other way round.
    const Case cases[] = {
        {"walkable, negative determinants", kMotionArea, false, 4},
        {"obstacle, negative determinants", kObstacle, false, 0},
        {"walkable, reversed", kMotionArea, true, 0},
        {"obstacle, reversed", kObstacle, true, 4},
    };
    for (const Case& c : cases) {
        KRFastFindGrid grid;
        Prepare(grid, 2, 2, 1);
        KRSector* sector = c.reversed ? GridTest::Make(c.type, {{10, 10}, {30, 10}, {30, 30}, {10, 30}})
                                      : Rect(c.type, 10, 10, 30, 30);
        ASSERT_TRUE(grid.AddSector(sector, 0, true));
        ASSERT_TRUE(grid.AddSectorPoints(sector, 0, false)) << c.name;
        const QLArray<KRPoint*>& points = grid.mArrayLayerTemp[0].arrayPoints;
        EXPECT_EQ(points.Count(), c.points) << c.name << ": the record flag false still records";
        for (KRPoint* point : points) {
            EXPECT_EQ(point->mulType, 2u) << "an action field replaces bit 4";
            // The cast relies on AddSectorPoints creating repulsive points; the list itself is
            // typed for the base class.
            EXPECT_EQ(static_cast<KRRepulsivePoint*>(point)->mfRange, 5.0f);
        }
    }
    KRFastFindGrid grid;
    Prepare(grid, 2, 2, 1);
    // At (10, 20) both edges run along (0, 10), so the determinant is 0 and there is no corner to
    // walk round. The other four vertices give a point, hence 4 out of 5.
    KRSector* straight = GridTest::Make(kMotionArea, {{10, 10}, {10, 20}, {10, 30}, {30, 30}, {30, 10}});
    ASSERT_TRUE(grid.AddSector(straight, 0, true));
    ASSERT_TRUE(grid.AddSectorPoints(straight, 0, true));
    EXPECT_EQ(grid.mArrayLayerTemp[0].arrayPoints.Count(), 4) << "a vertex on a straight edge gets no point";
    for (KRPoint* point : grid.mArrayLayerTemp[0].arrayPoints) EXPECT_NE(*point, QLGeoPoint2D(10, 20));
}

TEST(KRFastFindGridTest, BorderLinesCarryTheSectorNumberButAVehiclesLinesNone) {
    KRFastFindGrid grid;
    Prepare(grid, 2, 2, 1);
    KRSector* area = Rect(kMotionArea, 10, 10, 30, 30);
    ASSERT_TRUE(grid.AddSector(area, 0, true));
    ASSERT_TRUE(grid.AddSectorLines(area, 0, true));
    // Held by reference, so the lines added for the second sector further down show up here as
    // well.
    const QLArray<KRLine*>& lines = grid.mArrayLayerTemp[0].arrayLines;
    ASSERT_EQ(lines.Count(), 4);
    EXPECT_EQ(lines[0]->p1, area->Get(3)) << "the first edge runs from the last vertex";
    for (KRLine* line : lines) {
        EXPECT_EQ(line->mulType, 0x83u) << "repulsive, motion, and the walkable side";
        EXPECT_EQ(static_cast<KRRepulsiveLine*>(line)->mswSectorNumber, area->mswNumber);
    }
    // This sector lives on the stack and is not registered in a grid. CreateRepulsiveLines is
    // static and works from the vertices alone, and the lines it makes belong to the caller, who
    // deletes them below.
    KRSector vehicle(kObstacle);
    for (const QLGeoPoint2D& p : {QLGeoPoint2D(0, 0), QLGeoPoint2D(0, 5), QLGeoPoint2D(5, 5)}) vehicle.AddLast(p);
    QLList<KRRepulsiveLine*> own;
    KRFastFindGrid::CreateRepulsiveLines(own, &vehicle);
    ASSERT_EQ(own.Count(), 3);
    for (KRRepulsiveLine* line : own) {
        // With -1 the line points to no entry of the sector table, whereas a border line of a
        // filed sector carries that sector's number.
        EXPECT_EQ(line->mswSectorNumber, -1);
        EXPECT_EQ(line->mulType, 0x82u);
        delete line;
    }
    KRSector* material = Rect(0x90, 40, 40, 50, 50);
    ASSERT_TRUE(grid.AddSector(material, 0, true));
    ASSERT_TRUE(grid.AddSectorLines(material, 0, true));
    // Four lines from the area and four from the material sector; index 7 is the last of the
    // second group. These have another type and keep a pointer to the sector they came from.
    ASSERT_EQ(lines.Count(), 8);
    EXPECT_EQ(lines[7]->mulType, 0x28u);
    EXPECT_EQ(lines[7]->mpOwnerSector, material);
}

// A two-layer grid of 4 x 4 blocks: on layer 0 a motion area with an
// obstacle in it and a lift over part of it.
class SectorLookUp : public ::testing::TestWithParam<bool> {
protected:
    // The three sectors of layer 0 lie within the first 64 x 64 block and overlap, so they share
    // one block list. The answers must come from the kind of sector and not from its place in that
    // list.
    void SetUp() override {
        Prepare(grid, 4, 4, 2);
        area = Rect(kMotionArea, 0, 0, 60, 60);
        obstacle = Rect(kObstacle, 10, 10, 20, 20);
        lift = Rect(kLift, 40, 40, 50, 50);
        // Both orders of the block's list give the same answers.
        if (GetParam()) {
            ASSERT_TRUE(grid.AddSector(area, 0, true));
            ASSERT_TRUE(grid.AddSector(obstacle, 0, true));
            ASSERT_TRUE(grid.AddSector(lift, 0, true));
        } else {
            ASSERT_TRUE(grid.AddSector(lift, 0, true));
            ASSERT_TRUE(grid.AddSector(obstacle, 0, true));
            ASSERT_TRUE(grid.AddSector(area, 0, true));
        }
        upper = Rect(kMotionArea, 0, 0, 30, 30);
        ASSERT_TRUE(grid.AddSector(upper, 1, true));
        ASSERT_TRUE(grid.Finalize());
    }

public:
    // Public because the tests form pointers such as &SectorLookUp::area. Test bodies belong to
    // derived classes, and C++ does not let a derived class name a protected member that way
    // through the base.
    KRFastFindGrid grid;
    KRSector* area = nullptr;
    KRSector* obstacle = nullptr;
    KRSector* lift = nullptr;
    KRSector* upper = nullptr;
};

// A result of 0 or more is the sector's number, -1 means an obstacle is in the way and -2 means
// nothing is there. Where sectors overlap, the lift wins over the area at (45, 45), and the
// obstacle wins over it at (15, 15).
TEST_P(SectorLookUp, GetSectorAnswersTheSectorAnObstacleOrNothing) {
    struct Case {
        const char* name;
        QLGeoPoint2D point;
        int16_t result;
        KRSector* SectorLookUp::*out;
    };
    // In rows with a member pointer the result column is not used; the expected number is read
    // from that sector when the row runs, since numbers follow the order of creation.
    const Case cases[] = {
        {"in the motion area", {30, 30}, 0, &SectorLookUp::area},
        {"in the lift over the area", {45, 45}, 0, &SectorLookUp::lift},
        {"inside the obstacle", {15, 15}, -1, nullptr},
        {"outside every sector", {62, 62}, -2, nullptr},
        {"in a block without sectors", {200, 200}, -2, nullptr},
        {"left of the map", {-5, 30}, -2, nullptr},
        {"beyond the map", {300, 30}, -2, nullptr},
        {"far beyond the map", {40000, 30}, -2, nullptr},
    };
    for (const Case& c : cases) {
        KRSector* out = nullptr;
        const int16_t result = grid.GetSector(c.point, 0, out);
        if (c.out != nullptr) {
            EXPECT_EQ(result, (this->*c.out)->mswNumber) << c.name;
            EXPECT_EQ(out, this->*c.out) << c.name;
        } else {
            EXPECT_EQ(result, c.result) << c.name;
        }
    }
}

TEST_P(SectorLookUp, TheLayerSearchesAndTheScreenLookUps) {
    KRSector* out = nullptr;
    uint16_t layer = 0;
    EXPECT_EQ(grid.GetSector(QLGeoPoint2D(15, 15), out, layer), -1)
        << "the lift layer is not searched for a way out of the obstacle";
    EXPECT_EQ(layer, 0);

    layer = 7;
    // The upper area covers (15, 15) on layer 1, so it hides the obstacle on layer 0 from the
    // screen look-up.
    EXPECT_EQ(grid.GetSectorScreen(QLGeoPoint2D(15, 15), out, layer), upper->mswNumber);
    EXPECT_EQ(layer, 1) << "the topmost layer with something there";
    // The layer comes in as 1 from the call above and goes out as 0. The -1 here means an obstacle
    // was found, which the layer confirms.
    EXPECT_EQ(grid.GetSectorScreenHidden(QLGeoPoint2D(15, 15), out, layer), -1);
    EXPECT_EQ(layer, 0) << "the floor beneath: the obstacle";
    layer = 7;
    // The screen look-ups return -1 for an obstacle and for nothing at all; here only the layer,
    // 0xFFFF, tells the two apart.
    EXPECT_EQ(grid.GetSectorScreen(QLGeoPoint2D(62, 62), out, layer), -1);
    EXPECT_EQ(layer, 0xFFFF) << "nothing anywhere";
    layer = 7;
    EXPECT_EQ(grid.GetSectorScreenAccessible(QLGeoPoint2D(45, 25), out, layer), area->mswNumber);
    EXPECT_EQ(layer, 0);
    EXPECT_EQ(grid.GetSectorScreenAccessible(QLGeoPoint2D(45, 45), out, layer), lift->mswNumber);
    layer = 7;
    EXPECT_EQ(grid.GetSectorScreenAccessible(QLGeoPoint2D(15, 40), out, layer), area->mswNumber)
        << "the area, not the upper layer it is hidden under";
    // Unlike GetSectorScreen, this look-up does not write 0xFFFF when it finds nothing, so the
    // caller must test the result before using the layer.
    layer = 7;
    EXPECT_EQ(grid.GetSectorScreenAccessible(QLGeoPoint2D(62, 62), out, layer), -1);
    EXPECT_EQ(layer, 7) << "nothing qualifies: the layer stays";

    QLListUnique<KRSector*> found;
    grid.GetSectors(found, 0, QLGeoBoundingBox2D(-10, 0, 30, 30), 0x40);
    EXPECT_GE(found.Find(area), 0) << "a box from x = -10 is clamped, not empty";
    found.Destroy();
    // Both ends lie outside the map, which is 256 wide; the segment is still followed through the
    // blocks it crosses inside.
    grid.GetSectors(found, 0, QLGeoSegment2D(QLGeoPoint2D(-20, 5), QLGeoPoint2D(300, 5)), 0x43);
    EXPECT_GE(found.Find(area), 0);
    EXPECT_EQ(found.Find(obstacle), -1) << "only sectors holding every bit asked";
    EXPECT_EQ(grid.FindMotionSector(QLGeoPoint2D(30, 30), 0), nullptr);
}

// Bool() runs each look-up test twice, with the sectors added in one order and then in the reverse
// order.
INSTANTIATE_TEST_SUITE_P(BothOrders, SectorLookUp, ::testing::Bool());

TEST(KRFastFindGridTest, LinesAreFoundOnceAndTheCallersEntriesStay) {
    KRFastFindGrid grid;
    Prepare(grid, 4, 4, 1);
    // From block (0, 0) to block (1, 1), through four blocks.
    KRLine* line = MakeLine(10, 10, 100, 100, kLineMotion);
    KRLine* other = MakeLine(200, 200, 210, 210, kLineMotion);
    ASSERT_TRUE(grid.AddLine(line, 0, true));
    ASSERT_TRUE(grid.AddLine(other, 0, true));
    ASSERT_TRUE(grid.Finalize());

    QLListUnique<KRLine*> lines;
    lines.InsertLast(other);  // the caller's entry, which does not meet the box
    const QLGeoBoundingBox2D box(0, 0, 127, 127);
    // The line is filed in more than one of the blocks this box covers, yet it is added once. The
    // check against the box applies to lines found by the search, so the caller's own entry stays
    // although it lies outside.
    grid.GetLines(lines, 0, box, kLineMotion);
    ASSERT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines[0], other);
    EXPECT_EQ(lines[1], line);
    grid.GetLines(lines, 0, box, kLineMotion);
    EXPECT_EQ(lines.Count(), 2) << "a second call adds nothing";

    QLListUnique<KRLine*> missed;
    // The box shares block (0, 0) with the line, but at x = 60 the line is already at y = 60, well
    // past the box's end at 20.
    grid.GetLines(missed, 0, QLGeoBoundingBox2D(60, 0, 63, 20), kLineMotion);
    EXPECT_TRUE(missed.IsEmpty()) << "in a block of the line but not meeting it";
    grid.GetLines(missed, 0, QLGeoBoundingBox2D(0, 0, 127, 127), kLineMotion | kLineRepulsive);
    EXPECT_TRUE(missed.IsEmpty()) << "the type must hold every bit asked";
    // The line runs along x = y, so the two cross at (50, 50). A mask of 0 asks for no bits and
    // lets every type through.
    grid.GetLinesCrossed(missed, 0, QLGeoSegment2D(QLGeoPoint2D(0, 50), QLGeoPoint2D(120, 50)), 0);
    ASSERT_EQ(missed.Count(), 1);
    // Activity is checked at the time of the search, so a line can be switched off after Finalize
    // without filing it again.
    line->mbActive = 0;
    QLListUnique<KRLine*> inactive;
    grid.GetLines(inactive, 0, box, 0);
    EXPECT_TRUE(inactive.IsEmpty());
}

TEST(KRFastFindGridTest, OutOfOrderUseIsRefusedOrFindsNothing) {
    LogCapture log;
    KRFastFindGrid grid;
    KRSector* sector = Rect(kMotionArea, 0, 0, 10, 10);
    // The grid is built in a fixed order: sizes of map and layers, then the items, then Finalize.
    // A refused step returns false and changes nothing that stops a later, correct one, as the
    // same sector goes in further down.
    grid.SizeMap(2, 2);
    EXPECT_FALSE(grid.AddSector(sector, 0, true)) << "before the motion hunk";
    EXPECT_FALSE(grid.Finalize());
    KRSector* out = nullptr;
    EXPECT_EQ(grid.GetSector(QLGeoPoint2D(5, 5), 0, out), -2) << "an unfinished grid finds nothing";
    QLGeoBoundingBox2D box(1, 1, 5, 5);
    EXPECT_FALSE(grid.FindAutorizedPosition(box, 0));
    grid.SizeLayers(1);
    // With N = 1 layer, slots 0 and 1 take items and 2 is the first one refused.
    EXPECT_FALSE(grid.AddSector(sector, 2, true)) << "beyond slot N";
    ASSERT_TRUE(grid.AddSector(sector, 1, true)) << "slot N takes items";
    ASSERT_TRUE(grid.Finalize());
    KRLine* late = MakeLine(0, 0, 5, 5, kLineMotion);
    EXPECT_FALSE(grid.AddLine(late, 0, true)) << "after Finalize";
    delete late;
    EXPECT_FALSE(grid.Finalize()) << "twice";
    EXPECT_EQ(log.Count("after it was finalized"), 1u);

    // Without SizeMap there are no blocks. Finalize accepts that, and the searches have to come
    // back empty instead of indexing a block.
    KRFastFindGrid unsized;
    unsized.SizeLayers(1);
    ASSERT_TRUE(unsized.Finalize());
    EXPECT_EQ(unsized.GetSector(QLGeoPoint2D(5, 5), 0, out), -2) << "a map of no blocks";
    QLListUnique<KRLine*> lines;
    unsized.GetLines(lines, 0, box, 0);
    EXPECT_TRUE(lines.IsEmpty());
}

TEST(KRFastFindGridTest, AListBeyondSixteenBitsRefusesTheLevel) {
    LogCapture log;
    KRFastFindGrid grid;
    Prepare(grid, 1, 1, 1);
    // All points fall into the one block and the one layer. 65536 is one more than 16 bits can
    // count (65535). AddPoint takes them without complaint; the limit is checked in Finalize, so
    // its result must be tested.
    for (int i = 0; i < 65536; ++i) ASSERT_TRUE(grid.AddPoint(new KRPoint(5, 5, kPointRepulsive), 0, true));
    EXPECT_FALSE(grid.Finalize());
    EXPECT_EQ(log.Count("65536 points"), 1u);
}

TEST(KRFastFindGridTest, FindAutorizedPositionPushesBoxesIntoTheMapAndOffTheLines) {
    KRFastFindGrid grid;
    Prepare(grid, 4, 4, 1);
    // A corridor: a wall at x = 100 facing right and one at x = 110 facing
    // left; a box wider than it can never be cleared.
    KRLine* left = MakeLine(100, 0, 100, 255, kLineMotion);  // normal (1, 0)
    // Running from y = 255 to 0 instead of upwards turns the normal round, so the two walls face
    // each other across a gap of 10.
    KRLine* right = MakeLine(110, 255, 110, 0, kLineMotion);  // normal (-1, 0)
    // A wall at y = 200 facing down, which a box sitting on it is pushed off.
    KRLine* floor = MakeLine(0, 200, 50, 200, kLineMotion | kLineNormalSide);
    for (KRLine* line : {left, right, floor}) ASSERT_TRUE(grid.AddLine(line, 0, true));
    ASSERT_TRUE(grid.Finalize());

    QLGeoBoundingBox2D outside(-40, 20, -30, 30);
    // FindAutorizedPosition moves the box it is given, here by 40 to the right, while
    // IsPositionAutorized only answers for the place as it stands.
    EXPECT_TRUE(grid.FindAutorizedPosition(outside, 0));
    EXPECT_EQ(outside.GetMin().x, 0.0f) << "from left of the map to x-min 0";
    EXPECT_TRUE(grid.IsPositionAutorized(outside, 0));
    EXPECT_FALSE(grid.IsPositionAutorized(QLGeoBoundingBox2D(-40, 20, -30, 30), 0)) << "off the map";

    // The box spans y 196 to 206 and so straddles the wall at 200; the push has to take its upper
    // edge past the wall.
    QLGeoBoundingBox2D onFloor(10, 196, 20, 206);
    EXPECT_FALSE(grid.IsPositionAutorized(onFloor, 0));
    EXPECT_TRUE(grid.FindAutorizedPosition(onFloor, 0));
    EXPECT_GT(onFloor.GetMin().y, 200.0f) << "pushed to the side the normal faces";

    // The box is 20 wide in a gap of 10, so clearing one wall pushes it into the other. The number
    // of passes is limited, which ends the search. After a false result the box is not where it
    // started, so a caller must keep its own copy.
    QLGeoBoundingBox2D wide(95, 20, 115, 30);
    EXPECT_FALSE(grid.FindAutorizedPosition(wide, 0)) << "not cleared in 50 passes";
    EXPECT_NE(wide.GetMin().x, 95.0f) << "left where the pushes put it";
}

// A vehicle on layer 1 with a point and a line of its own.
class TestMobileEngine {
public:
    // The vehicle goes into both engine lists, as an element and as a mobile, and its sprite gives
    // the layer. Lines and points are built from the moving sector, so its vertices must be
    // complete first.
    TestMobileEngine() {
        mobile = new KRElementMobile;
        engine.marrayElements.InsertLast(mobile);
        engine.marrayMobiles.InsertLast(mobile);
        mobile->mpSprite->muwLevel = 1;
        mobile->mboxSightObstacles = QLGeoBoundingBox2D(100, 100, 140, 140);
        for (const QLGeoPoint2D& p : {QLGeoPoint2D(100, 100), QLGeoPoint2D(140, 140), QLGeoPoint2D(100, 140)}) {
            mobile->mSectorMoving.AddLast(p);
            // The bounding box is widened by hand with each vertex, so that it covers the whole
            // triangle from (100, 100) to (140, 140).
            mobile->mSectorMoving.mBoundingBox.Expand(p);
        }
        QLList<KRRepulsiveLine*> lines;
        KRFastFindGrid::CreateRepulsiveLines(lines, &mobile->mSectorMoving);
        // The local list only carries the pointers over; the lines are not deleted here because
        // the vehicle's array goes on using them.
        for (KRRepulsiveLine* line : lines) mobile->marrayRepulsiveLines.InsertLast(line);
        QLList<KRRepulsivePoint*> points;
        KRFastFindGrid::CreateRepulsivePoints(points, &mobile->mSectorMoving);
        for (KRRepulsivePoint* point : points) mobile->marrayRepulsivePoints.InsertLast(point);
    }

    KREngine engine;
    KRElementMobile* mobile;
};

TEST(KRFastFindGridTest, MovingElementsAreFoundThroughTheVehicles) {
    // The grid is not handed this engine, yet it finds the vehicle through it, so the engine has
    // to exist while the grid is searched.
    TestMobileEngine vehicles;
    KRFastFindGrid grid;
    Prepare(grid, 4, 4, 2);
    ASSERT_TRUE(grid.Finalize());
    ASSERT_EQ(vehicles.mobile->marrayRepulsiveLines.Count(), 3);
    ASSERT_FALSE(vehicles.mobile->marrayRepulsivePoints.IsEmpty());

    const QLGeoBoundingBox2D box(90, 90, 150, 150);
    QLListUnique<KRPoint*> points;
    // Nothing was added to the grid itself, so whatever is found comes from the vehicle. It is on
    // layer 1, and a search of layer 0 must miss it even with a box that surrounds it.
    grid.GetPoints(points, 0, box, kPointRepulsive);
    EXPECT_TRUE(points.IsEmpty()) << "another layer";
    grid.GetPoints(points, 1, box, kPointRepulsive);
    EXPECT_EQ(points.Count(), vehicles.mobile->marrayRepulsivePoints.Count());
    QLListUnique<KRLine*> lines;
    grid.GetMobileLines(lines, 1, box, 0);
    EXPECT_EQ(lines.Count(), 3);
    // Searches add to the list they are given, so it is emptied before the next result can be
    // judged.
    lines.Destroy();
    grid.GetMobileLines(lines, 1, QLGeoSegment2D(QLGeoPoint2D(90, 90), QLGeoPoint2D(150, 150)), 0);
    EXPECT_TRUE(lines.IsEmpty()) << "the segment form finds nothing";

    QLList<KRElement*> elements;
    QLList<KRRepulsivePoint*> repulsivePoints;
    QLList<KRRepulsiveLine*> repulsiveLines;
    // One call fills three lists: the vehicle itself, its points and its lines. The result tells
    // whether a vehicle was met; the lists are not emptied between the two calls, so the second is
    // judged by its result alone.
    EXPECT_TRUE(grid.GetMobileRepulsiveObjects(elements, repulsivePoints, repulsiveLines, 1, box));
    ASSERT_EQ(elements.Count(), 1);
    EXPECT_EQ(elements[0], vehicles.mobile);
    EXPECT_EQ(repulsiveLines.Count(), 3);
    EXPECT_FALSE(grid.GetMobileRepulsiveObjects(elements, repulsivePoints, repulsiveLines, 1,
                                                QLGeoBoundingBox2D(0, 0, 10, 10)));
}

}  // namespace

// Straight segments through the grid: lines of sight and of fire against
// sight obstacles, where a shot or a throw lands, vertical drops and rises,
// and bodies moving against motion lines.
#include "game/spatial/KRFastFindGrid.h"

#include <gtest/gtest.h>

#include <vector>

#include "GridTestSupport.h"
#include "LevelWriter.h"
#include "engine/QLRecordReader.h"
#include "game/level/KREngine.h"
#include "game/objects/KRElementMobile.h"
#include "game/spatial/KRLine.h"
#include "game/spatial/KRRepulsiveLine.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/spatial/KRTitbitsInterface.h"
#include "game/sprite/KRSprite.h"

namespace {

using GridTest::Prepare;

// A prism over an axis-aligned rectangle, its outline turning so that the
// edge normals (e.y, -e.x) point out of it; `inward` turns it the other way.
KRSightObstacle* Prism(float x1, float y1, float x2, float y2, float bottom, float top, uint32_t type,
                       bool inward = false) {
    LevelWriter::SightObstacle o;
    o.vertices = {{x1, y1, bottom, top}, {x2, y1, bottom, top}, {x2, y2, bottom, top}, {x1, y2, bottom, top}};
    // Exchanging the second and fourth corner keeps the same rectangle but walks it the other way
    // round. The first edge then runs along y, so its normal (e.y, -e.x) points to +x, into the
    // block, instead of to -y, out of it.
    if (inward) std::swap(o.vertices[1], o.vertices[3]);
    o.minX = x1, o.minY = y1, o.minZ = bottom, o.maxX = x2, o.maxY = y2, o.maxZ = top;
    o.stopsSight = (type & KRsightObstacleSight) != 0;
    o.stopsProjectiles = (type & KRsightObstacleProjectiles) != 0;
    // The obstacle is written out as a level record and read back, so its state comes from
    // LoadFromFile and not from fields set by hand. The bytes are declared before the reader and
    // so outlive it.
    const Bytes bytes = LevelWriter::Obstacle(o);
    QLRecordReader reader(bytes.data(), bytes.size(), "test.krd", "SGHT");
    auto* obstacle = new KRSightObstacle;
    // An ASSERT needs a function returning void, so a failed load is reported here and the
    // obstacle is still handed back.
    EXPECT_GT(obstacle->LoadFromFile(reader), 0);
    return obstacle;
}

// The order of the two ends matters, since it settles which way the line faces: with y rising from
// p1 to p2 the normal is +x, with y falling it is -x. kLineNormalSide in the type turns the normal
// round.
KRLine* MakeLine(float x1, float y1, float x2, float y2, uint32_t type = kLineMotion) {
    auto* line = new KRLine;
    line->p1 = QLGeoPoint2D(x1, y1);
    line->p2 = QLGeoPoint2D(x2, y2);
    line->mulType = type;
    return line;
}

void ExpectPoint(const QLGeoPoint3D& p, float x, float y, float z, const char* what) {
    EXPECT_NEAR(p.x, x, 1e-3f) << what;
    EXPECT_NEAR(p.y, y, 1e-3f) << what;
    EXPECT_NEAR(p.z, z, 1e-3f) << what;
}

// A map of 4 x 4 blocks: a wall standing on the ground (x 100 to 120,
// y 100 to 120, 10 high, stops sight and shots), a twin of it that only
// stops shots, a slab in the air (x 160 to 180, between 20 and 30, stops
// shots) and a block whose outline turns inward (x 200 to 220, 10 high).
class Sight : public ::testing::Test {
protected:
    Sight() {
        Prepare(grid, 4, 4, 1);
        // The last number is a mask of what the prism stops: 1 for shots, 2 for sight, so 3 stops
        // both.
        wall = Prism(100, 100, 120, 120, 0, 10, 3);
        twin = Prism(100, 100, 120, 120, 0, 10, 1);
        slab = Prism(160, 100, 180, 120, 20, 30, 1);
        inward = Prism(200, 100, 220, 120, 0, 10, 1, true);
        // The wall has to go in before its twin. Their faces coincide, and the impact tests expect
        // the first of two equally near obstacles to be the one reported. All obstacles are in
        // place before Finalize.
        for (KRSightObstacle* o : {wall, twin, slab, inward}) EXPECT_TRUE(grid.AddObstacle(o, 0, true));
        EXPECT_TRUE(grid.Finalize());
    }

    KRFastFindGrid grid;
    // These pointers let a test check by identity which obstacle was reported as hit.
    KRSightObstacle* wall;
    KRSightObstacle* twin;
    KRSightObstacle* slab;
    KRSightObstacle* inward;
};

TEST_F(Sight, TheRayRunsAlongItsLongerSide) {
    float slope = 0, intercept = 0;
    // The run is 10 along x against 5 along y, so the result is true and the slope is height per
    // unit of x: 20 / 10 = 2.
    EXPECT_TRUE(KRFastFindGrid::ComputeRayEquation({0, 0, 0}, {10, 5, 20}, slope, intercept));
    EXPECT_FLOAT_EQ(slope, 2.0f);
    // Both runs are 5, so y is taken: slope 10 / 5 = 2 and intercept 4 - 2 * 2 = 0. Taken along x
    // the slope would be the same but the intercept 4, so the intercept is what tells the two axes
    // apart.
    EXPECT_FALSE(KRFastFindGrid::ComputeRayEquation({0, 2, 4}, {5, 7, 14}, slope, intercept)) << "a tie is along y";
    EXPECT_FLOAT_EQ(slope, 2.0f);
    EXPECT_FLOAT_EQ(intercept, 0.0f);
}

TEST_F(Sight, SightAndFireTests) {
    struct Case {
        const char* name;
        QLGeoPoint3D from, to;
        // True tests the ray against what stops sight, false against what stops shots; `free` is
        // the expected answer.
        bool sight;
        bool free;
    };
    // The edge case at the top starts at 12.5 and loses 10 over 40 units, so at x = 100 it has
    // lost 2.5 and stands at exactly 10, which still counts as blocked. The ground blocks a ray
    // that starts above it and ends below; one starting at height 0 passes. With both ends inside
    // a prism and no face crossed, the ray is free.
    const Case cases[] = {
        {"through the ground", {50, 50, 5}, {60, 60, -5}, true, false},
        {"from the ground down", {50, 50, 0}, {60, 60, -5}, true, true},
        {"nothing on the way", {10, 10, 5}, {30, 10, 5}, true, true},
        {"above the top", {90, 110, 15}, {130, 110, 12}, true, true},
        {"ends inside without crossing", {110, 110, 5}, {112, 112, 5}, true, true},
        {"below the top across the outline", {90, 110, 5}, {130, 110, 5}, true, false},
        {"along the top across the outline", {90, 110, 10}, {130, 110, 10}, true, false},
        {"an edge crossed exactly at the top", {90, 110, 12.5f}, {130, 110, 2.5f}, true, false},
        {"down through the top", {110, 110, 15}, {112, 110, 5}, true, false},
        {"the slab stops shots", {150, 110, 25}, {190, 110, 25}, false, false},
        {"but not sight", {150, 110, 25}, {190, 110, 25}, true, true},
        {"under the slab", {150, 110, 5}, {190, 110, 5}, false, true},
        {"up through the slab's underside", {170, 110, 15}, {172, 110, 25}, false, false},
        {"vertical on an outline edge", {100, 110, 20}, {100, 110, 0}, true, false},
        {"vertical into the top", {110, 110, 20}, {110, 110, 5}, true, false},
        {"vertical above the top", {110, 110, 20}, {110, 110, 15}, true, true},
        {"vertical beside the wall", {90, 110, 20}, {90, 110, 0}, true, true},
        {"a point", {110, 110, 5}, {110, 110, 5}, true, true},
    };
    for (const Case& c : cases) EXPECT_EQ(grid.IsReachable(c.from, c.to, c.sight), c.free) << c.name;
}

TEST_F(Sight, ImpactsOnTheGroundWithoutObstacles) {
    QLGeoPoint3D impact(-1, -1, -1);
    // The hit starts out as the wall so that a free ray can be seen to leave it alone, and a
    // ground impact to clear it.
    KRSightObstacle* hit = wall;
    EXPECT_TRUE(grid.IsReachableImpact({10, 10, 5}, {50, 10, 0}, impact, hit, 1));
    EXPECT_EQ(hit, wall) << "outputs untouched";
    // The ray falls 10 over 40 units and so reaches height 0 halfway, at x = 30. The ray before it
    // ended exactly at 0 and was free.
    EXPECT_FALSE(grid.IsReachableImpact({10, 10, 5}, {50, 10, -5}, impact, hit, 1));
    ExpectPoint(impact, 30, 10, 0, "where the ray meets the ground");
    EXPECT_EQ(hit, nullptr);
    // The ground point is found on the endless line through both ends: it falls 5 over 40 units,
    // so height 0 lies 40 units before the start, at 10 - 40 = -30.
    EXPECT_FALSE(grid.IsReachableImpact({10, 10, -5}, {50, 10, -10}, impact, hit, 1));
    ExpectPoint(impact, -30, 10, 0, "behind the start when both ends are below");
    // A level ray has no crossing with height 0 to compute, so the start itself is used with its
    // height set to 0.
    EXPECT_FALSE(grid.IsReachableImpact({10, 10, -5}, {10, 50, -5}, impact, hit, 1));
    ExpectPoint(impact, 10, 10, 0, "a level ray below the ground: its start, lowered");
}

TEST_F(Sight, ImpactsOnFacesAlongTheTravel) {
    QLGeoPoint3D impact;
    KRSightObstacle* hit = nullptr;
    // A face counts when its normal looks against the travel. Going to +x that is the one at x =
    // 100; the face at x = 120 looks along the travel and is passed over. On the way back the
    // roles change.
    EXPECT_FALSE(grid.IsReachableImpact({80, 110, 5}, {140, 110, 5}, impact, hit, 1));
    ExpectPoint(impact, 100, 110, 5, "the near side");
    EXPECT_EQ(hit, wall) << "of two equally near, the first recorded";
    EXPECT_FALSE(grid.IsReachableImpact({140, 110, 5}, {80, 110, 5}, impact, hit, 1));
    ExpectPoint(impact, 120, 110, 5, "from the other side");
    EXPECT_TRUE(grid.IsReachableImpact({110, 110, 5}, {140, 110, 5}, impact, hit, 1))
        << "leaving through a face that looks along the travel";
    // The height drops from 20 to 0 over 2 units of x, so the top at 10 is met halfway, at x =
    // 111, well inside the outline.
    EXPECT_FALSE(grid.IsReachableImpact({110, 110, 20}, {112, 110, 0}, impact, hit, 1));
    ExpectPoint(impact, 111, 110, 10, "the top");
    // Rising from 10 to 40, the ray meets the underside at 20 after a third of the way, at about x
    // = 170.67, before it could reach the top at 30.
    EXPECT_FALSE(grid.IsReachableImpact({170, 110, 10}, {172, 110, 40}, impact, hit, 1));
    EXPECT_EQ(hit, slab);
    EXPECT_NEAR(impact.z, 20.0f, 1e-4f) << "the underside";
    // The inward outline's faces look into the block: a shot from the left
    // meets the far face only.
    EXPECT_FALSE(grid.IsReachableImpact({190, 110, 5}, {230, 110, 5}, impact, hit, 1));
    EXPECT_EQ(hit, inward);
    EXPECT_NEAR(impact.x, 220.0f, 1e-4f);
    // The mask 2 asks for sight, and the slab carries 1, so it is skipped although the ray runs
    // through it at height 25.
    EXPECT_TRUE(grid.IsReachableImpact({150, 110, 25}, {190, 110, 25}, impact, hit, 2)) << "the slab stops no sight";
}

// The marker manager as the grid sees it: the markers it was asked for.
class Markers : public KRTitbitsInterface {
public:
    bool AddTitbit(const QLGeoPoint3D& point, uint16_t level, KRtitbitKind kind, KRElement* element, uint16_t value,
                   KRElementActorPC* character, bool twin, int order) override {
        EXPECT_EQ(level, 0);
        EXPECT_EQ(element, nullptr);
        EXPECT_EQ(value, 0);
        EXPECT_EQ(character, nullptr);
        EXPECT_FALSE(twin);
        EXPECT_EQ(order, 0);
        kinds.push_back(kind);
        points.push_back(point);
        return true;
    }
    // Both lists grow together in AddTitbit, so the same index in each describes one marker.
    std::vector<KRtitbitKind> kinds;
    std::vector<QLGeoPoint3D> points;
};

TEST_F(Sight, AShotThatHitsShowsItsImpact) {
    // The order of these two declarations matters: exchanged, `own` would be the running manager
    // and would receive the first marker.
    Markers own;      // given to the grid below
    Markers running;  // the last made is the running one
    EXPECT_TRUE(grid.IsReachableRegisterImpact({110, 60, 5}, {110, 90, 5})) << "free";
    EXPECT_TRUE(running.kinds.empty());
    EXPECT_FALSE(grid.IsReachableRegisterImpact({80, 110, 5}, {140, 110, 5}));
    // This has to be an ASSERT, because the next line reads the first point and needs it to exist.
    ASSERT_EQ(running.kinds, std::vector<KRtitbitKind>{KRtitbitImpact});
    ExpectPoint(running.points[0], 100, 110, 5, "at the impact");
    grid.mpTitbits = &own;
    EXPECT_FALSE(grid.IsReachableRegisterImpact({80, 110, 5}, {140, 110, 5}));
    EXPECT_EQ(own.kinds.size(), 1u) << "the grid's own manager takes it";
    EXPECT_EQ(running.kinds.size(), 1u);
}

TEST_F(Sight, AFarStartStillGivesAnImpact) {
    // Both candidates lie beyond the old best distance of 1e9.
    QLGeoPoint3D impact(-1, -1, -1);
    KRSightObstacle* hit = nullptr;
    // The near side is 40100 units away, which squared is about 1.6e9, so the limit named above is
    // passed only in squared distances. The ray is level at height 5, which keeps the ground out
    // of it.
    EXPECT_FALSE(grid.IsReachableImpact({-40000, 110, 5}, {140, 110, 5}, impact, hit, 1));
    ExpectPoint(impact, 100, 110, 5, "the near side");
    EXPECT_EQ(hit, wall);
}

TEST_F(Sight, VerticalDropsAndRises) {
    QLGeoPoint3D impact;
    KRSightObstacle* hit = nullptr;
    // The slab's top at 30 and the ground at 0 both lie between 50 and -1. A drop takes the higher
    // one, while a rise, further down, takes the lowest underside.
    EXPECT_FALSE(grid.IsReachableImpact({170, 110, 50}, {170, 110, -1}, impact, hit, 1));
    ExpectPoint(impact, 170, 110, 30, "the highest top between the heights");
    EXPECT_EQ(hit, slab);
    EXPECT_FALSE(grid.IsReachableImpactFall({110, 110, 50}, 0, impact, hit));
    ExpectPoint(impact, 110, 110, 10, "onto the wall");
    EXPECT_EQ(hit, wall);
    EXPECT_FALSE(grid.IsReachableImpact({170, 110, 5}, {170, 110, 50}, impact, hit, 1));
    ExpectPoint(impact, 170, 110, 20, "the lowest underside");
    EXPECT_EQ(hit, slab);
    EXPECT_FALSE(grid.IsReachableImpactFall({-5, 10, 20}, 0, impact, hit));
    ExpectPoint(impact, -5, 10, 0, "off the map");
    EXPECT_EQ(hit, nullptr);
    // A fall whose target of 8 lies above its start at 5 is refused, and the impact is put at the
    // target height, not at the start.
    EXPECT_FALSE(grid.IsReachableImpactFall({10, 10, 5}, 8, impact, hit));
    ExpectPoint(impact, 10, 10, 8, "a target above the start");
    // The rise stays below height 0 from end to end and is still free: going up, the ground is not
    // counted. The fall after it passes 0 on its way to -1 and stops there.
    EXPECT_TRUE(grid.IsReachableImpactUp({10, 10, -5}, -1, impact, hit)) << "an empty block";
    EXPECT_FALSE(grid.IsReachableImpactFall({10, 10, 5}, -1, impact, hit));
    ExpectPoint(impact, 10, 10, 0, "the ground");
    EXPECT_TRUE(grid.IsReachableImpactFall({10, 10, 5}, 1, impact, hit)) << "above the ground";
}

TEST_F(Sight, BouncesGiveTheSurfaceAndItsNormal) {
    QLGeoPoint3D impact;
    // Filled with nines so that a component the call failed to write would show up in the check
    // for (0, 0, 1).
    QLGeoVector3D normal(9, 9, 9);
    KRimpactType kind = KRimpactNone;
    KRSightObstacle* hit = nullptr;
    EXPECT_FALSE(grid.IsReachableImpactBounce({10, 10, 5}, {10, 10, -1}, impact, normal, kind, hit));
    EXPECT_EQ(kind, KRimpactGround);
    EXPECT_TRUE(normal.x == 0 && normal.y == 0 && normal.z == 1);
    // The face at x = 100 is entered from the left, and its outward normal is -x, back towards
    // where the shot came from.
    EXPECT_FALSE(grid.IsReachableImpactBounce({80, 110, 5}, {140, 110, 5}, impact, normal, kind, hit));
    EXPECT_EQ(kind, KRimpactSide);
    EXPECT_NEAR(normal.x, -1.0f, 1e-6f);
    EXPECT_NEAR(normal.y, 0.0f, 1e-6f);
    EXPECT_FALSE(grid.IsReachableImpactBounce({110, 110, 20}, {112, 110, 0}, impact, normal, kind, hit));
    EXPECT_EQ(kind, KRimpactTop);
    EXPECT_NEAR(normal.z, 1.0f, 1e-6f);
    EXPECT_FALSE(grid.IsReachableImpactBounce({170, 110, 10}, {172, 110, 40}, impact, normal, kind, hit));
    EXPECT_EQ(kind, KRimpactUnderside);
    // The call before left the slab in `hit`, so the null checked below shows that a slanted
    // ground impact clears it too.
    EXPECT_FALSE(grid.IsReachableImpactBounce({10, 10, 5}, {50, 10, -5}, impact, normal, kind, hit));
    EXPECT_EQ(kind, KRimpactGround);
    EXPECT_EQ(hit, nullptr);
    EXPECT_TRUE(grid.IsReachableImpactBounce({10, 10, 5}, {50, 10, 5}, impact, normal, kind, hit));
}

// Motion lines on a map of 8 x 8 blocks.
class Moves : public ::testing::Test {
protected:
    // Lines go in before Finalize. A failed ASSERT leaves this helper but not the test that called
    // it, which then carries on with an unfinished grid.
    void Build(std::vector<KRLine*> lines) {
        Prepare(grid, 8, 8, 1);
        for (KRLine* line : lines) ASSERT_TRUE(grid.AddLine(line, 0, true));
        ASSERT_TRUE(grid.Finalize());
    }
    bool Thick(QLGeoPoint2D from, QLGeoPoint2D to) { return grid.IsReachableThick(from, to, 0, {10, 5}); }

    KRFastFindGrid grid;
};

TEST_F(Moves, ThePointAndTheCorridor) {
    Build({MakeLine(150, 50, 150, 150), MakeLine(300, 300, 300, 400)});
    // The path crosses x = 150 at y = 100, within the line's 50 to 150. At y = 150 it meets just
    // the line's end, and at 160 it passes beyond it.
    EXPECT_FALSE(grid.IsReachable(QLGeoPoint2D(100, 100), QLGeoPoint2D(200, 100), 0));
    EXPECT_FALSE(grid.IsReachable(QLGeoPoint2D(100, 150), QLGeoPoint2D(200, 150), 0)) << "touching counts";
    EXPECT_TRUE(grid.IsReachable(QLGeoPoint2D(100, 160), QLGeoPoint2D(200, 160), 0));
    EXPECT_TRUE(grid.IsReachable(QLGeoPoint2D(200, 160), QLGeoPoint2D(100, 160), 0));
    // With both ends equal there is no corridor to test, so the answer is true.
    // IsStraightMovementAutorized differs here and refuses a body standing on a line.
    EXPECT_TRUE(Thick({150, 100}, {150, 100})) << "standing still, even on a line";
    EXPECT_TRUE(grid.IsIntersectingSectorBoundary(0, QLGeoBoundingBox2D(140, 140, 160, 160)));
    EXPECT_FALSE(grid.IsIntersectingSectorBoundary(0, QLGeoBoundingBox2D(160, 140, 170, 160)));
}

TEST_F(Moves, TheCorridorsExtent) {
    // With half extents (10, 5): along x from 90 to 208 and 96 to 104; along
    // y from 91 to 109 and 96 to 204. Short lines probe each border from
    // just inside (their start) and just outside.
    struct Case {
        const char* name;
        QLGeoPoint2D to;
        // Which end comes first matters. A line running from x = 205 to 220 blocks the corridor
        // ending at 208, while the same line from 220 to 205 does not, so the border probes put
        // their start at the border.
        QLGeoPoint2D start, end;
        bool free;
    };
    // The expected borders are not the bare half extents. Along x, the low end is the full 100 -
    // 10 = 90 but the high end is 200 + 10 - 2 = 208, and the sides are drawn in by one, 100 + 5 -
    // 1 = 104. Along y, all four borders are drawn in by one. A line touching 104 exactly still
    // blocks.
    const Case cases[] = {
        {"x: high end inside", {200, 100}, {207.5f, 100}, {207.5f, 0}, false},
        {"x: high end outside", {200, 100}, {208.5f, 100}, {208.5f, 0}, true},
        {"x: low end inside", {200, 100}, {90.5f, 100}, {90.5f, 0}, false},
        {"x: low end outside", {200, 100}, {89.5f, 100}, {89.5f, 0}, true},
        {"x: lower side inside", {200, 100}, {150, 103.5f}, {150, 300}, false},
        {"x: lower side touched", {200, 100}, {150, 104}, {150, 300}, false},
        {"x: lower side outside", {200, 100}, {150, 104.5f}, {150, 300}, true},
        {"x: upper side outside", {200, 100}, {150, 95.5f}, {150, 0}, true},
        {"y: right side inside", {100, 200}, {108.5f, 150}, {300, 150}, false},
        {"y: right side outside", {100, 200}, {109.5f, 150}, {300, 150}, true},
        {"y: left side outside", {100, 200}, {90.5f, 150}, {0, 150}, true},
        {"y: far end inside", {100, 200}, {100, 203.5f}, {140, 203.5f}, false},
        {"y: far end outside", {100, 200}, {100, 204.5f}, {140, 204.5f}, true},
        {"y: near end outside", {100, 200}, {100, 95.5f}, {140, 95.5f}, true},
        {"a line wholly inside", {200, 100}, {140, 99}, {160, 101}, false},
        {"crossing an end, starting inside", {200, 100}, {205, 100}, {220, 100}, false},
        {"crossing an end, ending inside", {200, 100}, {220, 100}, {205, 100}, true},
        {"diagonal: across", {200, 200}, {140, 160}, {160, 140}, false},
        {"diagonal: beside", {200, 200}, {180, 120}, {200, 100}, true},
    };
    for (const Case& c : cases) {
        // Each case needs its own grid, since a line left over from an earlier case could block a
        // later one.
        KRFastFindGrid fresh;
        Prepare(fresh, 8, 8, 1);
        ASSERT_TRUE(fresh.AddLine(MakeLine(c.start.x, c.start.y, c.end.x, c.end.y), 0, true));
        ASSERT_TRUE(fresh.Finalize());
        EXPECT_EQ(fresh.IsReachableThick({100, 100}, c.to, 0, {10, 5}), c.free) << c.name;
    }
}

TEST_F(Moves, VehiclesLinesOnlyAddObstacles) {
    KREngine engine;
    Build({MakeLine(150, 50, 150, 150)});
    auto* mobile = new KRElementMobile;
    engine.marrayElements.InsertLast(mobile);
    engine.marrayMobiles.InsertLast(mobile);
    for (const QLGeoPoint2D& p : {QLGeoPoint2D(300, 80), QLGeoPoint2D(320, 120), QLGeoPoint2D(300, 120)}) {
        mobile->mSectorMoving.AddLast(p);
        // The bounding box is widened by hand next to each added point, so that it covers the
        // whole triangle before any query runs.
        mobile->mSectorMoving.mBoundingBox.Expand(p);
    }
    QLList<KRRepulsiveLine*> lines;
    // The lines are made from the finished outline, so all points must be in it first. The list
    // holds pointers, which are then handed on to the mobile.
    KRFastFindGrid::CreateRepulsiveLines(lines, &mobile->mSectorMoving);
    for (KRRepulsiveLine* line : lines) mobile->marrayRepulsiveLines.InsertLast(line);
    const QLGeoPoint2D starts[] = {{100, 100}, {250, 100}, {400, 100}, {310, 300}};
    const QLGeoPoint2D ends[] = {{200, 100}, {350, 100}, {250, 130}, {310, 20}, {100, 100}};
    // Without this flag the loop would also pass if vehicles were ignored, as both answers would
    // then be equal. The path from (250, 100) to (350, 100) shows the difference: it is clear of
    // the line at x = 150 but runs through the triangle at x = 300 to 310.
    bool someStricter = false;
    for (const QLGeoPoint2D& from : starts)
        for (const QLGeoPoint2D& to : ends) {
            const bool fixed = grid.IsReachableThick(from, to, 0, {10, 5});
            const bool moving = grid.IsReachableThickMobile(from, to, 0, {10, 5});
            // This reads as an implication: wherever the move is free with vehicles counted, it
            // must be free without them.
            EXPECT_TRUE(fixed || !moving) << from.x << "," << from.y << " to " << to.x << "," << to.y;
            someStricter |= fixed && !moving;
        }
    EXPECT_TRUE(someStricter) << "the vehicle's lines are counted";
}

TEST_F(Moves, StraightMovesAndPushingBoxesClear) {
    // Two walls facing each other at x = 100 (normal +x) and x = 110
    // (normal -x), and one at y = 200 facing down.
    Build({MakeLine(100, 0, 100, 255), MakeLine(110, 255, 110, 0), MakeLine(0, 200, 50, 200, kLineMotion | kLineNormalSide)});
    // The box is relative to the position, so a body at (20, 198) covers y 193 to 203 and lies
    // across the line at y = 200.
    const QLGeoBoundingBox2D body(-5, -5, 5, 5);
    EXPECT_TRUE(grid.IsStraightMovementAutorized({20, 20}, {40, 40}, 0, body));
    EXPECT_FALSE(grid.IsStraightMovementAutorized({20, 20}, {-40, -40}, 0, body)) << "off the map";
    EXPECT_FALSE(grid.IsStraightMovementAutorized({20, 198}, {20, 198}, 0, body)) << "on a line, without moving";
    EXPECT_FALSE(grid.IsStraightMovementAutorized({20, 20}, {150, 20}, 0, body)) << "through a wall";

    QLGeoBoundingBox2D clear(20, 20, 30, 30);
    EXPECT_TRUE(grid.FindAutorizedPosition(clear, QLGeoPoint2D(40, 40), 0));
    EXPECT_EQ(clear.GetMin(), QLGeoPoint2D(20, 20)) << "left in place";

    QLGeoBoundingBox2D onFloor(10, 196, 20, 206);
    // The box is moved in place. The reference at y = 230 is on the side the line faces, so the
    // box goes 5 units that way, from 196 to 201.
    EXPECT_TRUE(grid.FindAutorizedPosition(onFloor, QLGeoPoint2D(15, 230), 0));
    EXPECT_NEAR(onFloor.GetMin().y, 201.0f, 1e-4f) << "one unit in front of the line";

    QLGeoBoundingBox2D behind(10, 196, 20, 206);
    EXPECT_FALSE(grid.FindAutorizedPosition(behind, QLGeoPoint2D(15, 100), 0))
        << "the reference lies behind the line, which is left alone";
    EXPECT_EQ(behind.GetMin(), QLGeoPoint2D(10, 196));

    QLGeoBoundingBox2D wide(95, 20, 115, 30);
    // The box is 20 wide and the walls are 10 apart. Clearing x = 100 puts it at 101 to 121,
    // across the other wall; clearing x = 110 puts it at 89 to 109, across the first.
    EXPECT_FALSE(grid.FindAutorizedPosition(wide, QLGeoPoint2D(105, 25), 0)) << "pushed back and forth";
    // A false result does not mean the box is unchanged: here it has been moved, unlike in the
    // case before. A caller that needs the old position has to keep a copy.
    EXPECT_NE(wide.GetMin().x, 95.0f);
}

}  // namespace

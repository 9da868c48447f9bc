// The view cone's sight obstacles: the eye's place against each, their
// boundary rings and the clip by the cone's edges; the eye and head passes
// with their relative heights; the projection of rings into slice edges.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ViewConeTestSupport.h"
#include "game/viewcone/KRShadowPolygon.h"
#include "geometry/QLGeoPlane3D.h"

namespace {

using Area = KRShadowPolygon::KRprojectionArea;
using Event = KRShadowPolygon::KRdrawEvent;
using Visible = KRShadowPolygon::KRvisibleObstacle;
using Ring = QLList<KRShadowPolygon::KRboundaryIndex>;

// A ring written as "1b 1t 2t": vertex number and kind.
std::string Text(const Ring& ring) {
    std::string s;
    for (const auto& index : ring) {
        if (!s.empty()) s += ' ';
        s += std::to_string(index.muwVertex) + (index.mbTop ? 't' : 'b');
    }
    return s;
}

std::vector<std::string> Rings(const Visible& vo) {
    std::vector<std::string> rings;
    for (const Ring* ring : vo.mlistBoundaries) rings.push_back(Text(*ring));
    return rings;
}

void SetVertices(KRSightObstacle& obstacle, const std::vector<KRobstacleVertex>& vertices) {
    // Replaces the whole footprint, so one obstacle can serve several cases. Each vertex holds x,
    // y, then the top height and last the bottom height, as in 30, 0 for a box standing on the
    // ground.
    obstacle.mlistVertices.Destroy();
    for (const KRobstacleVertex& v : vertices) obstacle.mlistVertices.InsertLast(v);
}

QLGeoPlane3D Flat(float z) {
    // Three points at the same height span the level plane that the relative heights are measured
    // from.
    QLGeoPlane3D plane(QLGeoPoint3D(0, 0, z), QLGeoPoint3D(1, 0, z), QLGeoPoint3D(0, 1, z));
    plane.InitializeAll();
    return plane;
}

// A cone on a grid of 8 x 8 blocks with the obstacles its tests add.
struct ObstacleCone : ::testing::Test {
    // Only prepares the grid. It is finalized in the first Look, so a test can add its obstacles
    // in its own body, and has to do so before that call.
    ObstacleCone() {
        ViewConeTest::Prepare(grid, 8);
        cone.mpGrid = &grid;
    }
    ~ObstacleCone() override { cone.CleanUp(); }
    // The cone from `eye` and its obstacles with their rings.
    void Look(QLGeoPoint3D eye, QLGeoVector2D direction, float a = 0.8f, uint16_t d = 400) {
        if (!finalized) {
            // Runs once per test. An ASSERT in a helper only leaves the helper, so the test itself
            // goes on after a failure here.
            ASSERT_TRUE(grid.Finalize());
            cone.Initialize(false, 512, 512);
            finalized = true;
        }
        KRviewParameters view = ViewConeTest::View(direction, a, d);
        cone.InitializeDisplay(QLGeoBoundingBox2D(0, 0, 511, 511), 1.0f, nullptr, eye, view);
        // Each step needs the one before it. The old records go first, then the obstacles in view
        // are gathered, then each gets its rings, and then the rings outside the cone are taken
        // away. A second Look thus starts afresh, and a record found earlier should not be used
        // after it.
        cone.CleanUp();
        cone.GetObstacles();
        cone.BuildBoundaries();
        cone.ClipBoundaries();
    }
    Visible* Find(const KRSightObstacle* obstacle) {
        // Gives null when the obstacle did not make it into the list, for instance because it lies
        // behind the eye or has only two vertices.
        for (Visible* vo : cone.mlistVisibleObstacles)
            if (vo->mpObstacle == obstacle) return vo;
        return nullptr;
    }
    // A slice over the whole screen for `obstacle`'s top, or the base ground.
    Area* Slice(KRSightObstacle* obstacle) {
        // There is one area per fixture, so each call overwrites the last slice and empties its
        // edges.
        area.mpObstacle = obstacle;
        area.mBoxMap = QLGeoBoundingBox2D(0, 0, 511, 511);
        area.mBoxScreen = QLGeoBoundingBox2D(0, 0, 511, 511);
        cone.CleanUpSlice();
        return &area;
    }
    // Head-pass shadow edges and counts the slice holds.
    int HeadEdges() const {
        // A shadow edge is kept either as an iterator or as a count event at one column, so both
        // lists have to be searched. Events of other categories are left out.
        int n = 0;
        for (const auto* it : cone.mlistIterators) n += it->mbHead;
        for (const Event* e : cone.mlistEvents) n += e->mulCategory == Event::kCount && e->mbHead;
        return n;
    }
    int GroundEdges() const {
        int n = 0;
        for (const auto* it : cone.mlistIterators) n += !it->mbHead;
        for (const Event* e : cone.mlistEvents) n += e->mulCategory == Event::kCount && !e->mbHead;
        return n;
    }
    // Counts every event whatever its category, so a result of 0 means that the slice holds
    // nothing at all.
    int Edges() const { return cone.mlistIterators.Count() + cone.mlistEvents.Count(); }
    // Leaves `obstacle` out of the passes.
    void Drop(const KRSightObstacle* obstacle) {
        Visible* vo = Find(obstacle);
        ASSERT_NE(vo, nullptr);
        // The list holds plain pointers. Taking the entry out does not free the record, so it is
        // deleted separately, and only after it has left the list.
        cone.mlistVisibleObstacles.Delete(cone.mlistVisibleObstacles.Find(vo));
        delete vo;
    }

    // Declared before the cone, so it is destroyed after it and the cone's grid pointer stays good
    // to the end.
    KRFastFindGrid grid;
    KRShadowPolygon cone;
    Area area;
    bool finalized = false;
};

TEST_F(ObstacleCone, TheEyesPlaceAgainstEachObstacle) {
    // A block on the ground, its outline both ways round; a raised roof.
    KRSightObstacle* ground = ViewConeTest::AddBlock(grid, 200, 180, 240, 220, 0, 30);
    // The same kind of block with its corners listed the other way round. Its rows in the table
    // equal those of the first block, so the direction of an outline must not matter. This helper
    // takes the bottom height before the top one.
    KRSightObstacle* reversed =
        ViewConeTest::AddObstacle(grid, {{200, 300, 0, 30}, {240, 300, 0, 30}, {240, 260, 0, 30}, {200, 260, 0, 30}});
    KRSightObstacle* roof = ViewConeTest::AddBlock(grid, 260, 180, 300, 220, 50, 60);
    KRSightObstacle* flat = ViewConeTest::AddObstacle(grid, {{250, 240, 0, 40}, {260, 250, 0, 40}});
    ASSERT_TRUE(ground && reversed && roof && flat);
    struct Case {
        float z;
        const KRSightObstacle* obstacle;
        bool aboveTop, belowBottom, aboveBottom, belowTopPlusHead;
    };
    // The last column compares the eye with the top plus a head of 40. For the roof with its top
    // at 60 the limit is 100, so an eye at 100 gives false and one at 99.9 gives true. An eye at
    // 30 is under the roof's bottom of 50, the one case here with the second flag set.
    const Case cases[] = {
        {50, ground, true, false, true, true},      {10, ground, false, false, true, true},
        {50, reversed, true, false, true, true},    {10, reversed, false, false, true, true},
        {100, roof, true, false, true, false},      {99.9f, roof, true, false, true, true},
        {55, roof, false, false, true, true},       {30, roof, false, true, false, true},
        {0.5f, ground, false, false, true, true},
    };
    for (const Case& c : cases) {
        Look(QLGeoPoint3D(100, 240, c.z), QLGeoVector2D(1, 0));
        const Visible* vo = Find(c.obstacle);
        ASSERT_NE(vo, nullptr) << c.z;
        EXPECT_EQ(vo->mbEyeAboveTop, c.aboveTop) << c.z;
        EXPECT_EQ(vo->mbEyeBelowBottom, c.belowBottom) << c.z;
        EXPECT_EQ(vo->mbEyeAboveBottom, c.aboveBottom) << c.z;
        EXPECT_EQ(vo->mbEyeBelowTopPlusHead, c.belowTopPlusHead) << c.z << " (exactly 40 above the top: false)";
        EXPECT_EQ(Find(flat), nullptr) << "two vertices: no walls, no shadow";
    }
    // All the obstacles lie at x 200 or beyond and the eye at 100 now looks the other way.
    Look(QLGeoPoint3D(100, 240, 50), QLGeoVector2D(-1, 0));
    EXPECT_EQ(cone.mlistVisibleObstacles.Count(), 0) << "behind the eye";
}

// Rings built from a footprint and the eye's place against it.
struct RingTest : ::testing::Test {
    std::vector<std::string> Build(const std::vector<KRobstacleVertex>& vertices, QLGeoPoint2D apex, bool aboveTop,
                                   bool belowBottom) {
        SetVertices(obstacle, vertices);
        cone.mpGrid = nullptr;
        // Drops the record of an earlier Build, as a test calls this several times with the same
        // cone.
        cone.CleanUp();
        auto* vo = new Visible;
        vo->mpObstacle = &obstacle;
        // The two flags are set by hand rather than worked out from heights. That lets a test try
        // pairs which an ordinary obstacle would not give, such as above the top and below the
        // bottom at once.
        vo->mbEyeAboveTop = aboveTop;
        vo->mbEyeBelowBottom = belowBottom;
        // The record has to be in the list before BuildBoundaries, which works through the list.
        // The rings are then read back from the same record.
        cone.mlistVisibleObstacles.InsertLast(vo);
        cone.mpointApex = apex;
        cone.BuildBoundaries();
        return Rings(*vo);
    }
    KRShadowPolygon cone;
    KRSightObstacle obstacle;
};

// The box's north and west walls face an eye at (150, 150).
const std::vector<KRobstacleVertex> kBox = {{200, 180, 30, 0}, {240, 180, 30, 0}, {240, 220, 30, 0}, {200, 220, 30, 0}};

TEST_F(RingTest, AboveAndBelowGiveOneRingTurningWhereTheFacingChanges) {
    using V = std::vector<std::string>;
    // Walls 3-0 and 0-1 face the eye. From above, the ring takes the bottoms along them, 3, 0 and
    // 1, and the tops along the far side, 1, 2 and 3. Corners 1 and 3, where the facing changes,
    // appear with both heights.
    EXPECT_EQ(Build(kBox, QLGeoPoint2D(150, 150), true, false), V{"1b 1t 2t 3t 3b 0b"}) << "seen from above";
    // From below the roles swap, with tops along the near walls and bottoms along the far ones.
    EXPECT_EQ(Build(kBox, QLGeoPoint2D(150, 150), false, true), V{"0t 3t 3b 2b 1b 1t"}) << "from below";
    // From inside no wall faces the eye, so there is no change of facing and one height is enough
    // for the whole ring.
    EXPECT_EQ(Build(kBox, QLGeoPoint2D(220, 200), false, true), V{"0b 3b 2b 1b"}) << "inside, below: no turn";
}

TEST_F(RingTest, LevelWithTheWallsOneRingPerRunOfFacingWalls) {
    using V = std::vector<std::string>;
    // At the level of the walls the ring goes along the tops of a run and comes back along its
    // bottoms. Here the run is made of edges 3-0 and 0-1, which meet across the start of the
    // vertex list.
    EXPECT_EQ(Build(kBox, QLGeoPoint2D(150, 150), false, false), V{"1t 0t 3t 3b 0b 1b"})
        << "the run through the closing edge and edge 1 is one ring";
    // The same box numbered from another corner, so that the run no longer crosses the closing
    // edge. The ring is the same shape with other numbers.
    const std::vector<KRobstacleVertex> turned = {kBox[3], kBox[0], kBox[1], kBox[2]};
    EXPECT_EQ(Build(turned, QLGeoPoint2D(150, 150), false, false), V{"2t 1t 0t 0b 1b 2b"});
    // A U open to the north, seen from the north-east: the notch's east
    // wall faces away and splits the facing walls into two runs.
    const std::vector<KRobstacleVertex> u = {{200, 200, 30, 0}, {210, 200, 30, 0}, {210, 230, 30, 0},
                                             {230, 230, 30, 0}, {230, 200, 30, 0}, {240, 200, 30, 0},
                                             {240, 260, 30, 0}, {200, 260, 30, 0}};
    // The first ring covers edges 0-1, 1-2 and 2-3, the second 4-5 and 5-6. Edge 3-4 between them
    // is the wall that faces away.
    EXPECT_EQ(Build(u, QLGeoPoint2D(300, 100), false, false), (V{"3t 2t 1t 0t 0b 1b 2b 3b", "6t 5t 4t 4b 5b 6b"}));
    EXPECT_EQ(Build(kBox, QLGeoPoint2D(220, 200), false, false), V{}) << "no wall faces the eye";
    EXPECT_EQ(Build(kBox, QLGeoPoint2D(150, 150), true, true), V{"3b 2b 1b 1t 2t 3t"}) << "both: the walls facing away";
}

TEST(KRShadowPolygonClipTest, BoundariesBeyondAnEdgeLineAreClippedAndTheRecordStays) {
    // Eye at (0, 0) toward +x: the left edge line runs up to the right.
    KRShadowPolygon cone;
    cone.mpGrid = nullptr;
    KRviewParameters view = ViewConeTest::View(QLGeoVector2D(1, 0), 0.5f, 200);
    cone.InitializeDisplay(QLGeoBoundingBox2D(0, 0, 511, 511), 1.0f, nullptr, QLGeoPoint3D(0, 0, 50), view);
    KRSightObstacle obstacle;
    SetVertices(obstacle, {{100, -60, 30, 0}, {110, -60, 30, 0}, {110, -50, 30, 0}, {100, 0, 30, 0}});
    // The obstacle as a whole reaches into the cone, so a test of its box alone would keep it. The
    // clip has to judge each ring by its own points.
    ASSERT_TRUE(cone.IsBoxInsideField(QLGeoBoundingBox2D(100, -60, 110, 0)));
    auto* vo = new Visible;
    vo->mpObstacle = &obstacle;
    const auto ring = [](std::vector<uint16_t> vertices) {
        auto* r = new Ring;
        for (uint16_t v : vertices) r->InsertLast({v, 1});
        return r;
    };
    vo->mlistBoundaries.InsertLast(ring({0, 1, 2}));     // beyond the left edge line
    vo->mlistBoundaries.InsertLast(ring({0, 3}));        // across the cone
    vo->mlistBoundaries.InsertLast(ring({}));            // empty
    vo->mlistBoundaries.InsertLast(ring({2, 1, 0, 2}));  // beyond again
    cone.mlistVisibleObstacles.InsertLast(vo);
    cone.ClipBoundaries();
    EXPECT_EQ(Rings(*vo), std::vector<std::string>{"0t 3t"});
    // Takes out vertex 3, the one point inside the cone. What is left of the ring lies beyond the
    // edge line, so the next clip removes it.
    vo->mlistBoundaries[0]->Delete(1);
    cone.ClipBoundaries();
    EXPECT_TRUE(vo->mlistBoundaries.IsEmpty());
    EXPECT_EQ(cone.mlistVisibleObstacles.Count(), 1) << "the record stays without boundaries";
}

TEST_F(ObstacleCone, TheHalfZoomSliceRectangle) {
    struct Case {
        float from, to;
        bool drawn;
    };
    // At half zoom only even columns are drawn. The range from 3.7 to 4.2 contains column 4 and
    // gives a slice one column wide, while 3.2 to 3.9 contains none and the slice is refused.
    for (const Case& c : {Case{3.7f, 4.2f, true}, Case{3.2f, 3.9f, false}}) {
        Area* slice = Slice(nullptr);
        slice->mBoxScreen = QLGeoBoundingBox2D(c.from, 0, c.to, 40);
        // Set by hand, as this test never calls Look. It has to be above the ground, since the
        // base slice is refused for an eye at height 0 or lower.
        cone.mpointEye = QLGeoPoint3D(10, 10, 100);
        cone.mfZoom = 0.5f;
        EXPECT_EQ(cone.ProjectObstacles(slice), c.drawn) << c.from;
        if (c.drawn) { EXPECT_EQ(cone.mslSliceMinX, cone.mslSliceMaxX) << "one column"; }
    }
}

TEST_F(ObstacleCone, TheHeadPassOnTheGroundNeedsAWallUpToTheHead) {
    // A head is 40 above the ground, so a wall of 39 never reaches it while one of exactly 40
    // does.
    KRSightObstacle* low = ViewConeTest::AddBlock(grid, 200, 180, 240, 220, 0, 39);
    KRSightObstacle* high = ViewConeTest::AddBlock(grid, 200, 280, 240, 320, 0, 40);
    ASSERT_TRUE(low && high);
    Look(QLGeoPoint3D(100, 250, 100), QLGeoVector2D(1, 0));
    Drop(high);
    cone.ProjectObstacles(Slice(nullptr));
    EXPECT_GT(Edges(), 0) << "the eye pass";
    EXPECT_EQ(HeadEdges(), 0) << "under 40 everywhere";
    // Looking again brings back the record that Drop removed, so each half works with just one of
    // the two blocks.
    Look(QLGeoPoint3D(100, 250, 100), QLGeoVector2D(1, 0));
    Drop(low);
    cone.ProjectObstacles(Slice(nullptr));
    EXPECT_GT(HeadEdges(), 0) << "up to 40";
}

TEST(KRShadowPolygonRelativeTest, ACornerAtTheReferenceIsKeptByAllButTheUpwardPlane) {
    KRShadowPolygon cone;
    KRSightObstacle obstacle;
    QLGeoPlane3D plane = Flat(20);
    struct Case {
        const char* name;
        float corner, others;  // heights of the first corner and the rest
        bool top;              // the ring's corners are tops
        void (*set)(KRShadowPolygon&, Visible*, QLGeoPlane3D*);
        int points;  // 3 when the corner is kept; a crossing doubles it otherwise
    };
    // The reference is 40 for the ground's head plane, 20 for the plane itself, and 60 for the
    // plane's head, which the upward pass uses too. The first corner lies exactly on it and the
    // others 10 away. A corner that is kept gives 3 points. In the upward pass it is dropped, and
    // the crossings of its two edges give a point each, which makes 4.
    const Case cases[] = {
        {"ground head down", 40, 50, true, [](KRShadowPolygon& c, Visible* v, QLGeoPlane3D*) { c.SetRelativeHeightGroundHeadDown(v); }, 3},
        {"down", 20, 30, true, [](KRShadowPolygon& c, Visible* v, QLGeoPlane3D* p) { c.SetRelativeHeightDown(v, p); }, 3},
        {"down head", 60, 70, true, [](KRShadowPolygon& c, Visible* v, QLGeoPlane3D* p) { c.SetRelativeHeightDownHead(v, p); }, 3},
        {"ground head up", 40, 30, false, [](KRShadowPolygon& c, Visible* v, QLGeoPlane3D*) { c.SetRelativeHeightGroundHeadUp(v); }, 3},
        {"up", 60, 50, false, [](KRShadowPolygon& c, Visible* v, QLGeoPlane3D* p) { c.SetRelativeHeightUp(v, p); }, 4},
    };
    for (const Case& c : cases) {
        // The heights that the ring does not use are put well off the reference, at 0 below tops
        // and at 100 above bottoms.
        const float other = c.top ? 0.0f : 100.0f;  // the vertices' other heights stay clear
        SetVertices(obstacle, {{0, 0, c.top ? c.corner : other, c.top ? other : c.corner},
                               {10, 0, c.top ? c.others : other, c.top ? other : c.others},
                               {10, 10, c.top ? c.others : other, c.top ? other : c.others}});
        Visible vo;
        vo.mpObstacle = &obstacle;
        auto* ring = new Ring;
        for (uint16_t v = 0; v < 3; ++v) ring->InsertLast({v, static_cast<uint8_t>(c.top)});
        vo.mlistBoundaries.InsertLast(ring);
        c.set(cone, &vo, &plane);
        ASSERT_EQ(vo.mlistRelativeBoundaries.Count(), 1) << c.name;
        const QLList<QLGeoPoint3D>& points = vo.mlistRelativeBoundaries[0]->mlistPoints;
        EXPECT_EQ(points.Count(), c.points) << c.name;
        if (c.points == 3) { EXPECT_EQ(points[0].z, 0.0f) << c.name; }
        // Whichever way the pass counts heights, a point at the first corner lies on the reference
        // and the others are 10 away from it.
        for (const QLGeoPoint3D& p : points) EXPECT_EQ(std::fabs(p.z), p.x == 0 && p.y == 0 ? 0.0f : 10.0f) << c.name;
    }
}

TEST(KRShadowPolygonRelativeTest, AWallThroughTheReferenceFollowsItsCrossSection) {
    KRShadowPolygon cone;
    KRSightObstacle wall;
    SetVertices(wall, {{200, 180, 50, 0}, {240, 180, 50, 0}, {240, 184, 50, 0}, {200, 184, 50, 0}});
    QLGeoPlane3D plane = Flat(20);
    Visible vo;
    vo.mpObstacle = &wall;
    auto* ring = new Ring;  // seen from above: bottoms of 3-0-1, tops of 1-2-3
    for (const auto& [v, top] : std::vector<std::pair<uint16_t, uint8_t>>{{1, 0}, {1, 1}, {2, 1}, {3, 1}, {3, 0}, {0, 0}})
        ring->InsertLast({v, top});
    vo.mlistBoundaries.InsertLast(ring);
    cone.SetRelativeHeightDown(&vo, &plane);
    std::vector<std::vector<float>> got;
    for (const QLGeoPoint3D& p : vo.mlistRelativeBoundaries[0]->mlistPoints) got.push_back({p.x, p.y, p.z});
    // Heights are counted from the plane at 20, so tops at 50 become 30. The bottoms at 0 lie
    // under the plane and are replaced by the points where the wall passes through it, at height
    // 0.
    const std::vector<std::vector<float>> expected = {{240, 180, 0},  {240, 180, 30}, {240, 184, 30},
                                                      {200, 184, 30}, {200, 184, 0},  {200, 180, 0}};
    EXPECT_EQ(got, expected);

    // A roof whose top edge dips under the reference: the crossing of the
    // top edge closes the section.
    SetVertices(wall, {{200, 180, 50, 0}, {240, 180, 10, 0}, {240, 184, 10, 0}, {200, 184, 50, 0}});
    // Without this the old section would still be entry 0, the one read below.
    vo.DeleteRelativeBoundaries();
    cone.SetRelativeHeightDown(&vo, &plane);
    got.clear();
    for (const QLGeoPoint3D& p : vo.mlistRelativeBoundaries[0]->mlistPoints) got.push_back({p.x, p.y, p.z});
    // The top falls from 50 at x 200 to 10 at x 240, so it meets the height of 20 at 200 + 40 * 30
    // / 40 = 230. Everything to the right of that is under the reference and drops out of the
    // ring.
    const std::vector<std::vector<float>> dipped = {{230, 180, 0}, {230, 184, 0}, {200, 184, 30}, {200, 184, 0},
                                                    {200, 180, 0}};
    EXPECT_EQ(got, dipped);
}

TEST_F(ObstacleCone, TheAreasOwnObstacleShadowsOnlyHeadsAboveAnEyeBelowItsTop) {
    KRSightObstacle* block = ViewConeTest::AddBlock(grid, 200, 220, 240, 260, 0, 40);
    ASSERT_NE(block, nullptr);
    Look(QLGeoPoint3D(100, 240, 100), QLGeoVector2D(1, 0));
    ASSERT_NE(Find(block), nullptr);
    // The slice is the top of the block itself, and a block seen from above casts no shadow on its
    // own top. The slice is still to be drawn, hence the true result.
    EXPECT_TRUE(cone.ProjectObstacles(Slice(block)));
    EXPECT_EQ(Edges(), 0) << "the eye above its top";
    Look(QLGeoPoint3D(180, 240, 30), QLGeoVector2D(1, 0));
    EXPECT_TRUE(cone.ProjectObstacles(Slice(block)));
    // The height is counted from the head plane over the top, so it is 30 - 40 - 40 = -50. The
    // value stays in the cone after the call, and code that reads it later must expect that.
    EXPECT_FLOAT_EQ(cone.mfEyeHeight, -50.0f) << "left lowered to the head";
    EXPECT_GT(HeadEdges(), 0) << "upward onto its head plane";
    EXPECT_EQ(GroundEdges(), 0);
}

TEST_F(ObstacleCone, AnEyeAtOrBelowTheBaseGroundDrawsNoBaseSlice) {
    ASSERT_NE(ViewConeTest::AddBlock(grid, 200, 220, 240, 260, 0, 40), nullptr);
    for (const float z : {0.0f, -5.0f}) {
        Look(QLGeoPoint3D(100, 240, z), QLGeoVector2D(1, 0));
        EXPECT_FALSE(cone.ProjectObstacles(Slice(nullptr))) << z;
        EXPECT_EQ(Edges(), 0) << z;
        // The refusal comes before any heights are worked out, so no record has been given
        // relative rings.
        for (const Visible* vo : cone.mlistVisibleObstacles) EXPECT_TRUE(vo->mlistRelativeBoundaries.IsEmpty());
    }
}

// Projection on a cone whose apex is at (100, 100), over the map box
// (0, 0)-(400, 300), drawn on the screen box (0, 0)-(100, 80).
struct ProjectionCone : ::testing::Test {
    ProjectionCone() {
        // Sets the cone up for slice work without a display or a grid. The area must also be made
        // current, because the projection takes its boxes from there.
        ViewConeTest::SliceOnly(cone, 100, 80);
        cone.mpointApex = QLGeoPoint2D(100, 100);
        cone.mBoxScreen = QLGeoBoundingBox2D(0, 0, 100, 80);
        area.mBoxMap = QLGeoBoundingBox2D(0, 0, 400, 300);
        area.mBoxScreen = QLGeoBoundingBox2D(0, 0, 100, 80);
        cone.mpCurrentArea = &area;
    }
    std::vector<int32_t> Columns() const { return ViewConeTest::EventColumns(cone); }
    KRShadowPolygon cone;
    Area area;
};

TEST_F(ProjectionCone, PointsProjectByTheirHeightAgainstTheEye) {
    struct Case {
        const char* name;
        float eye, x, z;
        bool downward;
        uint8_t code;
        float outX;  // NaN: unchanged
    };
    const float same = std::nanf("");
    // A point moves away from the apex by eye / (eye - z). With the eye at 100 and z at 50 the
    // factor is 2, so x goes from 150 to 100 + 50 * 2 = 200. Code 0 is a normal point, 1 one that
    // lands too far off, 2 one behind the eye and 3 one level with it. Upward passes work with a
    // negative eye height.
    const Case cases[] = {
        {"at the reference", 100, 150, 0, true, 0, 150},
        {"at the reference, upward", -20, 150, 0, false, 0, 150},
        {"at eye level", 100, 150, 99.6f, true, 3, same},
        {"too far", 100, 170, 99.4f, true, 1, 100 + 70 * 100 / 0.6f},
        {"halfway up", 100, 150, 50, true, 0, 200},
        {"below the reference stays", 100, 150, -5, true, 0, 150},
        {"above the eye: behind", 100, 150, 150, true, 2, 100 + 50 * 100 / -50.0f},
        {"upward, above the reference stays", -40, 150, 10, false, 0, 150},
        {"upward, below the eye: behind", -40, 150, -60, false, 2, 100 + 50 * -40 / 20.0f},
        {"upward, between", -40, 150, -20, false, 0, 200},
    };
    for (const Case& c : cases) {
        cone.mfEyeHeight = c.eye;
        QLGeoPoint3D point(c.x, 100, c.z);
        // A starting value that no case produces, so that an untouched result can be told from a
        // written one.
        QLGeoPoint2D out(-1, -1);
        EXPECT_EQ(cone.ProjectPoint(point, out, true, c.downward), c.code) << c.name;
        if (std::isnan(c.outX)) {
            EXPECT_EQ(out.x, -1.0f) << c.name;
        } else {
            // The leeway grows with the result, as the point that lands too far off comes out near
            // 11767, where floats are coarser.
            EXPECT_NEAR(out.x, c.outX, std::fabs(c.outX) * 1e-5f) << c.name;
        }
    }
}

TEST_F(ProjectionCone, InfinitePointsLeaveByTheirSide) {
    struct Case {
        QLGeoPoint2D from;
        QLGeoVector2D direction;
        uint8_t side;
        QLGeoPoint2D out;
    };
    // The sides are 1 for top, 2 for right, 4 for bottom and 8 for left. The point is put 100 past
    // the top or bottom of the map box, or 10000 from the apex when it leaves sideways: 100 +
    // 10000 = 10100. Only the direction matters, not its length, and a zero direction counts as
    // upward.
    const Case cases[] = {
        {QLGeoPoint2D(150, 120), QLGeoVector2D(0, -1), 1, QLGeoPoint2D(150, -100)},
        {QLGeoPoint2D(150, 120), QLGeoVector2D(0, 2), 4, QLGeoPoint2D(150, 400)},
        {QLGeoPoint2D(150, 120), QLGeoVector2D(1, 0), 2, QLGeoPoint2D(10100, 120)},
        {QLGeoPoint2D(150, 120), QLGeoVector2D(-1, 1), 8, QLGeoPoint2D(-9900, 120 + 10050)},
        {QLGeoPoint2D(150, 120), QLGeoVector2D(0, 0), 1, QLGeoPoint2D(150, -100)},
        // A vertical line far beyond the box keeps its top or bottom point.
        {QLGeoPoint2D(5000, 120), QLGeoVector2D(0, 1), 4, QLGeoPoint2D(5000, 400)},
        {QLGeoPoint2D(-5000, 120), QLGeoVector2D(0, -1), 1, QLGeoPoint2D(-5000, -100)},
    };
    for (const Case& c : cases) {
        QLGeoPoint2D out;
        EXPECT_EQ(cone.ProjectInfinitePoint(out, c.from, c.direction), c.side) << c.from.x << ' ' << c.direction.x;
        // The last two cases start far beside the box with a vertical direction. They keep their
        // own x and are not pulled to a side.
        EXPECT_FLOAT_EQ(out.x, c.out.x);
        EXPECT_FLOAT_EQ(out.y, c.out.y);
    }
}

TEST_F(ProjectionCone, GapsAreClosedAlongTheTopOfTheBox) {
    struct Case {
        const char* name;
        QLGeoPoint2D a;
        uint8_t sideA;
        QLGeoPoint2D b;
        uint8_t sideB;
        std::vector<int32_t> columns;  // the count events of the pieces
        uint16_t count;                // the top count at the first column
    };
    // Only the parts that run along the top of the box leave events, at the columns where they
    // begin and end. Going from column 50 back to 30 runs around the whole box, so it passes 50 to
    // 100 and then 0 to 30. The second part already covers the first column, which raises the
    // starting count from 1 to 2.
    const Case cases[] = {
        {"top to top, back to the left: two pieces", {50, 0}, 1, {30, 0}, 1, {30, 50, 100}, 2},
        {"top to top, on to the right", {50, 0}, 1, {70, 0}, 1, {50, 70}, 1},
        {"top to right", {50, 0}, 1, {100, 40}, 2, {50, 100}, 1},
        {"right to top", {100, 40}, 2, {30, 0}, 1, {30}, 2},
        {"right to right, upward", {100, 40}, 2, {100, 20}, 2, {100}, 2},
        {"right to right, downward", {100, 20}, 2, {100, 40}, 2, {}, 1},
        {"right to bottom", {100, 40}, 2, {50, 80}, 4, {}, 1},
        {"bottom to right", {50, 80}, 4, {100, 40}, 2, {100}, 2},
        {"bottom to bottom, rightward", {30, 80}, 4, {50, 80}, 4, {100}, 2},
        {"left to left, downward", {0, 20}, 8, {0, 40}, 8, {100}, 2},
        {"left to bottom", {0, 20}, 8, {30, 80}, 4, {100}, 2},
        {"no side", {50, 0}, 0, {30, 0}, 1, {}, 1},
    };
    for (const Case& c : cases) {
        cone.CleanUpSlice();
        // Both counts start at 1 for every case, so a 2 at the end means that one piece covers the
        // first column.
        cone.muwGroundCount = cone.muwHeadCount = 1;
        QLGeoPoint2D a = c.a, b = c.b;
        uint8_t sa = c.sideA, sb = c.sideB;
        cone.CreateIteratorAroundBox(a, sa, b, sb, false);
        EXPECT_EQ(Columns(), c.columns) << c.name;
        EXPECT_EQ(cone.muwGroundCount, c.count) << c.name;
        EXPECT_EQ(cone.mlistIterators.Count(), 0) << c.name;
    }
}

TEST_F(ProjectionCone, RingsWalkFromTheirLastPoint) {
    KRSightObstacle obstacle;
    Visible vo;
    vo.mpObstacle = &obstacle;
    const auto ring = [&](std::vector<QLGeoPoint3D> points) {
        // Each call replaces the ring, empties the slice and resets the counts, so the checks
        // below see the edges of one ring only.
        vo.DeleteRelativeBoundaries();
        auto* r = new KRShadowPolygon::KRrelativeBoundary;
        for (const QLGeoPoint3D& p : points) r->mlistPoints.InsertLast(p);
        vo.mlistRelativeBoundaries.InsertLast(r);
        cone.CleanUpSlice();
        cone.muwGroundCount = cone.muwHeadCount = 1;
    };
    cone.mpointApex = QLGeoPoint2D(10, 40);
    cone.mfEyeHeight = 100;
    // Every point is at 150 and the eye at 100, so there is nothing in the ring that could be
    // projected onto the ground.
    ring({{20, 40, 150}, {40, 40, 150}, {40, 60, 150}});
    cone.ProjectObstacleDown(&vo, nullptr, false);
    EXPECT_EQ(cone.mlistIterators.Count() + cone.mlistEvents.Count(), 0) << "wholly above the eye";

    ring({{500, 400, 10}, {600, 400, 10}, {600, 500, 10}});
    cone.ProjectObstacleDown(&vo, nullptr, false);
    EXPECT_EQ(cone.mlistIterators.Count() + cone.mlistEvents.Count(), 0) << "outside the map box";

    // A wall's foot and its top at 50, half the eye's height: the top
    // projects twice as far from the apex.
    const auto spans = [&] {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const auto* it : cone.mlistIterators) out.emplace_back(it->mslX0, it->mslX1);
        return out;
    };
    using Spans = std::vector<std::pair<int32_t, int32_t>>;
    ring({{20, 40, 0}, {40, 40, 0}, {40, 40, 50}, {20, 40, 50}});
    cone.ProjectObstacleDown(&vo, nullptr, true);
    // The apex is at x 10. The foot stays at 20 and 40, and the top moves to 10 + 10 * 2 = 30 and
    // 10 + 30 * 2 = 70. The walk starts from the last point, so the first edge is 30 to 20. Each
    // span is kept with the smaller column first.
    EXPECT_EQ(spans(), (Spans{{20, 30}, {20, 40}, {40, 70}, {30, 70}}));
    for (const auto* it : cone.mlistIterators) EXPECT_EQ(it->mbHead, 1);

    // The same wall rising past the eye: it enters from the right, where
    // the top runs off behind the eye, and leaves there again.
    ring({{20, 40, 0}, {40, 40, 0}, {40, 40, 150}, {20, 40, 150}});
    cone.ProjectObstacleDown(&vo, nullptr, false);
    // The top at 150 is behind the eye, so the edges towards it run off to the right, to 10 +
    // 10000 = 10010. The edge between the two top points leaves no iterator, which is why there
    // are three spans and not four.
    EXPECT_EQ(spans(), (Spans{{20, 10010}, {20, 40}, {40, 10010}}));
    for (const auto* it : cone.mlistIterators) EXPECT_EQ(it->mbHead, 0);
}

}  // namespace

// Sight obstacles: the record and its flags, the planes, the boxes, the
// plane sector, moving, and the one-tick view-radius cache.
#include "game/spatial/KRSightObstacle.h"

#include <gtest/gtest.h>

#include <memory>

#include "LevelWriter.h"
#include "LogCapture.h"
#include "engine/QLRecordReader.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRSectorPlane.h"

namespace {

// A box 10 wide and 20 deep, its top 5 high.
LevelWriter::SightObstacle Block() {
    LevelWriter::SightObstacle o;
    o.vertices = {{0, 0, 0, 5}, {10, 0, 0, 5}, {10, 20, 0, 5}, {0, 20, 0, 5}};
    o.minX = 0;
    o.minY = 0;
    o.minZ = 0;
    o.maxX = 10;
    o.maxY = 20;
    o.maxZ = 5;
    return o;
}

int Load(KRSightObstacle& obstacle, const Bytes& bytes, size_t* left = nullptr) {
    QLRecordReader reader(bytes.data(), bytes.size(), "level.krd", "SGHT");
    const int read = obstacle.LoadFromFile(reader);
    if (left != nullptr) *left = reader.Left();
    return read;
}

TEST(KRSightObstacleTest, TheRecordGivesBoxesPlanesAndFlags) {
    LevelWriter::SightObstacle o = Block();
    o.projection = true;
    o.layer = 2;
    o.motionArea = 9;
    o.material = 5;
    o.bounce1 = 0.5f;
    o.bounce2 = 0.25f;
    o.extraFlag = 3;
    KRSightObstacle obstacle;
    // Each vertex takes 16 bytes, 64 for the four. The rest is 48 bytes with the projection flag
    // set and 44 without, as the layer and motion area are stored just for a projection.
    EXPECT_EQ(Load(obstacle, LevelWriter::Obstacle(o)), 48 + 64);
    EXPECT_EQ(obstacle.mulType, 7u);
    EXPECT_EQ(obstacle.muwProjectionLayer, 2);
    EXPECT_EQ(obstacle.muwMotionAreaNumber, 9);
    EXPECT_EQ(obstacle.mulMaterial, 5u);
    EXPECT_EQ(obstacle.mfBounce2, 0.25f);
    EXPECT_EQ(obstacle.mubExtraFlag, 3);
    EXPECT_EQ(obstacle.mbOnGround, 1);
    ASSERT_EQ(obstacle.mlistVertices.Count(), 4);
    EXPECT_EQ(obstacle.mlistVertices[1].top, 5.0f);
    EXPECT_EQ(obstacle.mPolygon.Size(), 4u);
    EXPECT_EQ(obstacle.mBoundingBox.GetMax(), QLGeoPoint2D(10, 20));
    // The screen box is the footprint lifted by the top height: y runs from 0 - 5 = -5 to 20 - 5 =
    // 15. The bottom corners do not widen it, or its maximum would be 20.
    EXPECT_EQ(obstacle.mScreenBox.GetMin(), QLGeoPoint2D(0, -5));
    EXPECT_EQ(obstacle.mScreenBox.GetMax(), QLGeoPoint2D(10, 15));
    EXPECT_EQ(obstacle.mBox3D.maxZ, 5.0f);
    EXPECT_EQ(obstacle.mBox3D.maxY, 20.0f);
    EXPECT_FLOAT_EQ(obstacle.mTopPlane.ComputeZ(3, 4), 5.0f);
    EXPECT_FLOAT_EQ(obstacle.mBottomPlane.ComputeZ(3, 4), 0.0f);

    // The caller owns the new plane sector, which points back to the obstacle without owning it.
    // Its corners are the lifted ones, so vertex 2 at (10, 20) becomes (10, 15).
    std::unique_ptr<KRSectorPlane> plane(obstacle.CreateSectorPlane());
    EXPECT_EQ(plane->mulType, 32u);
    EXPECT_EQ(plane->mpObstacle, &obstacle);
    ASSERT_EQ(plane->Size(), 4u);
    EXPECT_EQ(plane->Get(2), QLGeoPoint2D(10, 15));
    EXPECT_EQ(plane->mBoundingBox.GetMin(), QLGeoPoint2D(0, -5));
}

TEST(KRSightObstacleTest, FlagsFollowTheirBytes) {
    struct Case {
        const char* name;
        uint32_t before;
        bool projection;
        uint8_t sight, projectiles, bit8;
        uint32_t type;
        int size;
    };
    // The expected types add up from 1 for projectiles, 2 for sight, 4 for a projection and 8 for
    // bit 8. The bit8 byte counts only if projectiles are stopped; otherwise the bit keeps its
    // value from before the load. So 8 before, with sight set and no projectiles, gives 8 + 2 =
    // 10.
    const Case cases[] = {
        {"flag clear: 4 bytes shorter", 3, false, 1, 1, 0, 3, 44 + 64},
        {"bit 8 with projectiles", 0, false, 0, 1, 1, 9, 44 + 64},
        {"no projectiles: bit 8 kept set", 8, false, 1, 0, 0, 10, 44 + 64},
        {"no projectiles: bit 8 kept clear", 0, false, 0, 0, 1, 0, 44 + 64},
        {"projection", 0, true, 1, 1, 0, 7, 48 + 64},
    };
    for (const Case& c : cases) {
        LevelWriter::SightObstacle o = Block();
        o.projection = c.projection;
        o.stopsSight = c.sight;
        o.stopsProjectiles = c.projectiles;
        o.bit8 = c.bit8;
        KRSightObstacle obstacle(c.before);
        EXPECT_EQ(Load(obstacle, LevelWriter::Obstacle(o)), c.size) << c.name;
        EXPECT_EQ(obstacle.mulType, c.type) << c.name;
        if (!c.projection) {
            EXPECT_EQ(obstacle.muwProjectionLayer, 0xFFFF) << c.name;
            EXPECT_EQ(obstacle.muwMotionAreaNumber, 0xFFFF) << c.name;
        }
    }
}

TEST(KRSightObstacleTest, NormalsPointUpEitherWayAndALiftedBottomLeavesTheGround) {
    for (bool clockwise : {false, true}) {
        LevelWriter::SightObstacle o = Block();
        // Swapping corners 1 and 3 reverses the winding but keeps the same rectangle. A plain
        // cross product of the edges would change its sign, so the loader has to settle the sign
        // itself.
        if (clockwise) std::swap(o.vertices[1], o.vertices[3]);
        o.vertices[2].bottom = 0.001f;
        KRSightObstacle obstacle;
        ASSERT_GT(Load(obstacle, LevelWriter::Obstacle(o)), 0);
        EXPECT_GT(obstacle.mTopPlane.GetNormal().z, 0.0f) << clockwise;
        EXPECT_GT(obstacle.mBottomPlane.GetNormal().z, 0.0f) << clockwise;
        EXPECT_EQ(obstacle.mbOnGround, 0);
    }
}

TEST(KRSightObstacleTest, TooFewVerticesGiveFlatPlanesAndAReport) {
    LogCapture log;
    for (size_t count : {0u, 1u, 2u}) {
        LevelWriter::SightObstacle o = Block();
        o.vertices.resize(count);
        KRSightObstacle obstacle;
        // Starts at 1 so that the check for 0 proves Load has written it. The vertices must be
        // consumed even when they give no plane.
        size_t left = 1;
        EXPECT_EQ(Load(obstacle, LevelWriter::Obstacle(o), &left), 44 + 16 * static_cast<int>(count));
        EXPECT_EQ(left, 0u);
        // Fewer than three points span no plane, so a level one is used: at height 0 without
        // vertices, else at the vertices' own 5 and 0.
        const float top = count == 0 ? 0.0f : 5.0f;
        EXPECT_EQ(obstacle.mTopPlane.ComputeZ(7, 9), top) << count;
        EXPECT_EQ(obstacle.mBottomPlane.ComputeZ(7, 9), 0.0f) << count;
    }
    EXPECT_EQ(log.Count("level.krd, SGHT", "too few for its planes"), 3u);
}

TEST(KRSightObstacleTest, ACutRecordIsRefused) {
    LogCapture log;
    LevelWriter::SightObstacle o = Block();
    o.projection = true;
    const Bytes whole = LevelWriter::Obstacle(o);
    // Tries each shorter prefix, the empty one included. The projection flag is on so that some
    // cuts also fall in the layer and motion area bytes.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        KRSightObstacle obstacle;
        EXPECT_EQ(Load(obstacle, Bytes(whole.begin(), whole.begin() + static_cast<long>(cut))), -1) << cut;
    }
}

TEST(KRSightObstacleTest, TranslateMovesFootprintBoxesAndPlanes) {
    KRSightObstacle obstacle;
    LevelWriter::SightObstacle o = Block();
    o.vertices[2].top = 9;  // a tilted top
    ASSERT_GT(Load(obstacle, LevelWriter::Obstacle(o)), 0);
    std::unique_ptr<KRSectorPlane> plane(obstacle.CreateSectorPlane());
    // With a flat top the height would be 5 everywhere, and a plane left behind would go unseen.
    // The same spot is asked again after the move: (6, 12) + (100, -50) = (106, -38).
    const float before = obstacle.mTopPlane.ComputeZ(6, 12);
    obstacle.Translate(QLGeoVector2D(100, -50));
    EXPECT_EQ(obstacle.mPolygon.Get(2), QLGeoPoint2D(110, -30));
    EXPECT_TRUE(obstacle.mPolygon.IsInside_p(QLGeoPoint2D(105, -40)));
    EXPECT_EQ(obstacle.mlistVertices[2].x, 110.0f);
    EXPECT_EQ(obstacle.mBoundingBox.GetMin(), QLGeoPoint2D(100, -50));
    EXPECT_EQ(obstacle.mScreenBox.GetMin(), QLGeoPoint2D(100, -55));
    EXPECT_EQ(obstacle.mBox3D.minX, 100.0f);
    EXPECT_EQ(obstacle.mBox3D.maxZ, 5.0f);
    EXPECT_NEAR(obstacle.mTopPlane.ComputeZ(106, -38), before, 1e-4f);
    EXPECT_EQ(plane->Get(0), QLGeoPoint2D(0, -5)) << "the plane sector stays where it was filed";
}

TEST(KRSightObstacleTest, AViewRadiusLastsOneTickForOneNPC) {
    KREngine engine;
    // The two addresses serve as distinct keys and are no NPCs. This works while the cache
    // compares the pointers without following them.
    auto* npc = reinterpret_cast<KRElementActorNPC*>(&engine);
    auto* other = reinterpret_cast<KRElementActorNPC*>(&engine.mulTick);
    KRSightObstacle obstacle;
    engine.mulTick = 40;
    obstacle.SetLastViewedRadius(npc, 120.0f);
    EXPECT_EQ(obstacle.GetLastViewedRadius(npc), 120.0f);
    EXPECT_EQ(obstacle.GetLastViewedRadius(other), 0.0f);
    engine.mulTick = 41;
    EXPECT_EQ(obstacle.GetLastViewedRadius(npc), 0.0f);
    // Stored afresh in tick 41, so the 0 that follows comes from the reset and not from age.
    obstacle.SetLastViewedRadius(npc, 80.0f);
    obstacle.ResetLastViewed();
    EXPECT_EQ(obstacle.GetLastViewedRadius(npc), 0.0f);

    // The ground has a static cache of its own, belonging to no single obstacle. It outlives this
    // test, hence the reset at the end.
    KRSightObstacle::SetLastViewedRadiusGround(other, 64.0f);
    EXPECT_EQ(KRSightObstacle::GetLastViewedRadiusGround(other), 64.0f);
    engine.mulTick = 42;
    EXPECT_EQ(KRSightObstacle::GetLastViewedRadiusGround(other), 0.0f);
    KRSightObstacle::ResetLastViewedGround();
}

}  // namespace

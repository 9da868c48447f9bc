// The debug outlines of sectors and sight obstacles: clipped to the view,
// placed relative to its corner and scaled by the zoom.
#include <gtest/gtest.h>

#include "../../engine/DrawTestSupport.h"
#include "LevelWriter.h"
#include "engine/QLRecordReader.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSightObstacle.h"

namespace {

constexpr uint16_t kColour = 0x07E0;

// Each test draws on a fresh 64 by 64 surface filled with 0, so a pixel that is still 0 was left
// untouched and kColour marks a drawn line.
class KRSectorDisplayTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        mSurface = Solid(64, 64, 0);
    }
    uint16_t At(int x, int y) { return Pixel(mSurface, x, y); }
    uint32_t mSurface = 0;
};

TEST_F(KRSectorDisplayTest, ASectorDrawsEveryEdgeOfItsOutline) {
    KRSector sector;
    for (const QLGeoPoint2D& p : {QLGeoPoint2D(110.5f, 110.5f), QLGeoPoint2D(140.5f, 110.5f),
                                  QLGeoPoint2D(140.5f, 130.5f)})
        sector.AddLast(p);
    // At zoom 1 a pixel is the map position minus 100, so the corner at 110.5 lands on pixel 10.
    // The closing edge runs from (40.5, 30.5) back to (10.5, 10.5); at x 25.5 its y is 10.5 + 15 *
    // 20 / 30 = 20.5, hence the check at (25, 20).
    const QLGeoBoundingBox2D view(100, 100, 163, 163);
    sector.Display(&mManager, mSurface, view, 1.0f, kColour);
    EXPECT_EQ(At(25, 10), kColour) << "top edge";
    EXPECT_EQ(At(40, 20), kColour) << "right edge";
    EXPECT_EQ(At(35, 15), 0) << "inside";
    EXPECT_EQ(At(25, 20), kColour) << "the closing edge";

    const std::vector<uint16_t> drawn = Read(mSurface);
    KRSector empty;
    empty.Display(&mManager, mSurface, view, 1.0f, 0xFFFF);
    EXPECT_EQ(Read(mSurface), drawn) << "an empty polygon draws nothing";
}

TEST_F(KRSectorDisplayTest, AnObstacleDrawsItsVerticalTopAndBottomEdges) {
    LevelWriter::SightObstacle o;
    // The last two numbers of a vertex put its edges at y - 0 and y - 20: from 40.5 the bottom
    // edge falls on row 40 and the top one on row 20, and (25, 30) between them stays empty.
    o.vertices = {{10.5f, 40.5f, 0, 20}, {40.5f, 40.5f, 0, 20}, {40.5f, 50.5f, 0, 20}};
    const Bytes bytes = LevelWriter::Obstacle(o);
    QLRecordReader reader(bytes.data(), bytes.size(), "level.krd", "SGHT");
    KRSightObstacle obstacle;
    ASSERT_GT(obstacle.LoadFromFile(reader), 0);
    obstacle.Display(&mManager, mSurface, QLGeoBoundingBox2D(0, 0, 63, 63), 1.0f, kColour);
    EXPECT_EQ(At(25, 40), kColour) << "bottom edge";
    EXPECT_EQ(At(25, 20), kColour) << "top edge";
    EXPECT_EQ(At(10, 30), kColour) << "vertical edge";
    EXPECT_EQ(At(25, 30), 0);
}

}  // namespace

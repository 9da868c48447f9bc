// Masks: the record by its flags, the obstacle link, the outline and box
// tests, and the picture rows checked at load and decoded.
#include "game/spatial/KRMask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LevelWriter.h"
#include "LogCapture.h"
#include "engine/QLRecordReader.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSightObstacle.h"

namespace {

using LevelWriter::Mask;

// Writes the record to bytes, reads it into the mask and returns what LoadFromFile gives: the
// bytes taken, or -1. `left` receives the unread bytes. The buffer is gone on return, so a mask
// whose data is looked at afterwards must hold its own copy.
int Load(KRMask& mask, const Mask& record, KRFastFindGrid* grid = nullptr, size_t* left = nullptr) {
    const Bytes bytes = LevelWriter::MaskRecord(record);
    QLRecordReader reader(bytes.data(), bytes.size(), "level.krd", "MASK");
    const int read = mask.LoadFromFile(reader, grid);
    if (left != nullptr) *left = reader.Left();
    return read;
}

// Ten pixels by four rows, '#' being a set pixel: a full row, one with only its ends set, a run in
// the middle and an empty row.
const std::vector<std::string> kPicture = {"##########", "#........#", "...####...", ".........."};

// The base record of the tests: a box and picture data, no outline and no obstacle. Each test
// copies it and changes the flags and the fields they call for.
Mask BoxMask() {
    Mask m;
    m.flags = 0x4;
    m.x = 100;
    m.y = 200;
    m.width = 10;
    m.height = 4;
    m.data = LevelWriter::MaskData(kPicture);
    return m;
}

// An outline falling from (0, 10) to (20, 30), then level to (40, 30).
const std::vector<std::pair<uint16_t, uint16_t>> kOutline = {{0, 10}, {20, 30}, {40, 30}};

TEST(KRMaskTest, ABoxMaskReadsItsBoxAndData) {
    KRMask mask;
    const Mask record = BoxMask();
    // One flag byte, eight bytes of box, two of data size, then the data itself.
    EXPECT_EQ(Load(mask, record), static_cast<int>(1 + 8 + 2 + record.data.size()));
    EXPECT_EQ(mask.mulType, 4u);
    EXPECT_EQ(mask.mBoundingBox.GetMin(), QLGeoPoint2D(100, 200));
    // The far corner is position plus size: 100 + 10 and 200 + 4.
    EXPECT_EQ(mask.mBoundingBox.GetMax(), QLGeoPoint2D(110, 204));
    EXPECT_EQ(mask.muwDataSize, record.data.size());
    EXPECT_EQ(mask[0], record.data[0]);
    EXPECT_EQ(mask[mask.muwDataSize], 0) << "beyond the data";

    // One bit a pixel, the leftmost in the highest bit, and the unused low bits of the second byte
    // zero. Row 2, "...####...", sets pixels 3 to 6: 0001 1110 is 0x1E, then 0x00.
    const std::vector<std::vector<uint8_t>> rows = {{0xFF, 0xC0}, {0x80, 0x40}, {0x1E, 0x00}, {0x00, 0x00}};
    // The same vector serves all rows, so DecodeRow has to clear what the row before left in it.
    std::vector<uint8_t> decoded;
    for (uint32_t row = 0; row < 4; ++row) {
        EXPECT_TRUE(mask.DecodeRow(row, decoded));
        EXPECT_EQ(decoded, rows[row]) << row;
    }
    EXPECT_FALSE(mask.DecodeRow(4, decoded));
}

TEST(KRMaskTest, TheFlagsPickTheOutlinesAndTheObstacleIndex) {
    KRFastFindGrid grid;
    for (int i = 0; i < 3; ++i) grid.marrayLoadedSightObstacles.InsertLast(new KRSightObstacle);
    struct Case {
        uint8_t flags;
        // An outline takes a 2-byte count and 4 bytes a vertex, here 2 + 12; the obstacle index
        // takes 2 more. The index is there only with both 0x10 and 0x2: flags 0x11 read none.
        int extra;  // bytes beyond the box record
        bool linked;
    };
    for (const Case& c : {Case{0x12, 2 + 12 + 2, true}, Case{0x11, 2 + 12, false}, Case{0x13, 2 * 14 + 2, true},
                          Case{0x03, 2 * 14, false}}) {
        Mask record = BoxMask();
        record.flags = c.flags;
        record.characterOutline = kOutline;
        // Reaches down to 90 where the character outline ends at 30, so mfMaxOutlineY shows
        // whether this outline was read.
        record.projectileOutline = {{0, 50}, {10, 60}, {40, 90}};
        record.obstacleIndex = 2;
        KRMask mask;
        // Starts at 1 so that a value never written cannot pass for the expected 0.
        size_t left = 1;
        EXPECT_EQ(Load(mask, record, &grid, &left), static_cast<int>(11 + record.data.size()) + c.extra) << +c.flags;
        EXPECT_EQ(left, 0u);
        EXPECT_EQ(mask.mpObstacle, c.linked ? grid.marrayLoadedSightObstacles[2] : nullptr) << +c.flags;
        EXPECT_EQ(mask.mfMaxOutlineY, (c.flags & 2) ? 90.0f : 30.0f) << +c.flags;
    }
}

TEST(KRMaskTest, DamagedRecordsAreRefused) {
    LogCapture log;
    KRFastFindGrid grid;
    grid.marrayLoadedSightObstacles.InsertLast(new KRSightObstacle);
    struct Case {
        const char* name;
        Mask record;
        const char* report;
    };
    Mask beyond = BoxMask();
    beyond.flags = 0x12;
    beyond.projectileOutline = kOutline;
    // The grid holds one obstacle, so 1 is the first index past the list.
    beyond.obstacleIndex = 1;
    Mask pastData = BoxMask();
    pastData.data = LevelWriter::DamagedMaskData(kPicture, LevelWriter::MaskDamage::RowPastData);
    Mask pastRow = BoxMask();
    pastRow.data = LevelWriter::DamagedMaskData(kPicture, LevelWriter::MaskDamage::PacketPastRow);
    Mask missing = BoxMask();
    missing.data = LevelWriter::DamagedMaskData(kPicture, LevelWriter::MaskDamage::MissingRow);
    // Each report text belongs to one check, so a record refused for another reason than its own
    // damage fails the case.
    const Case cases[] = {
        {"an obstacle beyond the list", beyond, "the mask names sight obstacle 1 of the 1 read"},
        {"a row past the data", pastData, "runs past the"},
        {"a packet past its row", pastRow, "runs past its row"},
        {"a row missing", missing, "lies beyond the"},
    };
    for (const Case& c : cases) {
        log.Clear();
        KRMask mask;
        EXPECT_EQ(Load(mask, c.record, &grid), -1) << c.name;
        EXPECT_EQ(log.Count("level.krd, MASK", c.report), 1u) << c.name;
    }
    KRMask noGrid;
    // Load passes a null grid by default. The obstacle index then has no list to be looked up in,
    // and the record is refused rather than loaded without its link.
    EXPECT_EQ(Load(noGrid, beyond), -1) << "no grid, no obstacles";

    Mask whole = BoxMask();
    // Flags 0x13 bring in both outlines and the obstacle index, so the cuts below also fall inside
    // these optional parts.
    whole.flags = 0x13;
    whole.characterOutline = kOutline;
    whole.projectileOutline = kOutline;
    const Bytes bytes = LevelWriter::MaskRecord(whole);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        QLRecordReader reader(bytes.data(), cut, "level.krd", "MASK");
        KRMask mask;
        EXPECT_EQ(mask.LoadFromFile(reader, &grid), -1) << cut;
    }
}

TEST(KRMaskTest, APointBehindTheOutlineIsCovered) {
    Mask record = BoxMask();
    record.flags = 0x5;
    record.characterOutline = kOutline;
    KRMask mask;
    ASSERT_GT(Load(mask, record), 0);
    struct Case {
        const char* name;
        QLGeoPoint2D point;
        bool covered;
    };
    // Y grows downwards, and a point is covered when its y is smaller than the outline's at its x.
    // At x = 10 the first edge stands at 10 + 10 * 20 / 20 = 20, so 19.9 is covered and 20 itself
    // is not.
    const Case cases[] = {
        {"at the first vertex's x, above the first edge", {0, 9}, true},
        {"at the first vertex's x, below it", {0, 11}, false},
        {"on the outline", {10, 20}, false},
        {"just above the outline", {10, 19.9f}, true},
        {"on the level part", {30, 29}, true},
        {"left of the outline", {-1, 0}, false},
        {"right of the outline", {41, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(mask.IsAppliedToPointCharacter(c.point), c.covered) << c.name;
    EXPECT_FALSE(mask.IsAppliedToPointProjectile(QLGeoPoint2D(10, 0))) << "no projectile outline";

    KRMask single;
    // The point (0, 0) is straight above this vertex and the box spans it, so both would be
    // covered if a lone vertex counted. It takes an edge to cover anything.
    record.characterOutline = {{0, 100}};
    ASSERT_GT(Load(single, record), 0);
    EXPECT_FALSE(single.IsAppliedToPointCharacter(QLGeoPoint2D(0, 0))) << "one vertex covers nothing";
    EXPECT_FALSE(single.IsAppliedToBox(QLGeoBoundingBox2D(-5, 0, 5, 1)));
}

TEST(KRMaskTest, APointUnderTheLinkedTopIsCovered) {
    KRFastFindGrid grid;
    auto* obstacle = new KRSightObstacle;
    grid.marrayLoadedSightObstacles.InsertLast(obstacle);
    LevelWriter::SightObstacle o;
    o.vertices = {{0, 0, 0, 5}, {10, 0, 0, 5}, {10, 20, 0, 5}, {0, 20, 0, 5}};
    o.maxX = 10;
    o.maxY = 20;
    const Bytes bytes = LevelWriter::Obstacle(o);
    QLRecordReader reader(bytes.data(), bytes.size(), "level.krd", "SGHT");
    ASSERT_GT(obstacle->LoadFromFile(reader), 0);

    Mask record = BoxMask();
    record.flags = 0x12;
    // The outline's x range keeps it out of the first three points, which leaves the obstacle
    // alone to decide them.
    record.projectileOutline = {{100, 0}, {200, 0}};  // away from the obstacle
    KRMask mask;
    ASSERT_GT(Load(mask, record, &grid), 0);
    EXPECT_TRUE(mask.IsAppliedToPoint(QLGeoPoint3D(5, 10, 4.8f)));
    // Just under the top at 5 and already not covered: the limit lies between 4.8 and 4.95, not at
    // the top itself.
    EXPECT_FALSE(mask.IsAppliedToPoint(QLGeoPoint3D(5, 10, 4.95f)));
    EXPECT_FALSE(mask.IsAppliedToPoint(QLGeoPoint3D(15, 10, 0))) << "outside the footprint";
    // Here the obstacle is far away and the outline decides, y -1 being above its level of 0.
    // Either test is enough.
    EXPECT_TRUE(mask.IsAppliedToPoint(QLGeoPoint3D(150, -1, 100))) << "the projectile outline covers it";
}

TEST(KRMaskTest, ABoxIsCoveredWhereTheOutlineRisesAboveItsTop) {
    Mask record = BoxMask();
    record.flags = 0x1;
    record.characterOutline = kOutline;
    KRMask mask;
    ASSERT_GT(Load(mask, record), 0);
    struct Case {
        const char* name;
        QLGeoBoundingBox2D box;
        bool covered;
    };
    // Boxes are min x, min y, max x, max y, and the top is min y. Spanning boxes compare it with
    // the outline's largest y, 30: 25 is covered, 31 is not. The box from x 5 to 8 holds no
    // vertex; the outline runs there from y 15 to 18, below a top of 5 but above one of 31.
    const Case cases[] = {
        {"spanning the outline, top above its lowest point", {-5, 25, 45, 40}, true},
        {"spanning the outline, top below it", {-5, 31, 45, 40}, false},
        {"wholly left", {-20, 0, -10, 5}, false},
        {"a vertex inside, below the top", {15, 25, 25, 40}, true},
        {"no vertex inside, a higher vertex beside it", {5, 5, 8, 9}, true},
        {"no vertex inside or higher, corners in front", {5, 31, 8, 35}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(mask.IsAppliedToBox(c.box), c.covered) << c.name;
}

}  // namespace

// Sectors: the polygon record, serial numbers, the kinds' types, surround
// rings, projection areas and the translucent fill.
#include "game/spatial/KRSector.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "LevelWriter.h"
#include "LogCapture.h"
#include "engine/QLRecordReader.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRDrawManagerInterface.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSectorAssociated.h"
#include "game/spatial/KRSectorDoor.h"
#include "game/spatial/KRSectorJump.h"
#include "game/spatial/KRSectorMaterial.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRSectorPatch.h"
#include "game/spatial/KRSectorPlane.h"
#include "game/spatial/KRSectorScript.h"
#include "game/spatial/KRSectorShadow.h"
#include "game/spatial/KRSectorSurround.h"
#include "game/spatial/KRSightObstacle.h"
#include "geometry/QLGeoPolygon2DList.h"

namespace {

using LevelWriter::Point16;

QLRecordReader Reader(const Bytes& bytes) { return QLRecordReader(bytes.data(), bytes.size(), "level.krd", "SCRP"); }

TEST(KRSectorTest, APolygonRecordReadsItsVerticesAndBox) {
    const Bytes bytes = LevelWriter::Polygon({{10, 20}, {-30, 40}, {50, -60}});
    QLRecordReader reader = Reader(bytes);
    KRSector sector;
    // A 2-byte count and three 4-byte points make 14. The corners of the box need not be vertices:
    // its minimum (-30, -60) joins the x of the second with the y of the third.
    EXPECT_EQ(sector.LoadFromFile(reader), 14);
    ASSERT_EQ(sector.Size(), 3u);
    EXPECT_EQ(sector.Get(1), QLGeoPoint2D(-30, 40));
    EXPECT_EQ(sector.mBoundingBox.GetMin(), QLGeoPoint2D(-30, -60));
    EXPECT_EQ(sector.mBoundingBox.GetMax(), QLGeoPoint2D(50, 40));
    EXPECT_NE(sector.GetOrientationOfPolygon(), KRSector::kNotComputed);

    // A polygon without vertices is a valid record of just the count, and the box then stays unset
    // instead of becoming a point at 0.
    const Bytes none = LevelWriter::Polygon({});
    QLRecordReader empty = Reader(none);
    KRSector nothing;
    EXPECT_EQ(nothing.LoadFromFile(empty), 2);
    EXPECT_FALSE(nothing.mBoundingBox.IsSomewhere());
}

TEST(KRSectorTest, EveryConstructorTakesANewNumberAndANewEngineStartsAgain) {
    {
        // The block ends this engine's life before the next one is made. Numbers run on across
        // sector kinds, hence 3 for the script zone, while sight obstacles count apart from them.
        KREngine engine;
        KRSector a;
        KRSector b(KRsectorTypeObstacle);
        b.AddLast(QLGeoPoint2D(1, 2));
        b.mbActive = 0;
        // A copy takes over the type, the active flag and the vertices, but gets the next number
        // as its own.
        KRSector copy(b);
        KRSectorScript zone;
        EXPECT_EQ(a.mswNumber, 0);
        EXPECT_EQ(b.mswNumber, 1);
        EXPECT_EQ(copy.mswNumber, 2);
        EXPECT_EQ(zone.mswNumber, 3);
        EXPECT_EQ(copy.mulType, 0x42u);
        EXPECT_EQ(copy.mbActive, 0);
        EXPECT_EQ(copy.Size(), 1u);
        KRSightObstacle first, second;
        EXPECT_EQ(second.mulNumber, 1u);
    }
    KREngine again;
    EXPECT_EQ(KRSector().mswNumber, 0);
    EXPECT_EQ(KRSightObstacle().mulNumber, 0u);
}

TEST(KRSectorTest, EachKindWritesItsType) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<KRSector>()> make;
        uint32_t type;
    };
    // The types are bit sets. Material adds 0x90 (144) to the type of the sector it is built from:
    // 0 gives 0x90, and 0x42 gives 0x42 | 0x90 = 0xD2.
    const Case cases[] = {
        {"default", [] { return std::make_unique<KRSector>(); }, 0},
        {"motion area", [] { return std::make_unique<KRSectorMotionArea>(); }, 3},
        {"patch", [] { return std::make_unique<KRSectorPatch>(); }, 4},
        {"plane", [] { return std::make_unique<KRSectorPlane>(); }, 32},
        {"associated", [] { return std::make_unique<KRSectorAssociated>(); }, 1024},
        {"door", [] { return std::make_unique<KRSectorDoor>(); }, 4160},
        {"material", [] { return std::make_unique<KRSectorMaterial>(); }, 144},
        {"material from a type 0 sector", [] { return std::make_unique<KRSectorMaterial>(KRSector()); }, 144},
        {"material from an obstacle", [] { return std::make_unique<KRSectorMaterial>(KRSector(0x42)); }, 0xD2},
        {"shadow", [] { return std::make_unique<KRSectorShadow>(); }, 16384},
        {"surround", [] { return std::make_unique<KRSectorSurround>(); }, 2048},
        {"script", [] { return std::make_unique<KRSectorScript>(); }, 136},
        {"jump", [] { return std::make_unique<KRSectorJump>(); }, 32768},
    };
    for (const Case& c : cases) {
        const auto sector = c.make();
        EXPECT_EQ(sector->mulType, c.type) << c.name;
        EXPECT_EQ(sector->mbActive, 1) << c.name;
    }
    EXPECT_EQ(KRSectorScript().mulObjectKind, 2u);
}

TEST(KRSectorTest, ASurroundRingClosesWithinTenInTheMaxNorm) {
    struct Case {
        int16_t lastX;
        int16_t lastY;
        bool closed;
    };
    KRFastFindGrid grid;
    // It must be in the grid before the load, as the record gives sectors by number and the ring
    // turns that into a pointer. The number comes from a running counter, so the record below
    // takes it from the sector instead of a constant.
    auto* area = new KRSectorMotionArea;
    grid.AddSector(area);
    // The ring starts at (0, 0). The end (10, -10) is about 14.1 away in a straight line, but
    // max(10, 10) = 10 still closes the ring, while (11, 0) is nearer and leaves it open because
    // 11 > 10.
    for (const Case& c : {Case{10, -10, true}, Case{11, 0, false}}) {
        SCOPED_TRACE(c.lastX);
        const std::vector<Point16> polygon = {{0, 0}, {40, 0}, {40, 40}};
        const Bytes bytes = LevelWriter::Surround(
            polygon, {{0, 0, static_cast<uint16_t>(area->mswNumber), 1, 5}, {3, 4, 0xFFFF, 0, 6}, {c.lastX, c.lastY}});
        QLRecordReader reader = Reader(bytes);
        KRSectorSurround ring;
        // 14 bytes of polygon, a 2-byte count and three positions of 9 bytes: 43 in all.
        EXPECT_EQ(ring.LoadFromFile(reader), 2 + 12 + 2 + 27);
        EXPECT_EQ(ring.mbClosed, c.closed ? 1 : 0);
        // A closed ring drops its last position, which stands for the first again, yet the flags
        // keep all three entries, so the two arrays must not be assumed to have equal length.
        EXPECT_EQ(ring.marrayPositions.Count(), c.closed ? 2 : 3);
        EXPECT_EQ(ring.marrayFlags.Count(), 3);
        EXPECT_EQ(ring.marrayPositions[0].mpSector, area);
        EXPECT_EQ(ring.marrayPositions[0].muwLevel, 1);
        EXPECT_EQ(ring.marrayPositions[1].mpSector, nullptr);
        EXPECT_EQ(ring.marrayFlags[1], 6);
        // The step from (0, 0) to (3, 4) has length 5, so index 1 holds the distance from position
        // 0 to position 1.
        EXPECT_EQ(ring.marrayDistances[1], 5);
    }
}

TEST(KRSectorTest, CutRecordsAreRefused) {
    LogCapture log;
    LevelWriter::ScriptZone zone;
    zone.polygon = {{0, 0}, {10, 0}, {10, 10}};
    zone.hasScript = true;
    zone.className = "Gate";
    const Bytes records[] = {
        LevelWriter::Polygon({{1, 2}, {3, 4}}),
        LevelWriter::Surround({{0, 0}}, {{1, 1}, {50, 50}}),
        LevelWriter::Zone(zone),
    };
    for (size_t r = 0; r < std::size(records); ++r) {
        // Cuts at every byte short of the full length, 0 included. The reader gets the full buffer
        // with a smaller size, and each try uses a new object, so nothing read earlier can help a
        // later one.
        for (size_t cut = 0; cut < records[r].size(); ++cut) {
            QLRecordReader reader(records[r].data(), cut, "level.krd", "SCRP");
            int read = 0;
            if (r == 0) read = KRSector().LoadFromFile(reader);
            if (r == 1) read = KRSectorSurround().LoadFromFile(reader);
            if (r == 2) read = KRSectorScript().LoadFromFile(reader);
            EXPECT_EQ(read, -1) << "record " << r << " cut at " << cut;
        }
    }
    EXPECT_GT(log.Count("level.krd, SCRP"), 0u);
}

TEST(KRSectorTest, AProjectionAreaIsTheFirstWhosePlaneHoldsThePoint) {
    // Two tops whose screen boxes overlap; only the second's plane holds
    // (25, 5), both hold (15, 5).
    auto obstacle = [](float x0, float x1) {
        LevelWriter::SightObstacle o;
        o.vertices = {{x0, 10, 0, 5}, {x1, 10, 0, 5}, {x1, 20, 0, 5}, {x0, 20, 0, 5}};
        o.minX = x0;
        o.maxX = x1;
        o.minY = 10;
        o.maxY = 20;
        return LevelWriter::Obstacle(o);
    };
    // The tops lie at height 5, which moves them up by 5 on the screen: y 10 to 20 becomes 5 to
    // 15, so the points at y 5 sit right on the border. In x, a covers 0 to 20 and b covers 10 to
    // 30.
    const Bytes first = obstacle(0, 20), second = obstacle(10, 30);
    KRSightObstacle a, b;
    QLRecordReader ra = Reader(first), rb = Reader(second);
    ASSERT_GT(a.LoadFromFile(ra), 0);
    ASSERT_GT(b.LoadFromFile(rb), 0);
    std::unique_ptr<KRSectorPlane> pa(a.CreateSectorPlane()), pb(b.CreateSectorPlane());
    a.mpSectorPlane = pa.get();
    b.mpSectorPlane = pb.get();
    // A screen box wide enough to hold both.
    a.mScreenBox = QLGeoBoundingBox2D(0, 0, 30, 20);
    KRSectorMotionArea area;
    EXPECT_EQ(area.GetProjectionArea(QLGeoPoint2D(15, 5)), nullptr) << "no areas";
    area.mlistProjectionAreas.InsertLast(&a);
    EXPECT_EQ(area.GetProjectionArea(QLGeoPoint2D(15, 5)), &a);
    EXPECT_EQ(area.GetProjectionArea(QLGeoPoint2D(25, 5)), nullptr) << "in a's box, off its plane";
    area.mlistProjectionAreas.InsertLast(&b);
    // Both planes hold (15, 5), and a wins because it was inserted first: the order of the list
    // decides.
    EXPECT_EQ(area.GetProjectionArea(QLGeoPoint2D(15, 5)), &a);
    EXPECT_EQ(area.GetProjectionArea(QLGeoPoint2D(25, 5)), &b);
    EXPECT_EQ(area.GetProjectionArea(QLGeoPoint2D(15, 50)), nullptr);
    // A null door is accepted and still adds an entry.
    area.AddDoor(nullptr, true);
    EXPECT_EQ(area.mlistDoorSides.Count(), 1);
}

// Records fills instead of drawing them. DisplayAlpha takes no manager and the test passes none,
// so constructing this object is what puts it in use; it must exist before the first DisplayAlpha.
class RecordingDrawManager : public KRDrawManagerInterface {
public:
    void DrawAlphaConstantPolygon(const QLGeoPolygon2DList& polygon, unsigned colour, unsigned alpha,
                                  bool) override {
        mCalls.push_back({polygon.Size(), colour, alpha});
    }
    struct Call {
        unsigned points, colour, alpha;
    };
    std::vector<Call> mCalls;
};

TEST(KRSectorTest, OnlyAnActiveSectorOfThreeVerticesIsFilled) {
    RecordingDrawManager drawing;
    KRSector sector;
    sector.AddLast(QLGeoPoint2D(0, 0));
    sector.AddLast(QLGeoPoint2D(10, 0));
    sector.DisplayAlpha(0x60D0, 96, false);
    EXPECT_TRUE(drawing.mCalls.empty()) << "two vertices";
    sector.AddLast(QLGeoPoint2D(10, 10));
    sector.mbActive = 0;
    sector.DisplayAlpha(0x60D0, 96, false);
    EXPECT_TRUE(drawing.mCalls.empty()) << "inactive";
    sector.mbActive = 1;
    sector.DisplayAlpha(0x60D0, 96, false);
    // The recorder is never cleared, so exactly one call here also confirms that the two earlier
    // attempts drew nothing.
    ASSERT_EQ(drawing.mCalls.size(), 1u);
    EXPECT_EQ(drawing.mCalls[0].points, 3u);
    EXPECT_EQ(drawing.mCalls[0].colour, 0x60D0u);
    EXPECT_EQ(drawing.mCalls[0].alpha, 96u);
}

}  // namespace

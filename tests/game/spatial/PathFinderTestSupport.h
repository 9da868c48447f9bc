// A level for the path finder's tests: a 512 x 512 map of one layer and
// one motion area bordered at 5 and 505, a square obstacle from 200 to 300
// filed as motion lines, and its path graph for a body of half extents 10.
#pragma once

#include <gtest/gtest.h>

#include "GridTestSupport.h"
#include "LevelWriter.h"
#include "engine/QLRecordReader.h"
#include "game/actors/KRElementActor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRLine.h"
#include "game/spatial/KRPathFinder.h"

namespace PathTest {

inline KRLine* MakeLine(float x1, float y1, float x2, float y2) {
    auto* line = new KRLine;
    line->p1 = QLGeoPoint2D(x1, y1);
    line->p2 = QLGeoPoint2D(x2, y2);
    line->mulType = kLineMotion;
    return line;
}

// Loads a graph part as the motion hunk hands it over: the bytes read, or
// -1.
inline int Load(const Bytes& bytes) {
    QLRecordReader reader(bytes.data(), bytes.size(), "test.lvl", "hunk MOVE");
    return KRPathFinder::LoadGraphFromFile(reader);
}

// An actor standing in its movement box.
class TestActor : public KRElementActor {
public:
    TestActor() = default;
    TestActor(float x, float y, float h = 10.0f) : mBox(x - h, y - h, x + h, y + h) {}
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    bool Hourglass() override { return true; }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
    QLGeoBoundingBox2D GetMoveBoxMap() const override { return mBox; }
    QLGeoPoint2D GetPositionMap() const override { return mBox.GetCenter(); }
    uint16_t GetPathFinderIndex(uint16_t posture) const override { return posture == 2 ? mCrawlIndex : 0; }

    QLGeoBoundingBox2D mBox{50, 50, 70, 70};
    uint16_t mCrawlIndex = 0;
};

class Level {
public:
    static constexpr float kLow = 200, kHigh = 300;

    explicit Level(bool loadGraph = true) {
        GridTest::Prepare(grid, 8, 8, 1);
        for (KRLine* line : {MakeLine(kLow, kLow, kHigh, kLow), MakeLine(kHigh, kLow, kHigh, kHigh),
                             MakeLine(kHigh, kHigh, kLow, kHigh), MakeLine(kLow, kHigh, kLow, kLow)})
            EXPECT_TRUE(grid.AddLine(line, 0, true));
        EXPECT_TRUE(grid.Finalize());
        finder = new KRPathFinder;
        auto* area = new KRmotionArea;
        const QLGeoPoint2D corners[] = {{5, 5}, {505, 5}, {505, 505}, {5, 505}};
        for (int i = 0; i < 4; ++i) area->marraySegments.InsertLast(QLGeoSegment2D(corners[i], corners[(i + 1) % 4]));
        KRPathFinder::mlpListMoveLayers->InsertLast(QLArray<KRmotionArea*>());
        (*KRPathFinder::mlpListMoveLayers)[0].InsertLast(area);
        KRPathFinder::mlpListAlternativeMoveLayers->InsertLast(QLArray<KRmotionArea*>());
        graph = LevelWriter::SquareObstacleGraph(200, 200, 300, 300, 10.0f);
        if (loadGraph) {
            EXPECT_GT(Load(LevelWriter::PathGraphPart(graph)), 0);
        }
    }
    ~Level() { delete finder; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    // The graph's nodes in load order: top left, top right, bottom right,
    // bottom left.
    static KRpathGraphNode* Node(int i) { return KRPathFinder::mListPathGraphLayers[0][0][0][i]; }

    KRFastFindGrid grid;
    KRPathFinder* finder = nullptr;
    LevelWriter::PathGraph graph;
};

}  // namespace PathTest

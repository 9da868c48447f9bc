// A large level for the path finder, shared by bench_pathfinder and the
// route comparison test: 3 layers of 4096 x 4096 map units (64 x 64
// blocks), one motion area a layer with a 16 x 16 field of rectangular
// obstacles, and a path graph of their corners (1,024 nodes an area) with
// legs to the corners of the same and the neighbouring obstacles that a
// body of half extents 10 can take (found with the search's own swept-box
// test), and 200 random requests between free points of one layer.
//
// The level sets the path finder's class statics: one at a time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "LevelWriter.h"
#include "engine/QLRecordReader.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRLine.h"
#include "game/spatial/KRPathFinder.h"

class ObstacleFieldLevel {
public:
    static constexpr int kLayers = 3;
    static constexpr int kBlocks = 64;
    static constexpr int kCell = 256;  // one obstacle per cell
    static constexpr int kCells = kBlocks * 64 / kCell;
    static constexpr float kHalf = 10.0f;
    static constexpr int kRequests = 200;
    static constexpr size_t kLinksPerNode = 16;

    // A repeatable sequence of floats in [0, range).
    class Random {
    public:
        float Next(float range) {
            mulSeed = mulSeed * 1103515245u + 12345u;
            return static_cast<float>((mulSeed >> 8) & 0xFFFFFF) / 16777216.0f * range;
        }
        // A point in [offset, offset + range) on both axes. The y comes
        // first, the order the recorded routes were drawn in; two draws as
        // a constructor's arguments would leave the order to the compiler.
        QLGeoPoint2D Point(float range, float offset = 0.0f) {
            const float y = Next(range) + offset;
            const float x = Next(range) + offset;
            return QLGeoPoint2D(x, y);
        }

    private:
        uint32_t mulSeed = 12345;
    };

    struct Request {
        uint16_t layer;
        QLGeoPoint2D start, goal;
    };

    ObstacleFieldLevel() {
        grid.SizeMap(kBlocks, kBlocks);
        grid.SizeLayers(kLayers);
        struct Corner {
            int16_t x, y;
            uint8_t mask;
            int16_t ax, ay, bx, by;
        };
        std::vector<Corner> corners;
        for (int cy = 0; cy < kCells; ++cy)
            for (int cx = 0; cx < kCells; ++cx) {
                const int16_t x1 = static_cast<int16_t>(cx * kCell + 60), y1 = static_cast<int16_t>(cy * kCell + 60);
                const int16_t x2 = static_cast<int16_t>(x1 + 120), y2 = static_cast<int16_t>(y1 + 90);
                for (uint16_t layer = 0; layer < kLayers; ++layer)
                    for (KRLine* line : {MotionLine(x1, y1, x2, y1), MotionLine(x2, y1, x2, y2),
                                         MotionLine(x2, y2, x1, y2), MotionLine(x1, y2, x1, y1)})
                        grid.AddLine(line, layer, true);
                corners.push_back({x1, y1, 1 | 2 | 8, 0, 1, -1, 0});
                corners.push_back({x2, y1, 1 | 2 | 4, 0, -1, -1, 0});
                corners.push_back({x2, y2, 2 | 4 | 8, 0, -1, 1, 0});
                corners.push_back({x1, y2, 1 | 4 | 8, 0, 1, 1, 0});
            }
        grid.Finalize();

        // The legs, found with the search's own swept-box test.
        KRPathFinder::mlpFastFindGrid = &grid;
        KRPathFinder::muwCurrentLayer = 0;
        KRPathFinder::mCurrentHalfDiagonal = QLGeoVector2D(kHalf, kHalf);
        const QLGeoVector2D hd(kHalf, kHalf);
        LevelWriter::PathGraph graph;
        graph.halfDiagonals = {{kHalf, kHalf}};
        for (uint16_t layer = 0; layer < kLayers; ++layer) {
            std::vector<LevelWriter::GraphNode> nodes;
            for (const Corner& c : corners) nodes.push_back({{c.mask}, c.x, c.y, c.bx, c.by, c.ax, c.ay, {}});
            graph.layers.push_back({{nodes}});
        }
        std::vector<std::vector<LevelWriter::GraphNode>*> groups;
        for (auto& layer : graph.layers) groups.push_back(&layer[0][0]);
        KRpathGraphNode from, to;
        for (size_t u = 0; u < corners.size(); ++u) {
            struct Leg {
                size_t v;
                float length;
                LevelWriter::GraphConfiguration configuration;
            };
            std::vector<Leg> legs;
            const int ucx = static_cast<int>(u / 4) % kCells, ucy = static_cast<int>(u / 4) / kCells;
            for (size_t v = 0; v < corners.size(); ++v) {
                const int vcx = static_cast<int>(v / 4) % kCells, vcy = static_cast<int>(v / 4) / kCells;
                if (v == u || std::abs(vcx - ucx) > 1 || std::abs(vcy - ucy) > 1) continue;
                from.mPoint = QLGeoPoint2D(corners[u].x, corners[u].y);
                to.mPoint = QLGeoPoint2D(corners[v].x, corners[v].y);
                LevelWriter::GraphConfiguration configuration;
                for (uint8_t p : {1, 2, 4, 8}) {
                    if ((corners[u].mask & p) == 0) continue;
                    for (uint8_t q : {1, 2, 4, 8}) {
                        if ((corners[v].mask & q) == 0) continue;
                        if (!KRPathFinder::IsReachableGrid(KRPathFinder::DockingPoint(&from, p, hd),
                                                           KRPathFinder::DockingPoint(&to, q, hd)))
                            continue;
                        configuration.sources.push_back(p);
                        configuration.targets.push_back(q);
                        configuration.targetPlaces |= q;
                    }
                }
                if (configuration.sources.empty()) continue;
                legs.push_back({v, (to.mPoint - from.mPoint).Norm(), configuration});
            }
            std::sort(legs.begin(), legs.end(), [](const Leg& a, const Leg& b) { return a.length < b.length; });
            if (legs.size() > kLinksPerNode) legs.resize(kLinksPerNode);
            for (uint16_t layer = 0; layer < kLayers; ++layer)
                for (const Leg& leg : legs) {
                    (*groups[layer])[u].links.push_back(static_cast<uint16_t>(graph.links.size()));
                    LevelWriter::GraphLink link;
                    link.source = {layer, 0, 0, static_cast<uint16_t>(u)};
                    link.target = {layer, 0, 0, static_cast<uint16_t>(leg.v)};
                    link.length = leg.length;
                    link.configurations = {static_cast<uint16_t>(graph.configurations.size())};
                    graph.links.push_back(link);
                    graph.configurations.push_back(leg.configuration);
                }
        }

        finder = new KRPathFinder;
        for (uint16_t layer = 0; layer < kLayers; ++layer) {
            auto* area = new KRmotionArea;
            const QLGeoPoint2D c[] = {{1, 1}, {4095, 1}, {4095, 4095}, {1, 4095}};
            for (int i = 0; i < 4; ++i) area->marraySegments.InsertLast(QLGeoSegment2D(c[i], c[(i + 1) % 4]));
            KRPathFinder::mlpListMoveLayers->InsertLast(QLArray<KRmotionArea*>());
            (*KRPathFinder::mlpListMoveLayers)[layer].InsertLast(area);
        }
        const Bytes bytes = LevelWriter::PathGraphPart(graph);
        QLRecordReader reader(bytes.data(), bytes.size(), "obstacle_field.krd", "hunk MOVE");
        if (KRPathFinder::LoadGraphFromFile(reader) < 0) std::abort();
        KRPathFinder::mlpFastFindGrid = &grid;

        // Requests between free points of one layer.
        Random random;
        KRPathFinder::mCurrentHalfDiagonal = QLGeoVector2D(kHalf, kHalf);
        while (requests.size() < kRequests) {
            const uint16_t layer = static_cast<uint16_t>(random.Next(kLayers));
            KRPathFinder::muwCurrentLayer = layer;
            const QLGeoPoint2D start = random.Point(4056, 20);
            const QLGeoPoint2D goal = random.Point(4056, 20);
            if (!KRPathFinder::ObjectPositionAutorized(start) || !KRPathFinder::ObjectPositionAutorized(goal)) continue;
            requests.push_back({layer, start, goal});
        }
    }
    ~ObstacleFieldLevel() {
        delete finder;
        KRPathFinder::mlpFastFindGrid = nullptr;
    }
    ObstacleFieldLevel(const ObstacleFieldLevel&) = delete;
    ObstacleFieldLevel& operator=(const ObstacleFieldLevel&) = delete;

    KRFastFindGrid grid;
    KRPathFinder* finder = nullptr;
    std::vector<Request> requests;

private:
    static KRLine* MotionLine(float x1, float y1, float x2, float y2) {
        auto* line = new KRLine;
        line->p1 = QLGeoPoint2D(x1, y1);
        line->p2 = QLGeoPoint2D(x2, y2);
        line->mulType = kLineMotion;
        return line;
    }
};

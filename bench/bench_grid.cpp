// The spatial grid's look-ups on a dense level: 3 layers of 4096 x 4096
// map units (64 x 64 blocks), each a field of motion areas with an
// obstacle in every area and their border lines and corner points, and a
// sight obstacle over every area. Each benchmark runs 10^5 random queries
// per iteration. The straight-segment tests run on a town of 500 houses
// (2048 x 2048 units), each a sight obstacle of its own height over an
// obstacle sector with its border lines: 10^5 lines of sight, 10^4 shots
// to their impact and 10^5 bodies moving.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "game/level/KREngine.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRLine.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSightObstacle.h"

namespace {

constexpr int kLayers = 3;
constexpr int kBlocks = 64;
// An area is two 64-unit blocks wide, so its borders fall on block borders.
constexpr int kArea = 128;  // side of a motion area in map units
constexpr int kQueries = 100000;

// A repeatable generator: a fresh object starts from the same seed, so the level and the town each
// get the same queries in every run of one build.
class Random {
public:
    float Next(float range) {
        mulSeed = mulSeed * 1103515245u + 12345u;
        // Takes 24 bits, which a float holds exactly, and scales them to a fraction from 0 to just
        // under 1. The first draw gives 13884438 / 16777216, about 0.828, so a range of 4096
        // yields about 3389.8.
        return static_cast<float>((mulSeed >> 8) & 0xFFFFFF) / 16777216.0f * range;
    }

private:
    uint32_t mulSeed = 12345;
};

// Builds a rectangular sector on the heap and returns the raw pointer; the callers pass it on to
// the grid. It expects x1 < x2 and y1 < y2 for the corner order to stay the same.
KRSector* Rect(uint32_t type, float x1, float y1, float x2, float y2) {
    auto* sector = new KRSector(type);
    for (const QLGeoPoint2D& p : {QLGeoPoint2D(x1, y1), QLGeoPoint2D(x1, y2), QLGeoPoint2D(x2, y2),
                                  QLGeoPoint2D(x2, y1)}) {
        sector->AddLast(p);
        // The bounding box is grown with the same corners as the outline, so the two agree before
        // the sector reaches the grid.
        sector->mBoundingBox.Expand(p);
    }
    return sector;
}

// The level, built once for every benchmark.
struct Level {
    // The order matters: the grid gets its dimensions first, then its contents, and Finalize comes
    // after the last addition and before any query.
    Level() {
        grid.SizeMap(kBlocks, kBlocks);
        grid.SizeLayers(kLayers);
        // 64 blocks of 64 units divided by 128 give 32 areas per side, hence 1,024 per layer and
        // 3,072 in all.
        const int areas = kBlocks * 64 / kArea;
        for (uint16_t layer = 0; layer < kLayers; ++layer)
            for (int y = 0; y < areas; ++y)
                for (int x = 0; x < areas; ++x) {
                    const float x1 = static_cast<float>(x * kArea), y1 = static_cast<float>(y * kArea);
                    KRSector* area = Rect(0x43, x1, y1, x1 + kArea, y1 + kArea);
                    grid.AddSector(area, layer, true);
                    grid.AddSectorPoints(area, layer, false);
                    grid.AddSectorLines(area, layer, true);
                    // For x = 1, y = 0 the area spans 128 to 256 by 0 to 128, and this obstacle
                    // 168 to 208 by 40 to 70. The sight obstacle below spans 158 to 218 by 30 to
                    // 90, enclosing it.
                    KRSector* obstacle = Rect(0x42, x1 + 40, y1 + 40, x1 + 80, y1 + 70);
                    grid.AddSector(obstacle, layer, true);
                    grid.AddSectorPoints(obstacle, layer, false);
                    grid.AddSectorLines(obstacle, layer, true);
                    // Skips only the sight obstacle, so anything meant for all layers must be
                    // added above this line.
                    if (layer != 0) continue;
                    // Sight obstacles all lie on layer 0.
                    auto* sight = new KRSightObstacle;
                    for (const QLGeoPoint2D& p : {QLGeoPoint2D(x1 + 30, y1 + 30), QLGeoPoint2D(x1 + 30, y1 + 90),
                                                  QLGeoPoint2D(x1 + 90, y1 + 90), QLGeoPoint2D(x1 + 90, y1 + 30)}) {
                        sight->mPolygon.AddLast(p);
                        sight->mBoundingBox.Expand(p);
                    }
                    grid.AddObstacle(sight, 0, true);
                }
        grid.Finalize();
        // Queries are drawn in advance, so the timed loops pay for look-ups and not for random
        // numbers. Entry i of points, boxes and layers belongs to one query.
        Random random;
        for (int i = 0; i < kQueries; ++i) {
            const QLGeoPoint2D p(random.Next(4096.0f), random.Next(4096.0f));
            points.push_back(p);
            // The box starts at the point and extends 24 by 40 units, so one near the far edge
            // reaches past the 4096-unit map.
            boxes.emplace_back(p.x, p.y, p.x + 24.0f, p.y + 40.0f);
            // The cast cuts off the fraction, so a draw below 3 becomes layer 0, 1 or 2.
            layers.push_back(static_cast<uint16_t>(random.Next(kLayers)));
        }
    }

    // Members are constructed in the order of declaration, so the engine exists before the grid
    // and before the constructor body fills it.
    KREngine engine{nullptr, nullptr, KREngine::Made::kWithoutLevel};
    KRFastFindGrid grid;
    std::vector<QLGeoPoint2D> points;
    std::vector<QLGeoBoundingBox2D> boxes;
    std::vector<uint16_t> layers;
};

// Built at the first call, which the benchmarks make ahead of their timed loop. It is never
// deleted, so no teardown runs at exit.
Level& TheLevel() {
    static Level* level = new Level;
    return *level;
}

void BM_GetLines(benchmark::State& state) {
    Level& level = TheLevel();
    for (auto _ : state) {
        size_t found = 0;
        for (int i = 0; i < kQueries; ++i) {
            // A new list for each query keeps results from piling up across queries; creating and
            // destroying it is part of the measured time.
            QLListUnique<KRLine*> lines;
            level.grid.GetLines(lines, level.layers[i], level.boxes[i], kLineMotion);
            found += lines.Count();
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_GetLines)->Unit(benchmark::kMillisecond);

void BM_GetSector(benchmark::State& state) {
    Level& level = TheLevel();
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < kQueries; ++i) {
            // Reset for each query, so no sector carries over from the one before. Only the
            // returned values are summed, as a sink for the result.
            KRSector* sector = nullptr;
            sum += level.grid.GetSector(level.points[i], level.layers[i], sector);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_GetSector)->Unit(benchmark::kMillisecond);

void BM_GetObstacles(benchmark::State& state) {
    Level& level = TheLevel();
    for (auto _ : state) {
        size_t found = 0;
        for (int i = 0; i < kQueries; ++i) {
            QLListUnique<KRSightObstacle*> obstacles;
            // Asks layer 0 instead of the query's own layer, since the level puts its sight
            // obstacles only there.
            level.grid.GetObstacles(obstacles, 0, level.boxes[i], KRsightObstacleSight);
            found += obstacles.Count();
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_GetObstacles)->Unit(benchmark::kMillisecond);

// The town: 25 x 20 houses of 40 x 40 units, 80 units apart.
struct Town {
    Town() {
        grid.SizeMap(32, 32);
        grid.SizeLayers(1);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 25; ++x) {
                // The last house, x = 24 and y = 19, spans 1940 to 1980 by 1540 to 1580, leaving a
                // strip free of houses along the far edges of the map.
                const float x1 = static_cast<float>(x * 80 + 20), y1 = static_cast<float>(y * 80 + 20);
                // Heights run from 10 to 59: x = 3, y = 2 gives 10 + 47 = 57. Neighbours differ,
                // so a line may clear one house and hit the next.
                const float top = static_cast<float>(10 + (x * 7 + y * 13) % 50);
                KRSector* walls = Rect(0x42, x1, y1, x1 + 40, y1 + 40);
                grid.AddSector(walls, 0, true);
                grid.AddSectorLines(walls, 0, true);
                // The house carries both flags because the shots below ask for
                // KRsightObstacleProjectiles.
                auto* house = new KRSightObstacle(KRsightObstacleProjectiles | KRsightObstacleSight);
                for (const QLGeoPoint2D& p : {QLGeoPoint2D(x1, y1), QLGeoPoint2D(x1 + 40, y1), QLGeoPoint2D(x1 + 40, y1 + 40),
                                              QLGeoPoint2D(x1, y1 + 40)}) {
                    house->mPolygon.AddLast(p);
                    house->mBoundingBox.Expand(p);
                }
                // Three corners at one height define a level roof; the bottom plane uses the same
                // corners at height 0. InitializeAll follows SetPoints for each plane.
                house->mTopPlane.SetPoints(QLGeoPoint3D(x1, y1, top), QLGeoPoint3D(x1 + 40, y1, top),
                                           QLGeoPoint3D(x1, y1 + 40, top));
                house->mTopPlane.InitializeAll();
                house->mBottomPlane.SetPoints(QLGeoPoint3D(x1, y1, 0), QLGeoPoint3D(x1 + 40, y1, 0),
                                              QLGeoPoint3D(x1, y1 + 40, 0));
                house->mBottomPlane.InitializeAll();
                grid.AddObstacle(house, 0, true);
            }
        grid.Finalize();
        Random random;
        for (int i = 0; i < kQueries; ++i) {
            const QLGeoPoint3D from(random.Next(2048.0f), random.Next(2048.0f), random.Next(40.0f));
            // The end lies up to 300 units away on each axis and at a height from -5 to just under
            // 55, so some lines end off the map or below the ground.
            const QLGeoPoint3D to(from.x + random.Next(600.0f) - 300.0f, from.y + random.Next(600.0f) - 300.0f,
                                  random.Next(60.0f) - 5.0f);
            segments.emplace_back(from, to);
        }
    }

    KRFastFindGrid grid;
    std::vector<std::pair<QLGeoPoint3D, QLGeoPoint3D>> segments;
};

Town& TheTown() {
    static Town* town = new Town;
    return *town;
}

void BM_IsReachableSight(benchmark::State& state) {
    Town& town = TheTown();
    for (auto _ : state) {
        int free = 0;
        for (const auto& [from, to] : town.segments) free += town.grid.IsReachable(from, to, true);
        benchmark::DoNotOptimize(free);
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_IsReachableSight)->Unit(benchmark::kMillisecond);

void BM_IsReachableImpact(benchmark::State& state) {
    Town& town = TheTown();
    for (auto _ : state) {
        float sum = 0;
        // Uses the first tenth of the segments, matching the division by 10 in SetItemsProcessed.
        for (int i = 0; i < kQueries / 10; ++i) {
            QLGeoPoint3D impact;
            KRSightObstacle* hit = nullptr;
            // The impact height is added only when the call returns false; the obstacle reported
            // in hit is not used.
            if (!town.grid.IsReachableImpact(town.segments[i].first, town.segments[i].second, impact, hit,
                                             KRsightObstacleProjectiles))
                sum += impact.z;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kQueries / 10);
}
BENCHMARK(BM_IsReachableImpact)->Unit(benchmark::kMillisecond);

void BM_IsReachableThick(benchmark::State& state) {
    Town& town = TheTown();
    // The same extent goes with every query. The segments' heights are dropped, so this test works
    // on flat points on layer 0.
    const QLGeoVector2D half(12, 8);
    for (auto _ : state) {
        int free = 0;
        for (const auto& [from, to] : town.segments)
            free += town.grid.IsReachableThick(QLGeoPoint2D(from.x, from.y), QLGeoPoint2D(to.x, to.y), 0, half);
        benchmark::DoNotOptimize(free);
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_IsReachableThick)->Unit(benchmark::kMillisecond);

}  // namespace

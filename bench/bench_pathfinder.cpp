// The path finder on a large level (ObstacleFieldLevel: 3 layers of 4096 x
// 4096 map units, a 16 x 16 field of rectangular obstacles a layer, a path
// graph of their 1,024 corners an area). FindPath is timed over its 200
// random requests (median and 95th percentile of each request's best time
// in the counters, for all requests and for the found routes apart);
// ProcessPathRequests is timed re-rating, sorting and posting a queue of 50. IsReachableGrid, the swept
// box along a segment, is timed beside the block scan it replaced.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "ObstacleFieldLevel.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRLine.h"
#include "game/spatial/KRPathFinder.h"

namespace {

using Random = ObstacleFieldLevel::Random;

// The engine first: it sets the path finder's statics, which the field
// then fills.
struct Level {
    KREngine engine{nullptr, nullptr, KREngine::Made::kWithoutLevel};
    ObstacleFieldLevel field;
};

Level& TheLevel() {
    static Level* level = new Level;
    return *level;
}

void BM_FindPath(benchmark::State& state) {
    Level& level = TheLevel();
    const size_t n = level.field.requests.size();
    // Each request's best time over the passes: a pass the machine's other
    // work interrupts does not move the percentiles.
    std::vector<double> best(n, 1e30);
    std::vector<int> routes(n, 0);
    int found = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i) {
            const ObstacleFieldLevel::Request& r = level.field.requests[i];
            const auto begin = std::chrono::steady_clock::now();
            const int route = KRPathFinder::FindPath(r.layer, 0, 0, r.start, r.goal);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
            found += route;
            routes[i] = route;
            best[i] = std::min(best[i], ms);
        }
    }
    std::vector<double> times = best, foundTimes;
    for (size_t i = 0; i < n; ++i)
        if (routes[i] != 0) foundTimes.push_back(best[i]);
    std::sort(times.begin(), times.end());
    std::sort(foundTimes.begin(), foundTimes.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p95_ms"] = times[times.size() * 95 / 100];
    if (!foundTimes.empty()) {
        state.counters["found_median_ms"] = foundTimes[foundTimes.size() / 2];
        state.counters["found_p95_ms"] = foundTimes[foundTimes.size() * 95 / 100];
    }
    state.counters["routes"] = static_cast<double>(found) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * ObstacleFieldLevel::kRequests);
}
BENCHMARK(BM_FindPath)->Unit(benchmark::kMillisecond);

// The swept-box test as it was before it walked the corridor's blocks: every
// block of the region's bounds whose square touches a side, all their
// lines gathered (each once) before any is tested. The reference of
// BM_IsReachableGrid; both answer alike.
float Det(const QLGeoVector2D& a, const QLGeoVector2D& b) { return a.x * b.y - a.y * b.x; }

bool ReachableByBounds(QLGeoPoint2D a, QLGeoPoint2D b) {
    QLGeoVector2D v = b - a;
    if (v.x < 0) {
        std::swap(a, b);
        v = -v;
    }
    if (v.x == 0 && v.y == 0) return true;
    const KRFastFindGrid* grid = KRPathFinder::mlpFastFindGrid;
    const auto [F, L] = KRPathFinder::CorridorSidesOf(a, b);
    float minX = F.p1.x, minY = F.p1.y, maxX = F.p1.x, maxY = F.p1.y;
    for (const QLGeoPoint2D& p : {F.p2, L.p1, L.p2}) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    const int x1 = std::max(0, static_cast<int>(std::max(minX, 0.0f) / 64.0f));
    const int y1 = std::max(0, static_cast<int>(std::max(minY, 0.0f) / 64.0f));
    const int x2 = std::min(grid->muwWidthInBlocks - 1, static_cast<int>(maxX / 64.0f));
    const int y2 = std::min(grid->muwHeightInBlocks - 1, static_cast<int>(maxY / 64.0f));
    std::vector<const KRLine*> lines;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            const QLGeoBoundingBox2D square(64.0f * x, 64.0f * y, 64.0f * x + 64.0f, 64.0f * y + 64.0f);
            if (!square.IsIntersecting(F) && !square.IsIntersecting(L)) continue;
            const KRgridBlock* block = grid->GetBlock(grid->BlockNumber(KRPathFinder::muwCurrentLayer, x, y));
            if (block == nullptr) continue;
            for (uint16_t i = 0; i < block->mLines.muwCount; ++i) {
                const KRLine* line = block->mLines.mpItems[i];
                if ((line->mulType & kLineMotion) == 0 || !line->mbActive) continue;
                if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
            }
        }
    for (const KRLine* line : lines)
        if (static_cast<const QLGeoSegment2D&>(*line).IsIntersecting(F) ||
            static_cast<const QLGeoSegment2D&>(*line).IsIntersecting(L))
            return false;
    for (const KRLine* line : lines) {
        const QLGeoPoint2D& p = line->p1;
        if (Det(F.p2 - F.p1, p - F.p1) > 0 && Det(L.p2 - L.p1, p - L.p1) > 0 && Det(L.p1 - F.p2, p - F.p2) > 0 &&
            Det(F.p1 - L.p2, p - L.p2) > 0)
            return false;
    }
    return true;
}

// The swept-box test on the segments of the requests (start to goal) and
// on short legs from each goal, against the reference in the same run.
void BM_IsReachableGrid(benchmark::State& state) {
    Level& level = TheLevel();
    std::vector<std::pair<QLGeoPoint2D, QLGeoPoint2D>> segments;
    std::vector<uint16_t> layers;
    for (const ObstacleFieldLevel::Request& r : level.field.requests)
        for (const QLGeoPoint2D& to : {r.start, r.goal + QLGeoVector2D(150, 90), r.goal + QLGeoVector2D(-60, 200)}) {
            segments.emplace_back(r.goal, to);
            layers.push_back(r.layer);
        }
    KRPathFinder::mCurrentHalfDiagonal = QLGeoVector2D(ObstacleFieldLevel::kHalf, ObstacleFieldLevel::kHalf);
    double walk = 0, bounds = 0;
    int same = 0;
    for (auto _ : state) {
        int answers[2] = {0, 0};
        for (int pass = 0; pass < 2; ++pass) {
            const auto begin = std::chrono::steady_clock::now();
            for (size_t i = 0; i < segments.size(); ++i) {
                KRPathFinder::muwCurrentLayer = layers[i];
                answers[pass] += pass == 0 ? KRPathFinder::IsReachableGrid(segments[i].first, segments[i].second)
                                           : ReachableByBounds(segments[i].first, segments[i].second);
            }
            (pass == 0 ? walk : bounds) += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        }
        same += answers[0] == answers[1];
    }
    const double n = static_cast<double>(state.iterations() * segments.size());
    state.counters["walk_us"] = 1e6 * walk / n;
    state.counters["ref_us"] = 1e6 * bounds / n;
    state.counters["ratio"] = walk > 0 ? bounds / walk : 0;
    state.counters["same_answers"] = static_cast<double>(same) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IsReachableGrid)->Unit(benchmark::kMillisecond);

// The main thread's frame cost with 50 requests queued: re-rate, sort and
// post (no worker runs; the status is put back to idle each time).
void BM_ProcessPathRequests(benchmark::State& state) {
    Level& level = TheLevel();
    KRPathFinder& finder = *level.field.finder;
    Random random;
    while (finder.GetRequests().Count() < 50) {
        auto* request = new KRpathRequest;
        request->mubPriority = static_cast<uint8_t>(2 + random.Next(3));
        request->mStart = random.Point(4096);
        request->mGoal = random.Point(4096);
        if (!finder.AddPathRequest(request)) delete request;
    }
    QLGeoBoundingBox2D view(0, 0, 640, 480);
    float shift = 0;
    for (auto _ : state) {
        KRPathFinder::mubStatus = KRPathFinder::kIdle;
        // The view moves, so priorities change and the queue is sorted.
        shift = shift > 3000 ? 0 : shift + 97;
        QLGeoBoundingBox2D moved = view + QLGeoVector2D(shift, shift);
        KRpathRequest* out = nullptr;
        QLGeoPolyLine2DList path;
        benchmark::DoNotOptimize(finder.ProcessPathRequests(&out, path, moved));
    }
    KRPathFinder::mubStatus = KRPathFinder::kOff;
}
BENCHMARK(BM_ProcessPathRequests)->Unit(benchmark::kMicrosecond);

}  // namespace

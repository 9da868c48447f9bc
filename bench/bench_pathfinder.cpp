// The path finder on a large level (ObstacleFieldLevel: 3 layers of 4096 x
// 4096 map units, a 16 x 16 field of rectangular obstacles a layer, a path
// graph of their 1,024 corners an area). FindPath is timed over its 200
// random requests (median and 95th percentile in the counters, for all
// requests and for the found routes apart); ProcessPathRequests is timed
// re-rating, sorting and posting a queue of 50.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "ObstacleFieldLevel.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRPathFinder.h"

namespace {

using Random = ObstacleFieldLevel::Random;

// The engine first: it sets the path finder's statics, which the field
// then fills.
struct Level {
    KREngine engine;
    ObstacleFieldLevel field;
};

Level& TheLevel() {
    static Level* level = new Level;
    return *level;
}

void BM_FindPath(benchmark::State& state) {
    Level& level = TheLevel();
    std::vector<double> times, foundTimes;
    int found = 0;
    for (auto _ : state) {
        times.clear();
        foundTimes.clear();
        for (const ObstacleFieldLevel::Request& r : level.field.requests) {
            const auto begin = std::chrono::steady_clock::now();
            const int route = KRPathFinder::FindPath(r.layer, 0, 0, r.start, r.goal);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
            found += route;
            times.push_back(ms);
            if (route != 0) foundTimes.push_back(ms);
        }
    }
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

// The main thread's frame cost with 50 requests queued: re-rate, sort and
// post (no worker runs; the status is put back to idle each time).
void BM_ProcessPathRequests(benchmark::State& state) {
    Level& level = TheLevel();
    KRPathFinder& finder = *level.field.finder;
    Random random;
    while (finder.GetRequests().Count() < 50) {
        auto* request = new KRpathRequest;
        request->mubPriority = static_cast<uint8_t>(2 + random.Next(3));
        request->mStart = QLGeoPoint2D(random.Next(4096), random.Next(4096));
        request->mGoal = QLGeoPoint2D(random.Next(4096), random.Next(4096));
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

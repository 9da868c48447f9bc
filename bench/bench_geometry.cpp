// Throughput of the geometry kernels that run over every edge of every
// outline: segment meeting and intersection, and the box's quick tests.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoIntersection2D.h"
#include "geometry/QLGeoPolyLine2DList.h"
#include "geometry/QLGeoPolygon2DArray.h"
#include "geometry/QLGeoPolygon2DList.h"
#include "geometry/QLGeoSegment2D.h"

namespace {

// A fixed spread of segments, some crossing, some apart, some touching.
std::vector<QLGeoSegment2D> MakeSegments(int count) {
    // The generator starts from a constant inside the function, so each call with the same count
    // builds the same list and runs can be compared. A count of zero gives an empty list.
    std::vector<QLGeoSegment2D> segments;
    unsigned seed = 12345;
    auto next = [&seed]() {
        // The multiplication wraps modulo 2^32, which is well defined only because seed is
        // unsigned. The top 16 bits then become a coordinate from 0.0 to 99.9 in steps of 0.1: the
        // first step turns 12345 into 3554416254, shifted to 54236, whose remainder 236 gives
        // 23.6.
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 16) % 1000) / 10.0f;
    };
    for (int i = 0; i < count; ++i) {
        const QLGeoPoint2D a(next(), next());
        // The end lies -50.0 to 49.9 from the start on each axis, so segments start inside the 0
        // to 99.9 square but may end outside it.
        segments.emplace_back(a, a + QLGeoVector2D(next() - 50.0f, next() - 50.0f));
    }
    return segments;
}

// Tests each segment against its successor only. 256 segments make 255 neighbouring pairs, which
// is the factor given to SetItemsProcessed; change both numbers together.
void BM_SegmentIsIntersecting(benchmark::State& state) {
    const std::vector<QLGeoSegment2D> segments = MakeSegments(256);
    for (auto _ : state) {
        int hits = 0;
        for (size_t i = 0; i + 1 < segments.size(); ++i)
            hits += segments[i].IsIntersecting(segments[i + 1]) ? 1 : 0;
        // Hands the total to the benchmark library as used; otherwise the compiler could drop the
        // loop that computes it.
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * 255);
}
BENCHMARK(BM_SegmentIsIntersecting);

void BM_SegmentIntersection(benchmark::State& state) {
    const std::vector<QLGeoSegment2D> segments = MakeSegments(256);
    for (auto _ : state) {
        // Sums the GetType() values of the results. The total serves only to keep the work alive,
        // so its value is not reported.
        int points = 0;
        for (size_t i = 0; i + 1 < segments.size(); ++i)
            points += (segments[i] ^ segments[i + 1]).GetType();
        benchmark::DoNotOptimize(points);
    }
    state.SetItemsProcessed(state.iterations() * 255);
}
BENCHMARK(BM_SegmentIntersection);

void BM_BoxPointTest(benchmark::State& state) {
    const std::vector<QLGeoSegment2D> segments = MakeSegments(256);
    // The box covers half of the coordinate range on each axis, so about a quarter of the start
    // points can be expected inside and both outcomes are timed.
    const QLGeoBoundingBox2D box(25, 25, 75, 75);
    for (auto _ : state) {
        int inside = 0;
        for (const QLGeoSegment2D& s : segments)
            inside += box.IsInside_p(s.p1) ? 1 : 0;
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_BoxPointTest);

// Unlike the point test, both ends matter here: a segment can start and end outside the box and
// still cross it.
void BM_BoxSegmentTest(benchmark::State& state) {
    const std::vector<QLGeoSegment2D> segments = MakeSegments(256);
    const QLGeoBoundingBox2D box(25, 25, 75, 75);
    for (auto _ : state) {
        int hits = 0;
        for (const QLGeoSegment2D& s : segments)
            hits += box.IsIntersecting(s) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_BoxSegmentTest);

void BM_BoxBoxTest(benchmark::State& state) {
    const std::vector<QLGeoSegment2D> segments = MakeSegments(256);
    // The boxes are made from the segments before the timed loop, so their construction does not
    // count towards the result.
    std::vector<QLGeoBoundingBox2D> boxes;
    for (const QLGeoSegment2D& s : segments)
        boxes.emplace_back(s);
    const QLGeoBoundingBox2D box(25, 25, 75, 75);
    for (auto _ : state) {
        int hits = 0;
        for (const QLGeoBoundingBox2D& other : boxes)
            hits += box.IsIntersecting(other) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_BoxBoxTest);

// A ring of n vertices around (50, 50); with a ragged radius it is
// concave, as level outlines usually are.
template <class Polygon>
Polygon MakeRing(int n, bool ragged) {
    QLGeoPolyLine2DList points;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * 3.14159265358979323846 * i / n;
        // Odd vertices move in to radius 25. With n = 8 the line between two tips at radius 40
        // passes 28.3 from the centre, so the vertex between them is a dent. Keep n even for
        // ragged rings, or the last vertex and the first are both tips.
        const double r = ragged && (i % 2) ? 25.0 : 40.0;
        points.AddLast(QLGeoPoint2D(static_cast<float>(50.0 + r * std::cos(a)), static_cast<float>(50.0 + r * std::sin(a))));
    }
    Polygon polygon(points);
    // Runs after the last vertex has been handed over, so it judges the complete ring, and before
    // any timing starts.
    polygon.UpdateSpeciesOfPolygon();
    return polygon;
}

// Probes are the segments' start points, spread over the 0 to 99.9 square. A round ring of radius
// 40 covers about half of that square and a ragged one about 30 percent, so hits and misses both
// occur.
std::vector<QLGeoPoint2D> MakeProbes(int count) {
    std::vector<QLGeoPoint2D> probes;
    for (const QLGeoSegment2D& s : MakeSegments(count))
        probes.push_back(s.p1);
    return probes;
}

// The level's point-in-sector question, on the array form.
void BM_PolygonContainsPoint(benchmark::State& state) {
    // The first argument is the vertex count, the second selects the ragged ring. The registration
    // below combines three counts with two shapes into six runs.
    const QLGeoPolygon2DArray polygon = MakeRing<QLGeoPolygon2DArray>(static_cast<int>(state.range(0)), state.range(1) != 0);
    const std::vector<QLGeoPoint2D> probes = MakeProbes(256);
    for (auto _ : state) {
        int inside = 0;
        for (const QLGeoPoint2D& p : probes)
            inside += polygon.IsInside_p(p) ? 1 : 0;
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(state.iterations() * 256);
    state.SetLabel(state.range(1) ? "concave" : "convex");
}
BENCHMARK(BM_PolygonContainsPoint)->ArgsProduct({{8, 64, 512}, {0, 1}});

// The same on the list form, whose indexed walk is the cost to watch.
void BM_PolygonListContainsPoint(benchmark::State& state) {
    // The ring is ragged in each run here, so compare these figures with the concave runs of the
    // array form, not the convex ones.
    const QLGeoPolygon2DList polygon = MakeRing<QLGeoPolygon2DList>(static_cast<int>(state.range(0)), true);
    const std::vector<QLGeoPoint2D> probes = MakeProbes(256);
    for (auto _ : state) {
        int inside = 0;
        for (const QLGeoPoint2D& p : probes)
            inside += polygon.IsInside_p(p) ? 1 : 0;
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_PolygonListContainsPoint)->Arg(8)->Arg(64)->Arg(512);

// Every translucent polygon drawn and every view cone goes through this.
void BM_BoxClipsPolygon(benchmark::State& state) {
    const QLGeoPolygon2DList polygon = MakeRing<QLGeoPolygon2DList>(static_cast<int>(state.range(0)), true);
    // The ring spans 10 to 90 on both axes, so this box cuts through its left and lower-coordinate
    // parts while still holding its centre. The clip therefore has vertices to keep and vertices
    // to drop.
    const QLGeoBoundingBox2D box(30, 30, 90, 90);
    // One output polygon serves all iterations, so a call receives whatever the previous one left
    // in it.
    QLGeoPolygon2DList out;
    for (auto _ : state) {
        box.ClipAttached(polygon, out);
        benchmark::DoNotOptimize(out.Size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BoxClipsPolygon)->Arg(8)->Arg(64)->Arg(512);

void BM_ConvexPolygonClipsPolygon(benchmark::State& state) {
    QLGeoPolygon2DList clip = MakeRing<QLGeoPolygon2DList>(static_cast<int>(state.range(0)), false);
    // Without the shift both rings would share a centre and the even vertices would coincide.
    // Moving the clip ring's centre to (70, 60) makes the outlines cross. A shift keeps the ring
    // convex.
    clip += QLGeoVector2D(20, 10);
    // Clip and subject grow together: comparing each edge with each edge would mean 64 pairs at 8
    // vertices, but 262,144 at 512.
    const QLGeoPolygon2DList subject = MakeRing<QLGeoPolygon2DList>(static_cast<int>(state.range(0)), true);
    QLGeoPolygon2DList out;
    for (auto _ : state) {
        clip.ClipAttached(subject, out);
        benchmark::DoNotOptimize(out.Size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConvexPolygonClipsPolygon)->Arg(8)->Arg(64)->Arg(512);

void BM_PolygonClipsSegment(benchmark::State& state) {
    const QLGeoPolygon2DArray polygon = MakeRing<QLGeoPolygon2DArray>(static_cast<int>(state.range(0)), true);
    const std::vector<QLGeoSegment2D> segments = MakeSegments(64);
    for (auto _ : state) {
        int parts = 0;
        for (const QLGeoSegment2D& s : segments)
            parts += polygon.Clip(s).Count();
        benchmark::DoNotOptimize(parts);
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_PolygonClipsSegment)->Arg(8)->Arg(64)->Arg(512);

// The reference of a clipping figure is the same clip on an eighth of the
// vertices, timed in the same run: linear work grows 8 times. Batches of
// the two alternate, so a busy machine weighs on both alike, and each is
// timed by the thread's own processor clock.
double ThreadSeconds() {
    // Only the difference between two readings is of use. Time in which the thread sleeps or is
    // preempted is not included.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <class Small, class Large>
void MeasureGrowth(benchmark::State& state, int batch, Small&& small, Large&& large) {
    double smallSeconds = 0.0;
    double largeSeconds = 0.0;
    int64_t calls = 0;
    for (auto _ : state) {
        // Three readings bound the two batches, the middle one closing the first and opening the
        // second. A larger batch spreads the cost of reading the clock over more calls.
        const double t0 = ThreadSeconds();
        for (int k = 0; k < batch; ++k)
            small();
        const double t1 = ThreadSeconds();
        for (int k = 0; k < batch; ++k)
            large();
        const double t2 = ThreadSeconds();
        smallSeconds += t1 - t0;
        largeSeconds += t2 - t1;
        // Both sides make the same number of calls, so one count serves as divisor for both.
        calls += batch;
    }
    state.counters["ns_64"] = smallSeconds * 1e9 / static_cast<double>(calls);
    state.counters["ns_512"] = largeSeconds * 1e9 / static_cast<double>(calls);
    // A ratio of totals: 2 microseconds against 16 gives 8, whereas work growing with the square
    // of the vertices would give 64. The benchmark's own time covers both batches together, so
    // read these counters instead.
    state.counters["growth"] = largeSeconds / smallSeconds;
    state.SetLabel("64 -> 512 vertices; linear is 8");
}

void BM_BoxClipsPolygonGrowth(benchmark::State& state) {
    const QLGeoPolygon2DList polygon64 = MakeRing<QLGeoPolygon2DList>(64, true);
    const QLGeoPolygon2DList polygon512 = MakeRing<QLGeoPolygon2DList>(512, true);
    const QLGeoBoundingBox2D box(30, 30, 90, 90);
    QLGeoPolygon2DList out;
    MeasureGrowth(
        state, 8,
        [&] {
            box.ClipAttached(polygon64, out);
            benchmark::DoNotOptimize(out.Size());
        },
        [&] {
            box.ClipAttached(polygon512, out);
            benchmark::DoNotOptimize(out.Size());
        });
}
BENCHMARK(BM_BoxClipsPolygonGrowth);

void BM_PolygonClipsSegmentGrowth(benchmark::State& state) {
    const QLGeoPolygon2DArray polygon64 = MakeRing<QLGeoPolygon2DArray>(64, true);
    const QLGeoPolygon2DArray polygon512 = MakeRing<QLGeoPolygon2DArray>(512, true);
    const std::vector<QLGeoSegment2D> segments = MakeSegments(64);
    // One call clips all 64 segments, so the nanosecond counters of this benchmark are per set of
    // 64, not per segment. That also makes a batch of 1 long enough to hold 64 clips.
    auto clipAll = [&segments](const QLGeoPolygon2DArray& polygon) {
        int parts = 0;
        for (const QLGeoSegment2D& s : segments)
            parts += polygon.Clip(s).Count();
        benchmark::DoNotOptimize(parts);
    };
    MeasureGrowth(
        state, 1, [&] { clipAll(polygon64); }, [&] { clipAll(polygon512); });
}
BENCHMARK(BM_PolygonClipsSegmentGrowth);

}  // namespace

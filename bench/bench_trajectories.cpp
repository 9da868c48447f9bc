// The throw preview's costs on a yard like the demo level "Level_01"
// (1200 x 1200 units of ground on a 2560 x 1600 map, the lean-to roof, the
// barn, the shed past the lane and the pond): a bouncing stone's flight
// path and a flask's, computed as a throw computes them, and the dots of a
// 50-point path drawn on a surface. Each prints, beside its time, the time
// of one IsReachableImpact measured in the same run ("impact_ns") and its
// own time as a multiple of it ("x_impact"). A whole preview (compute and
// draw) should stay within 3 % of a 16.7 ms frame, 500 us. The drawing
// and the preview test in the demo level "Level_01" itself (Pellam's flask
// from his hand point, as the pointer step asks it) start the shell: run
// under xvfb-run -a -s "-screen 0 1280x1024x24".
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "BenchDemoLevel.h"
#include "LevelWriter.h"
#include "ShellStart.h"
#include "engine/QLRecordReader.h"
#include "engine/QLDrawManager.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KRaction.h"
#include "game/level/KREngine.h"
#include "game/objects/KRElementProjectile.h"
#include "game/sprite/KRSprite.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorMaterial.h"
#include "game/spatial/KRSightObstacle.h"

namespace {

KRSector* Rect(KRSector* sector, uint32_t type, float x1, float y1, float x2, float y2) {
    sector->mulType = type;
    for (const QLGeoPoint2D& p : {QLGeoPoint2D(x1, y1), QLGeoPoint2D(x1, y2), QLGeoPoint2D(x2, y2),
                                  QLGeoPoint2D(x2, y1)}) {
        sector->AddLast(p);
        sector->mBoundingBox.Expand(p);
    }
    return sector;
}

// A prism that stops projectiles, from the ground to `top`.
KRSightObstacle* Prism(float x1, float y1, float x2, float y2, float top) {
    LevelWriter::SightObstacle o;
    o.vertices = {{x1, y1, 0, top}, {x2, y1, 0, top}, {x2, y2, 0, top}, {x1, y2, 0, top}};
    o.minX = x1, o.minY = y1, o.minZ = 0, o.maxX = x2, o.maxY = y2, o.maxZ = top;
    o.stopsSight = 1;
    o.stopsProjectiles = 1;
    o.bounce1 = 0.8f;
    o.bounce2 = 0.3f;
    const Bytes bytes = LevelWriter::Obstacle(o);
    QLRecordReader reader(bytes.data(), bytes.size(), "bench", "SGHT");
    auto* obstacle = new KRSightObstacle;
    obstacle->LoadFromFile(reader);
    return obstacle;
}

// The projectiles are built while the yard's engine lives, so they take its
// managers as a level's elements do; it has no level.
struct Yard {
    Yard() {
        engine.mpFastFindGrid = &grid;
        grid.SizeMap(40, 25);
        grid.SizeLayers(1);
        grid.AddSector(Rect(new KRSector, 0x43, 0, 0, 1200, 1200), 0, true);
        grid.AddSector(Rect(new KRSector, 0x43, 1200, 0, 1800, 1200), 0, true);
        auto* pond = new KRSectorMaterial;
        pond->mulMaterial = 5;
        grid.AddSector(Rect(pond, KRsectorTypeMaterialBits, 120, 500, 270, 620), 0, true);
        grid.AddObstacle(Prism(40, 40, 260, 260, 110), 0, true);
        grid.AddObstacle(Prism(800, 800, 1040, 1040, 120), 0, true);
        grid.AddObstacle(Prism(1830, 300, 1960, 480, 70), 0, true);
        grid.Finalize();
    }
    KREngine engine{nullptr, nullptr, KREngine::Made::kWithoutLevel};
    KRFastFindGrid grid;
};

Yard& TheYard() {
    static Yard* yard = new Yard;
    return *yard;
}

// One IsReachableImpact across the yard, timed over many calls.
double ImpactNanoseconds() {
    static const double ns = [] {
        const KRFastFindGrid& grid = TheYard().grid;
        constexpr int kCalls = 20000;
        QLGeoPoint3D impact;
        KRSightObstacle* obstacle = nullptr;
        int hits = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i) {
            const float t = static_cast<float>(i % 100);
            hits += grid.IsReachableImpact(QLGeoPoint3D(330 + t, 330, 40), QLGeoPoint3D(900 + t, 900, 0), impact,
                                           obstacle, KRsightObstacleProjectiles)
                        ? 0
                        : 1;
        }
        benchmark::DoNotOptimize(hits);
        const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        return elapsed.count() / kCalls;
    }();
    return ns;
}

void Report(benchmark::State& state) {
    const double impact = ImpactNanoseconds();
    state.counters["impact_ns"] = impact;
    // Iterations times one impact's seconds, as a rate and inverted: this
    // benchmark's time per iteration over one impact's.
    state.counters["x_impact"] = benchmark::Counter(static_cast<double>(state.iterations()) * impact * 1e-9,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

KRElementProjectile* Projectile(uint16_t type) {
    Yard& yard = TheYard();
    auto* projectile = new KRElementProjectile;
    projectile->mpFastFindGrid = &yard.grid;
    projectile->SetObjectType(type);
    return projectile;
}

// A throw from Pellam's place over the barn toward the lane, as the
// thrower computes it.
void Throw(benchmark::State& state, uint16_t type, float arc, float gravity) {
    std::unique_ptr<KRElementProjectile> projectile(Projectile(type));
    const QLGeoPoint3D from(330, 330, 40);
    const QLGeoVector3D displacement(1100 - from.x, 900 - from.y, -from.z);
    for (auto _ : state) {
        projectile->DeleteTrajectory();
        projectile->ComputeTrajectory(from,
                                      projectile->ComputeInitialThrowVelocity(displacement, arc, gravity, nullptr));
        benchmark::DoNotOptimize(projectile->mlistTrajectory.Count());
    }
    state.counters["points"] = projectile->mlistTrajectory.Count();
    Report(state);
}

void BM_ComputeTrajectoryBouncingStone(benchmark::State& state) {
    Throw(state, KRElementObject::kTypeStone, 40.0f, 0.6f);
}
BENCHMARK(BM_ComputeTrajectoryBouncingStone)->Unit(benchmark::kMicrosecond);

void BM_ComputeTrajectoryFlask(benchmark::State& state) { Throw(state, KRElementObject::kTypeFlask, 60.0f, 0.5f); }
BENCHMARK(BM_ComputeTrajectoryFlask)->Unit(benchmark::kMicrosecond);

// The dots of a 50-point arc drawn on a 1024 x 768 surface.
void BM_DisplayTrajectoryFiftyPoints(benchmark::State& state) {
    if (!ShellStart::Start("bench_trajectories")) {
        state.SkipWithError("no display");
        return;
    }
    static QLDrawManager* manager = [] {
        auto* m = new QLDrawManager;
        m->OpenScreen(1024, 768, 1);
        return m;
    }();
    const uint32_t surface = manager->CreateSurface(1024, 768, 16);
    std::unique_ptr<KRElementProjectile> projectile(Projectile(KRElementObject::kTypeCard));
    projectile->mpDrawManager = manager;
    projectile->mThrowOrigin = QLGeoPoint3D(100, 300, 20);
    for (int i = 1; i <= 50; ++i) {
        const float t = static_cast<float>(i);
        projectile->mlistTrajectory.InsertLast(new KRpointTrajectory{QLGeoPoint3D(100 + 16 * t, 300, 20 + 4 * t - 0.08f * t * t), 4});
    }
    const QLGeoBoundingBox2D view(0, 0, 1024, 768);
    for (auto _ : state) projectile->DisplayTrajectory(surface, view, 1.0f, 0);
    projectile->mpDrawManager = nullptr;
    manager->DeleteSurface(surface);
    Report(state);
}
BENCHMARK(BM_DisplayTrajectoryFiftyPoints)->Unit(benchmark::kMicrosecond);

// The pointer step's test of a flask throw in "Level_01": Pellam's hand
// point for the throw's animation, facing the aim, the reach, the apex and
// the preview's whole path, computed afresh each time as a new rest of the
// pointer asks it.
void BM_StateIsValidTrajectoryFlask(benchmark::State& state) {
    if (!ShellStart::Start("bench_trajectories")) {
        state.SkipWithError("no display");
        return;
    }
    BenchDemoLevel level("bench-trajectories", VARDELLO_DEMO_DATA, "Level_01");
    KREngine* engine = level.Engine();
    if (engine == nullptr || engine->mpPellam == nullptr) {
        state.SkipWithError("Level_01 did not load");
        return;
    }
    engine->muwCurrentAction = KRactionFlask;
    engine->PerformInitializeTrajectory();
    // Open yard 200 units from him, the y weighted as his reach weighs it.
    const QLGeoPoint2D from = engine->mpPellam->mpSprite->mPositionMap;
    const QLGeoPoint2D aim(from.x + 150.0f, from.y - 100.0f);
    engine->mpointCursorPrevious = aim;
    size_t points = 0;
    for (auto _ : state) {
        engine->mbPreviewShown = 0;
        engine->mlHoverCounter = 2;
        benchmark::DoNotOptimize(engine->StateIsValidTrajectory(aim, aim));
    }
    if (!engine->mbPreviewShown) {
        state.SkipWithError("no valid path to the aim");
        return;
    }
    points = static_cast<size_t>(engine->mpPreviewProjectile->mlistTrajectory.Count());
    state.counters["points"] = static_cast<double>(points);
    Report(state);
}
BENCHMARK(BM_StateIsValidTrajectoryFlask)->Unit(benchmark::kMicrosecond);

}  // namespace

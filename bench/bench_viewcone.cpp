// The watched NPC's view cone on a 1024 x 768 view: the demo levels'
// standard radius (400), half-angle 0.5, one raised plane and one mask in
// the cone, at zooms 0.5, 1 and 2, and the same cone with 20 sight
// obstacles around the eye. The software part (areas, stencil, slices and
// spans into a surface whose pixels are already current in memory) is
// timed in turn with a reference of the same run, a memcpy of one 1024 x
// 768 16-bit screen; each prints its milliseconds, the reference's, the
// ratio and its share of the 16.7 ms frame. The read-back a frame pays
// first when the GPU drew the surface (the first read lock) is reported
// apart, beside a full-screen blit of the same run. Needs a display: run
// under xvfb-run -a -s "-screen 0 1280x1024x24".
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "BenchInTurn.h"
#include "ShellStart.h"
#include "engine/QLDrawManager.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/viewcone/KRShadowPolygon.h"
#include "platform/zarsdlfw.h"
// The view-cone tests' small-level helpers (the level writer's plane and mask records).
#include "../tests/game/viewcone/ViewConeTestSupport.h"

namespace {

constexpr uint16_t kWidth = 1024;
constexpr uint16_t kHeight = 768;
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr uint16_t kRadius = 400;
const QLGeoPoint3D kEye(1024, 728, 60);

// A level of 32 x 32 blocks (2048 map units a side) with the cone's eye in
// its middle, a raised plane and a mask ahead of it, and optionally 20
// walls around it; a screen, a target surface and the renderer.
struct ConeScene {
    explicit ConeScene(int walls) {
        manager.OpenScreen(kWidth, kHeight, 1);
        target = manager.CreateSurface(kWidth, kHeight, 16);
        manager.Fill(target, nullptr, 0x4208, 0);
        ViewConeTest::Prepare(grid, 32, 2);
        ViewConeTest::AddPlane(grid, 1150, 700, 1300, 820, 40, 1);
        ViewConeTest::AddMask(grid, 1080, 690, std::vector<std::string>(24, std::string(48, '#')), 0);
        for (int i = 0; i < walls; ++i) AddWall(i);
        grid.Finalize();
        cone.mpGrid = &grid;
        cone.Initialize(false, kWidth, kHeight);
        cone.mpDrawManager = &manager;
        view = ViewConeTest::View(QLGeoVector2D(0.96f, 0.28f), 0.5f, kRadius);
    }
    ~ConeScene() {
        cone.mpDrawManager = nullptr;
        for (uint32_t n : {target, 1u}) manager.DeleteSurface(n);
    }

    // Wall i of 20: a block 24 x 12, 80 high, on two rings around the eye.
    void AddWall(int i) {
        const float angle = static_cast<float>(i) * 0.6283f;
        const float distance = i % 2 == 0 ? 150.0f : 300.0f;
        const float x = kEye.x + distance * std::cos(angle), y = kEye.y + distance * std::sin(angle);
        LevelWriter::SightObstacle o;
        o.vertices = {{x, y, 0, 80}, {x + 24, y, 0, 80}, {x + 24, y + 12, 0, 80}, {x, y + 12, 0, 80}};
        o.minX = x, o.minY = y, o.maxX = x + 24, o.maxY = y + 12, o.maxZ = 80;
        const Bytes bytes = LevelWriter::Obstacle(o);
        QLRecordReader reader(bytes.data(), bytes.size(), "bench.krd", "SGHT");
        auto* obstacle = new KRSightObstacle;
        if (obstacle->LoadFromFile(reader) < 0 || !grid.AddObstacle(obstacle, 0, true)) delete obstacle;
    }

    // The view box of a zoom, centred on the eye.
    static QLGeoBoundingBox2D ViewBox(float zoom) {
        const float w = kWidth / zoom, h = (kHeight - 40) / zoom;
        return QLGeoBoundingBox2D(kEye.x - w / 2, kEye.y - h / 2, kEye.x + w / 2, kEye.y + h / 2);
    }

    void Draw(float zoom) { cone.DisplayDebug(ViewBox(zoom), zoom, nullptr, kEye, view, target); }

    QLDrawManager manager;
    KRFastFindGrid grid;
    KRShadowPolygon cone;
    KRviewParameters view;
    uint32_t target = 0;
};

// Times `form` and `reference` in turn and reports both in milliseconds,
// form / reference, and the form's share of the frame.
template <class Form, class Reference>
void Compare(benchmark::State& state, Form&& form, Reference&& reference) {
    const InTurnSeconds seconds = TimeInTurn(state, form, reference);
    const double n = static_cast<double>(state.iterations());
    if (n == 0) return;
    state.counters["ms"] = seconds.form * 1000.0 / n;
    state.counters["ref_ms"] = seconds.reference * 1000.0 / n;
    state.counters["ratio"] = seconds.form / seconds.reference;
    state.counters["frame_%"] = seconds.form * 1000.0 / n / kFrameMs * 100.0;
}

// The software part at a zoom (the range's argument in hundredths), with
// the walls asked for: the surface stays current in memory between draws.
void BM_ConeSoftware(benchmark::State& state) {
    if (!ShellStart::Start("bench_viewcone")) return state.SkipWithError("no display for the shell");
    const float zoom = static_cast<float>(state.range(0)) / 100.0f;
    ConeScene scene(static_cast<int>(state.range(1)));
    ScreenMemcpy copy;
    scene.Draw(zoom);  // the first lock may fetch what the GPU filled
    Compare(state, [&] { scene.Draw(zoom); }, copy);
}
BENCHMARK(BM_ConeSoftware)
    ->ArgNames({"zoom%", "walls"})
    ->Args({50, 0})
    ->Args({100, 0})
    ->Args({200, 0})
    ->Args({50, 20})
    ->Args({100, 20})
    ->Args({200, 20})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The first read lock of a frame whose surface the GPU drew, beside a
// full-screen blit (a GPU copy, waited for) of the same run.
void BM_ConeReadBack(benchmark::State& state) {
    if (!ShellStart::Start("bench_viewcone")) return state.SkipWithError("no display for the shell");
    ConeScene scene(0);
    const uint32_t source = scene.manager.CreateSurface(kWidth, kHeight, 16);
    scene.manager.Fill(source, nullptr, 0x3186, 0);
    uint16_t colour = 0;
    double lockSeconds = 0.0, blitSeconds = 0.0;
    for (auto _ : state) {
        scene.manager.Fill(scene.target, nullptr, ++colour, 0);
        Finish();
        const double once = Seconds([&] {
            QLDrawViewport view;
            scene.manager.GetSurfaceViewport(scene.target, view, QLDrawManager::kLockRead);
            benchmark::DoNotOptimize(view.mpPixels[0]);
            scene.manager.ReleaseSurfaceViewport(view);
        });
        blitSeconds += Seconds([&] {
            scene.manager.Blit(source, nullptr, 1, nullptr, 0);
            Finish();
        });
        lockSeconds += once;
        state.SetIterationTime(once);
    }
    scene.manager.DeleteSurface(source);
    const double n = static_cast<double>(state.iterations());
    if (n == 0) return;
    state.counters["ms"] = lockSeconds * 1000.0 / n;
    state.counters["blit_ms"] = blitSeconds * 1000.0 / n;
    state.counters["ratio"] = lockSeconds / blitSeconds;
    state.counters["frame_%"] = lockSeconds * 1000.0 / n / kFrameMs * 100.0;
}
BENCHMARK(BM_ConeReadBack)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

// Full-screen (1024 x 768) blits per second in the plain, colour-key and
// alpha forms, and the cost of a read lock after GPU drawing (the read-back
// the coherence flags exist to avoid). Needs a display: run under
// xvfb-run -a -s "-screen 0 1280x1024x24".
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "ShellStart.h"
#include "engine/QLDrawManager.h"
#include "platform/zarsdlfw.h"

namespace {

constexpr uint16_t kWidth = 1024;
constexpr uint16_t kHeight = 768;

// A draw manager with a screen and a textured full-screen source.
struct Scene {
    Scene() {
        manager.OpenScreen(kWidth, kHeight, 1);
        source = manager.CreateSurface(kWidth, kHeight, 16);
        alpha = manager.CreateSurface(kWidth, kHeight, 16);
        QLDrawViewport view;
        manager.GetSurfaceViewport(source, view, QLDrawManager::kLockWrite);
        for (size_t i = 0; i < static_cast<size_t>(kWidth) * kHeight; ++i)
            view.mpPixels[i] = (i % 7 == 0) ? QLDrawManager::kDefaultColorKey : static_cast<uint16_t>(i * 2654435761u);
        manager.ReleaseSurfaceViewport(view);
        manager.Fill(alpha, nullptr, 0x0010, 0);  // half opacity from the blue channel
    }
    ~Scene() {
        for (uint32_t n : {source, alpha, 1u}) manager.DeleteSurface(n);
    }
    QLDrawManager manager;
    uint32_t source = 0;
    uint32_t alpha = 0;
};

// Waits for the GPU: reading a pixel of the bound target finishes its drawing.
void Finish() { benchmark::DoNotOptimize(zarsdlfw_read_pixels(0, 0, 1, 1)); }

void Report(benchmark::State& state) {
    state.counters["blits_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BlitPlain(benchmark::State& state) {
    if (!ShellStart::Start("bench_draw")) return state.SkipWithError("no display for the shell");
    Scene scene;
    for (auto _ : state) {
        scene.manager.Blit(scene.source, nullptr, 1, nullptr, 0);
        Finish();
    }
    Report(state);
}
BENCHMARK(BM_BlitPlain)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlitColorKey(benchmark::State& state) {
    if (!ShellStart::Start("bench_draw")) return state.SkipWithError("no display for the shell");
    Scene scene;
    for (auto _ : state) {
        scene.manager.Blit(scene.source, nullptr, 1, nullptr, QLDrawManager::kBlitColorKey);
        Finish();
    }
    Report(state);
}
BENCHMARK(BM_BlitColorKey)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlitAlpha(benchmark::State& state) {
    if (!ShellStart::Start("bench_draw")) return state.SkipWithError("no display for the shell");
    Scene scene;
    for (auto _ : state) {
        scene.manager.BlitAlpha(scene.source, nullptr, 1, nullptr, scene.alpha, QLDrawManager::kBlitColorKey);
        Finish();
    }
    Report(state);
}
BENCHMARK(BM_BlitAlpha)->Unit(benchmark::kMillisecond)->UseRealTime();

// A full-screen read lock after each GPU fill: one read-back per lock.
void BM_ReadLockAfterGpuDrawing(benchmark::State& state) {
    if (!ShellStart::Start("bench_draw")) return state.SkipWithError("no display for the shell");
    Scene scene;
    uint16_t colour = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.manager.Fill(1, nullptr, ++colour, 0);
        Finish();
        state.ResumeTiming();
        QLDrawViewport view;
        scene.manager.GetSurfaceViewport(1, view, QLDrawManager::kLockRead);
        benchmark::DoNotOptimize(view.mpPixels[0]);
        scene.manager.ReleaseSurfaceViewport(view);
    }
}
BENCHMARK(BM_ReadLockAfterGpuDrawing)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same lock when nothing was drawn since the last read: no read-back.
void BM_ReadLockWithoutGpuDrawing(benchmark::State& state) {
    if (!ShellStart::Start("bench_draw")) return state.SkipWithError("no display for the shell");
    Scene scene;
    for (auto _ : state) {
        QLDrawViewport view;
        scene.manager.GetSurfaceViewport(1, view, QLDrawManager::kLockRead);
        benchmark::DoNotOptimize(view.mpPixels[0]);
        scene.manager.ReleaseSurfaceViewport(view);
    }
}
BENCHMARK(BM_ReadLockWithoutGpuDrawing)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

// The loading screen's sand reveal at 1024 x 768: every Refresh recomputes
// each screen pixel on the processor from both pictures and the height
// field, through their surface locks. Needs a display: run under
// xvfb-run -a -s "-screen 0 1280x1024x24".
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "game/level/KRLoadingScreen.h"
#include "ShellStart.h"
#include "engine/QLDrawManager.h"
#include "platform/zarsdlfw.h"

namespace {

constexpr uint16_t kWidth = 1024;
constexpr uint16_t kHeight = 768;

uint32_t Picture(QLDrawManager& manager, uint16_t seed) {
    const uint32_t surface = manager.CreateSurface(kWidth, kHeight, 16);
    QLDrawViewport view;
    manager.GetSurfaceViewport(surface, view, QLDrawManager::kLockWrite);
    for (size_t i = 0; i < size_t{kWidth} * kHeight; ++i) view.mpPixels[i] = static_cast<uint16_t>(i * seed);
    manager.ReleaseSurfaceViewport(view);
    return surface;
}

// One reveal per iteration at the level of a load half done; the pictures'
// read locks fetch nothing once their CPU copies are current.
void BM_RenderSand1024x768(benchmark::State& state) {
    if (!ShellStart::Start("bench_loading")) {
        state.SkipWithError("the shell did not start (no display?)");
        return;
    }
    QLDrawManager manager;
    manager.OpenScreen(kWidth, kHeight, 1);
    KRLoadingScreen screen;
    screen.mpManager = &manager;
    screen.mulWidth = kWidth;
    screen.mulHeight = kHeight;
    screen.mulSurfaceFirst = Picture(manager, 40503);
    screen.mulSurfaceSecond = Picture(manager, 2654);
    gpHeightField = new uint8_t[size_t{kWidth} * kHeight];
    for (size_t i = 0; i < size_t{kWidth} * kHeight; ++i) gpHeightField[i] = static_cast<uint8_t>((i * 7) ^ (i >> 10));
    for (auto _ : state) {
        screen.RenderSand(KRLoadingScreen::SandLevel(static_cast<float>(state.range(0)), 100.0f));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    screen.Close();
    manager.DeleteSurface(1);
}
BENCHMARK(BM_RenderSand1024x768)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

// Full-screen (1024 x 768) blits in the plain, colour-key and alpha forms,
// each against a reference timed in the same run, turn about with it: the
// plain blit (a GPU copy) against memcpy of the same bytes, the shaded ones
// against a bare textured, blended quad of the same size drawn through the
// platform. Each prints its GB/s, the reference's and the ratio; absolute
// figures on a shared machine are noise, the ratio is what to read. Also the
// cost of a read lock after GPU drawing (the read-back the coherence flags
// exist to avoid). Needs a display: run under
// xvfb-run -a -s "-screen 0 1280x1024x24".
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "BenchInTurn.h"
#include "ShellStart.h"
#include "engine/QLDrawManager.h"
#include "platform/zarsdlfw.h"

namespace {

constexpr uint16_t kWidth = 1024;
constexpr uint16_t kHeight = 768;

// A draw manager with a screen and a textured full-screen source; one
// texel in seven is the colour key unless the picture is to hold none.
struct Scene {
    explicit Scene(bool keyTexels = true) {
        manager.OpenScreen(kWidth, kHeight, 1);
        source = manager.CreateSurface(kWidth, kHeight, 16);
        alpha = manager.CreateSurface(kWidth, kHeight, 16);
        QLDrawViewport view;
        manager.GetSurfaceViewport(source, view, QLDrawManager::kLockWrite);
        for (size_t i = 0; i < static_cast<size_t>(kWidth) * kHeight; ++i)
            view.mpPixels[i] = (keyTexels && i % 7 == 0) ? QLDrawManager::kDefaultColorKey
                                                          : static_cast<uint16_t>(i * 2654435761u);
        if (!keyTexels)
            for (size_t i = 0; i < static_cast<size_t>(kWidth) * kHeight; ++i)
                if (view.mpPixels[i] == QLDrawManager::kDefaultColorKey) view.mpPixels[i] = 0x07E0;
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

constexpr double kBytes = 2.0 * kWidth * kHeight;

// Times `form` and `reference` in turn on every iteration, so both see the
// same machine, and reports both rates and form / reference.
template <class Form, class Reference>
void Compare(benchmark::State& state, Form&& form, Reference&& reference, double bytesEach = kBytes) {
    const InTurnSeconds seconds = TimeInTurn(state, form, reference);
    const double bytes = bytesEach * static_cast<double>(state.iterations());
    state.counters["GB/s"] = bytes / seconds.form / 1e9;
    state.counters["ref_GB/s"] = bytes / seconds.reference / 1e9;
    state.counters["ratio"] = seconds.reference / seconds.form;
}

using Memcpy = ScreenMemcpy;

// A bare textured, blended quad: the source over the whole screen surface
// through ALPHABLIT, the least a shaded blit can cost on this driver.
void BareQuad(Scene& scene) {
    QLDrawSurfaceInfo* screen = scene.manager.FindSurface(1);
    const uint32_t texture = scene.manager.FindSurface(scene.source)->get_texture();
    SetRenderTarget(*screen);
    zarsdlfw_tech_t* tech = zarsdlfw_set_tech(zarsdlfw_string_hash("ALPHABLIT"));
    zarsdlfw_set_constant(tech, "constant_color", {1.0f, 1.0f, 1.0f, 1.0f});
    zarsdlfw_set_texture(tech, "TEXTURE_RGB", texture);
    zarsdlfw_blit(tech, 0.0f, 0.0f, kWidth, kHeight, 0.0f, 0.0f, 1.0f, 1.0f);
    Finish();
}

void BM_BlitPlain(benchmark::State& state) {
    if (!ShellStart::Start("bench_draw")) return state.SkipWithError("no display for the shell");
    Scene scene;
    Memcpy copy;
    Compare(
        state,
        [&] {
            scene.manager.Blit(scene.source, nullptr, 1, nullptr, 0);
            Finish();
        },
        copy);
}
BENCHMARK(BM_BlitPlain)->Unit(benchmark::kMillisecond)->UseManualTime();

// Argument 1: one texel in seven is the key; 0: the picture holds no key
// texel, so the blit takes the variant without the key test.
void BM_BlitColorKey(benchmark::State& state) {
    if (!ShellStart::Start("bench_draw")) return state.SkipWithError("no display for the shell");
    Scene scene(state.range(0) != 0);
    Compare(
        state,
        [&] {
            scene.manager.Blit(scene.source, nullptr, 1, nullptr, QLDrawManager::kBlitColorKey);
            Finish();
        },
        [&] { BareQuad(scene); });
}
BENCHMARK(BM_BlitColorKey)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_BlitAlpha(benchmark::State& state) {
    if (!ShellStart::Start("bench_draw")) return state.SkipWithError("no display for the shell");
    Scene scene(state.range(0) != 0);
    Compare(
        state,
        [&] {
            scene.manager.BlitAlpha(scene.source, nullptr, 1, nullptr, scene.alpha, QLDrawManager::kBlitColorKey);
            Finish();
        },
        [&] { BareQuad(scene); });
}
BENCHMARK(BM_BlitAlpha)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime();

// Small plain blits between keyed ones, as a menu's refresh draws them: 20
// pairs of 64 x 64 blits, the plain ones shaded (the default below the
// copy's least area), against the same with every plain blit a copy.
void BM_BlitPlainSmallAmongKeyed(benchmark::State& state) {
    if (!ShellStart::Start("bench_draw")) return state.SkipWithError("no display for the shell");
    Scene scene;
    constexpr int kPairs = 20;
    constexpr int kSide = 64;
    auto pairs = [&](uint32_t copyArea) {
        scene.manager.mulPlainCopyArea = copyArea;
        for (int i = 0; i < kPairs; ++i) {
            const float x = static_cast<float>((i * 37) % (kWidth - kSide));
            const float y = static_cast<float>((i * 53) % (kHeight - kSide));
            const QLDrawBox box(x, y, x + kSide, y + kSide);
            scene.manager.Blit(scene.source, &box, 1, &box, 0);
            scene.manager.Blit(scene.source, &box, 1, &box, QLDrawManager::kBlitColorKey);
        }
        Finish();
    };
    Compare(
        state, [&] { pairs(QLDrawManager::kPlainCopyArea); }, [&] { pairs(0); }, 2.0 * 2 * kPairs * kSide * kSide);
}
BENCHMARK(BM_BlitPlainSmallAmongKeyed)->Unit(benchmark::kMillisecond)->UseManualTime();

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


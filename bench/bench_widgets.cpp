// The widget toolkit's per-frame costs: the refresh probe of a window of
// heads-up-display-sized buttons when nothing changed (a table lookup per
// widget, no blit), the same with every widget redrawn, and one input pass
// with the pointer on a button (the pixel hit test locks its picture).
// Needs a display: run under xvfb-run -a -s "-screen 0 1280x1024x24".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "ShellStart.h"
#include "FileBytes.h"
#include "PictureSixteenWriter.h"
#include "engine/QLDrawManager.h"
#include "engine/QLFile.h"
#include "ui/widgets/QLFrameWnd.h"
#include "engine/QLResourceManager.h"
#include "ui/widgets/QLUIRendererBitmap.h"
#include "ui/widgets/QLWidgetButton.h"
#include "ResourceWriter.h"
#include "platform/zarsdlfw.h"

namespace {

constexpr uint32_t kButton = 50;
constexpr int kWidgets = 30;  // as many as the heads-up display's bottom bar holds

// The shell once per run, started in the source data folder (its shaders);
// preferences and the resource file go to a scratch folder.
bool Shell() {
    static const bool started = [] {
        if (!ShellStart::Start("bench_widgets")) return false;
        std::filesystem::current_path(ShellStart::Scratch());
        QLFile::AddAlternatePath("");
        ResourceWriter writer;
        std::map<uint32_t, PictureSixteenWriter> states;
        for (uint32_t state = 0; state < 4; ++state) {
            PictureSixteenWriter picture(32, 24);
            std::fill(picture.Pixels().begin(), picture.Pixels().end(), static_cast<uint16_t>(0x8410 + state));
            states.emplace(state, picture);
        }
        writer.AddWidget("BTTN", kButton, states);
        return writer.WriteTo("bench.res");
    }();
    return started;
}

// A screen, the resource file and a window of buttons in a row.
struct Scene {
    Scene() {
        manager.OpenScreen(1024, 768, 1);
        resources = std::make_unique<QLResourceManager>();
        resources->AttachResourceFile("bench.res");
        window.Create(L"bar", QLGeoBoundingBox2D(0, 700, 1024, 768), 0, 14, resources.get());
        window.AttachToDisplay(0);
        for (int i = 0; i < kWidgets; ++i) {
            auto button = std::make_unique<QLWidgetButton<QLUIRendererBitmap>>();
            const float x = 34.0f * static_cast<float>(i);
            button->Create(L"button", QLGeoBoundingBox2D(x, 0, x, 0), 0, kButton, resources.get());
            window.AddWidget(button.get());
            buttons.push_back(std::move(button));
        }
    }
    ~Scene() {
        window.DeleteWidget(nullptr);
        buttons.clear();
        resources.reset();
        std::vector<uint32_t> numbers;
        for (const auto& entry : manager.mmapSurfaces) numbers.push_back(entry.first);
        for (uint32_t number : numbers)
            if (number != 0) manager.DeleteSurface(number);
    }
    // Every widget drawn once into both buffers.
    void Settle() {
        for (unsigned frame : {0u, 1u}) {
            for (QLUIRefreshRecord* r = window.ProbeRefresh(frame); r != nullptr; r = r->mpNext)
                if (r->mulKind != QLUIRefreshRecord::KindNothing) r->mpWidget->Refresh();
        }
    }

    QLDrawManager manager;
    std::unique_ptr<QLResourceManager> resources;
    QLFrameWnd window;
    std::vector<std::unique_ptr<QLWidgetButton<QLUIRendererBitmap>>> buttons;
};

void BM_ProbeUnchangedWindow(benchmark::State& state) {
    if (!Shell()) {
        state.SkipWithError("no display");
        return;
    }
    Scene scene;
    scene.Settle();
    unsigned frame = 0;
    for (auto _ : state) {
        int redraws = 0;
        for (QLUIRefreshRecord* r = scene.window.ProbeRefresh(frame++); r != nullptr; r = r->mpNext)
            redraws += r->mulKind != QLUIRefreshRecord::KindNothing;
        benchmark::DoNotOptimize(redraws);
    }
    state.SetItemsProcessed(state.iterations() * kWidgets);
}
BENCHMARK(BM_ProbeUnchangedWindow);

void BM_RedrawWholeWindow(benchmark::State& state) {
    if (!Shell()) {
        state.SkipWithError("no display");
        return;
    }
    Scene scene;
    for (auto _ : state) {
        scene.window.Restore();
        scene.Settle();
    }
    state.SetItemsProcessed(state.iterations() * kWidgets * 2);
}
BENCHMARK(BM_RedrawWholeWindow);

void BM_InputPassOverAButton(benchmark::State& state) {
    if (!Shell()) {
        state.SkipWithError("no display");
        return;
    }
    Scene scene;
    QLUIInput input;
    input.mpointPosition = QLGeoPoint2D(50, 710);
    for (auto _ : state) benchmark::DoNotOptimize(scene.window.ProcessInput(input));
}
BENCHMARK(BM_InputPassOverAButton);

}  // namespace

// The level engine's per-frame costs under the display. So far the
// effects: refreshing 200 visible effects into a view-sized surface at
// each zoom (unpack, boxes, alpha-keyed blit), and painting 200 ground
// effects into the level picture before a view cone
// (PrepareBackgroundAnimations). Each iteration ends with a one-pixel read
// so the GPU's work is counted.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "LevelWriter.h"
#include "ShellStart.h"
#include "SpriteWriter.h"
#include "engine/QLDrawManager.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/level/KREngine.h"
#include "game/objects/KRElementFX.h"
#include "game/sprite/KRSprite.h"
#include "platform/zarsdlfw.h"

namespace {

constexpr int kEffects = 200;
constexpr uint16_t kScreenWidth = 1024;
constexpr uint16_t kScreenHeight = 768;

void Finish() { benchmark::DoNotOptimize(zarsdlfw_read_pixels(0, 0, 1, 1)); }

// An engine on the display with 200 effects of 48 x 20 frames (four
// frames with shadow pixels, then an empty one) spread over a 1024 x 768
// view; `height` 0 puts them on the ground.
struct Level {
    explicit Level(uint16_t height) {
        namespace fs = std::filesystem;
        const fs::path folder = fs::temp_directory_path() / ("vardello-bench-engine-" + std::to_string(getpid()));
        fs::create_directories(folder / "data" / "animations");
        fs::current_path(folder);
        QLFile::AddAlternatePath("");
        gGlobalOptions.mstrAnimationsFolder = "Data\\Animations";
        SpriteWriter w;
        for (int f = 0; f < 4; ++f) {
            SpriteWriter::Picture picture(48, 20);
            for (int y = 0; y < 20; ++y)
                for (int x = (y + f) % 3; x < 48; x += 2) picture.At(x, y) = (x + y) % 7 == 0 ? 0x001F : 0x4D9C;
            w.AddFrame(picture);
        }
        w.AddFrame(SpriteWriter::Picture(1, 1));
        SpriteWriter::Profile play;
        play.name = "play";
        play.rows = {SpriteWriter::Row{0, 0, 0, 0, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}}};
        w.mProfiles = {play};
        WriteFileBytes("data/animations/fx.krf", w.File());

        manager.OpenScreen(kScreenWidth, kScreenHeight, 1);
        engine = std::make_unique<KREngine>(&manager);
        std::string name = "bench";
        QLFile none;
        engine->mFrameHolder.InitializeSpriteBank(name, none);
        engine->mulLevelPictureSurface = manager.CreateSurface(kScreenWidth, kScreenHeight, 16);
        target = manager.CreateSurface(kScreenWidth, kScreenHeight, 16);
        for (int i = 0; i < kEffects; ++i) {
            LevelWriter::Effect record;
            record.file = "fx";
            record.profile = "play";
            record.x = static_cast<int16_t>((i % 20) * 50);
            record.y = static_cast<int16_t>((i / 20) * 70);
            record.height = height;
            const Bytes bytes = LevelWriter::EffectRecord(record);
            QLRecordReader reader(bytes.data(), bytes.size(), "bench", "effect");
            auto* effect = new KRElementFX;
            effect->LoadStateFromFile(reader);
            effect->muwKind = KRElementFX::kKind;
            engine->marrayElements.InsertLast(effect);
        }
    }
    ~Level() {
        engine.reset();
        manager.DeleteSurface(target);
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::current_path(), ec);
        QLFile::mvectorAlternatePath.clear();
    }

    QLDrawManager manager;
    std::unique_ptr<KREngine> engine;
    uint32_t target = 0;
};

void BM_RefreshVisibleEffects(benchmark::State& state) {
    if (!ShellStart::Start("bench_engine")) return state.SkipWithError("no display for the shell");
    const float zoom = static_cast<float>(state.range(0)) / 2.0f;
    Level level(4);
    const QLGeoBoundingBox2D view(0, 0, kScreenWidth / zoom, kScreenHeight / zoom);
    alignas(16) static char noInput[16];
    const KRrawInput& input = *reinterpret_cast<const KRrawInput*>(noInput);
    for (auto _ : state) {
        for (KRElement* element : level.engine->marrayElements) {
            element->Hourglass();
            benchmark::DoNotOptimize(element->Refresh(level.target, zoom, view, input, 0));
        }
        Finish();
    }
    state.SetItemsProcessed(state.iterations() * kEffects);
}
// Zoom 0.5, 1 and 2 (the argument is twice the zoom).
BENCHMARK(BM_RefreshVisibleEffects)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_PrepareBackgroundAnimations(benchmark::State& state) {
    if (!ShellStart::Start("bench_engine")) return state.SkipWithError("no display for the shell");
    Level level(0);
    const QLGeoBoundingBox2D box(0, 0, kScreenWidth, kScreenHeight);
    for (auto _ : state) {
        for (KRElement* element : level.engine->marrayElements) element->Hourglass();
        level.engine->PrepareBackgroundAnimations(box);
        Finish();
    }
    state.SetItemsProcessed(state.iterations() * kEffects);
}
BENCHMARK(BM_PrepareBackgroundAnimations)->Unit(benchmark::kMillisecond);

}  // namespace

// Saved games of the demo level "Level_01" on a 1024 x 768 screen: the
// quick save (the 160 x 120 snapshot, then the whole level written) and a
// load of that save, each beside writing or reading the same bytes through
// QLFile in one call, in the same run. save_ms, load_ms and the reference
// figures are wall-clock milliseconds per operation; ratio is the engine's
// against its reference (goal: within 4); frame_share is the quick save's
// part of the 40 ms frame (goal: within 1).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchDemoGame.h"
#include "BenchDemoLevel.h"
#include "ShellStart.h"
#include "engine/QLDrawManager.h"
#include "engine/QLFile.h"
#include "engine/QLResourceManager.h"
#include "game/KRglobalOptions.h"
#include "game/VardelloWinMain.h"
#include "game/level/KRElementFactory.h"
#include "game/level/KREngine.h"
#include "game/level/KRManagerFactory.h"
#include "game/level/KRrawInput.h"
#include "game/session/KRGame.h"
#include "game/session/KRPlayerProfileManager.h"
#include "game/sound/KRSound.h"
#include "platform/RMIX.h"
#include "platform/zarsdlfw.h"
#include "ui/input/QLThreadedInput.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kFrameMilliseconds = 40.0;

double Since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// "Level_01", and a few ticks played, so the save holds moving actors.
struct DemoLevel : BenchDemoLevel {
    DemoLevel() : BenchDemoLevel("bench-saves", VARDELLO_DEMO_DATA, "Level_01") {}
    void Play() {
        for (int tick = 0; tick < 25; ++tick) Engine()->PerformHourglass();
    }
};

std::vector<char> ReadAll(const std::string& path) {
    std::vector<char> bytes(static_cast<size_t>(fs::file_size(path)));
    QLFile::ReadNamed(path, [&](QLFile& file) {
        return file.Serialize(bytes.data(), static_cast<int>(bytes.size())) >= 0;
    });
    return bytes;
}

void BM_QuickSave(benchmark::State& state) {
    if (!ShellStart::Start("bench_saves")) return state.SkipWithError("no display for the shell");
    DemoLevel level;
    KREngine* engine = level.Engine();
    if (engine == nullptr) return state.SkipWithError("Level_01 did not load");
    level.Play();
    const std::string path = KRGame::QuickSavePath();
    const std::string reference = KRGame::SaveFolder() + "reference";
    if (!engine->WriteSavedGame(KRGame::kQuickSave, &level.mRecord)) return state.SkipWithError("the save failed");
    std::vector<char> bytes = ReadAll(path);
    double snapshot = 0.0, save = 0.0, written = 0.0;
    for (auto _ : state) {
        auto start = Clock::now();
        engine->PerformSnapshot();
        snapshot += Since(start);
        start = Clock::now();
        if (!engine->WriteSavedGame(KRGame::kQuickSave, &level.mRecord)) return state.SkipWithError("the save failed");
        save += Since(start);
        start = Clock::now();
        QLFile::WriteNamed(reference, [&](QLFile& file) {
            return file.Serialize(bytes.data(), static_cast<int>(bytes.size())) >= 0;
        });
        written += Since(start);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["snapshot_ms"] = snapshot / n;
    state.counters["save_ms"] = save / n;
    state.counters["reference_ms"] = written / n;
    state.counters["ratio"] = written > 0.0 ? save / written : 0.0;
    state.counters["frame_share"] = (snapshot + save) / n / kFrameMilliseconds;
}
BENCHMARK(BM_QuickSave)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state) {
    if (!ShellStart::Start("bench_saves")) return state.SkipWithError("no display for the shell");
    DemoLevel level;
    KREngine* engine = level.Engine();
    if (engine == nullptr) return state.SkipWithError("Level_01 did not load");
    level.Play();
    const std::string name = "bench";
    const std::string path = KRGame::SaveFolder() + name;
    if (!engine->WriteSavedGame(name, &level.mRecord)) return state.SkipWithError("the save failed");
    std::vector<char> bytes(ReadAll(path).size());
    double load = 0.0, read = 0.0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (!engine->ReadSavedGame(name, &level.mRecord, KRReadReason::kInGameList)) return state.SkipWithError("the load failed");
        load += Since(start);
        start = Clock::now();
        QLFile::ReadNamed(path, [&](QLFile& file) {
            return file.Serialize(bytes.data(), static_cast<int>(bytes.size())) >= 0;
        });
        read += Since(start);
        benchmark::DoNotOptimize(bytes.data());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["load_ms"] = load / n;
    state.counters["reference_ms"] = read / n;
    state.counters["ratio"] = read > 0.0 ? load / read : 0.0;
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

}  // namespace

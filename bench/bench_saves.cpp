// Saved games of the demo level "Level_01" on a 1024 x 768 screen: the
// quick save (the 160 x 120 snapshot, then the whole level written) and a
// load of that save, each beside writing or reading the same bytes through
// QLFile in one call, in the same run. save_ms, load_ms and the reference
// figures are wall-clock milliseconds per operation; ratio is the engine's
// against its reference. Goals: the quick save's ratio within 4, and its
// frame_share (its part of the 40 ms frame) within 1; a load's ratio
// within 12, since a load rebuilds the level's state from the bytes where
// its reference only copies them. BM_LoadLooseSamples loads the quick save
// with every sample of the level loaded from a loose file, as a modder may
// ship them (loose_mb of them): a load checks that each is unchanged, by a
// stat each (goal: ratio within 25).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
#include "game/sound/KRSoundCache.h"
#include "game/sound/KRSoundCacheEntry.h"
#include "platform/RFILE.h"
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

// The engine's read of the saved game `name`, then a read of its bytes
// alone from `path` (the reference), each timed and added up; false when
// the engine's read fails.
bool LoadThenRead(KREngine& engine, KRrawInput& record, const std::string& name, const std::string& path,
                  std::vector<char>& bytes, double& load, double& read) {
    auto start = Clock::now();
    if (!engine.ReadSavedGame(name, &record, KRReadReason::kInGameList)) return false;
    load += Since(start);
    start = Clock::now();
    QLFile::ReadNamed(path, [&](QLFile& file) {
        return file.Serialize(bytes.data(), static_cast<int>(bytes.size())) >= 0;
    });
    read += Since(start);
    benchmark::DoNotOptimize(bytes.data());
    return true;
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
    for (auto _ : state)
        if (!LoadThenRead(*engine, level.mRecord, name, path, bytes, load, read))
            return state.SkipWithError("the load failed");
    const double n = static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["load_ms"] = load / n;
    state.counters["reference_ms"] = read / n;
    state.counters["ratio"] = read > 0.0 ? load / read : 0.0;
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

// Every sample the level's lists name, written as a loose file where the
// demo keeps it in an archive and loaded from there; the entries loaded.
// The caller has the file layer take the files as settled at once, as are
// files installed before play (a file changed within the last seconds is
// digested at every look).
std::vector<KRSoundCacheEntry*> LoadLooseSamples(KRSoundCache& cache, double& loaded) {
    std::vector<KRSoundCacheEntry*> entries;
    for (auto& entry : cache.mvectorFXEntries) entries.push_back(entry.get());
    for (auto& [id, entry] : cache.mmapSourceEntries) entries.push_back(entry.get());
    for (auto& entry : cache.mvectorSpeechEntries) entries.push_back(entry.get());
    for (auto& [id, entry] : cache.mmapMenuEntries) entries.push_back(entry.get());
    std::vector<KRSoundCacheEntry*> loose;
    loaded = 0.0;
    for (KRSoundCacheEntry* entry : entries) {
        const std::string path = entry->GetPath();
        RFILE_fixed_path_t fixed;
        if (!RFILE_fix_path(path.c_str(), fixed)) continue;
        if (!fs::is_regular_file(fixed.name)) {
            std::vector<char> bytes;
            const bool read = QLFile::ReadNamed(path, [&](QLFile& file) {
                bytes.resize(file.mulSize);
                return file.Serialize(bytes.data(), static_cast<int>(bytes.size())) == QLFile::kNoError;
            });
            if (!read) continue;
            fs::create_directories(fs::path(fixed.name).parent_path());
            QLFile::WriteNamed(fixed.name, [&](QLFile& file) {
                return file.Serialize(bytes.data(), static_cast<int>(bytes.size())) == QLFile::kNoError;
            });
        }
        if (!entry->LoadSample(false, KRSoundCache::kKeepOnLoad)) continue;
        loose.push_back(entry);
        loaded += static_cast<double>(fs::file_size(fixed.name));
    }
    return loose;
}

// While one lives, the file layer takes the files it reads as settled.
struct SettledAtOnce {
    int64_t window = RFILE_set_settle_seconds(0);
    ~SettledAtOnce() { RFILE_set_settle_seconds(window); }
};

void BM_LoadLooseSamples(benchmark::State& state) {
    if (!ShellStart::Start("bench_saves")) return state.SkipWithError("no display for the shell");
    DemoLevel level;
    KREngine* engine = level.Engine();
    if (engine == nullptr) return state.SkipWithError("Level_01 did not load");
    if (level.mGame->mpSound == nullptr) return state.SkipWithError("no mixer");
    level.Play();
    const SettledAtOnce settled;
    double looseBytes = 0.0;
    const std::vector<KRSoundCacheEntry*> loose = LoadLooseSamples(level.mGame->mpSound->mCache, looseBytes);
    const std::string path = KRGame::QuickSavePath();
    if (!engine->WriteSavedGame(KRGame::kQuickSave, &level.mRecord)) return state.SkipWithError("the save failed");
    std::vector<char> bytes(ReadAll(path).size());
    double load = 0.0, read = 0.0, dropped = 0.0;
    for (auto _ : state) {
        if (!LoadThenRead(*engine, level.mRecord, KRGame::kQuickSave, path, bytes, load, read))
            return state.SkipWithError("the load failed");
        // A load keeps the unchanged samples; those left unused long enough
        // age out, and are loaded again for the next load, untimed.
        for (KRSoundCacheEntry* entry : loose) {
            if (entry->IsLoaded()) continue;
            dropped += 1.0;
            entry->LoadSample(false, KRSoundCache::kKeepOnLoad);
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["loose_mb"] = looseBytes / (1024.0 * 1024.0);
    state.counters["dropped"] = dropped / n;  // loose samples unloaded by a load, on average
    state.counters["load_ms"] = load / n;
    state.counters["reference_ms"] = read / n;
    state.counters["ratio"] = read > 0.0 ? load / read : 0.0;
}
BENCHMARK(BM_LoadLooseSamples)->Unit(benchmark::kMillisecond);

}  // namespace

// Level loading: the demo level "Level_00" read by KREngine::LoadStateFromFile
// behind the loading screen, as the game reads it; and a dense level of
// about 50 MB written by the level description's writer (what "qlklevel
// make" runs), beside the time to read that file's bytes alone in the same
// run, and their ratio. The loading screen's drawing is measured on its own
// (its Refresh once per hunk). Needs a display: run under
// xvfb-run -a -s "-screen 0 1280x1024x24".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "FileBytes.h"
#include "LevelDescription.h"
#include "LevelWriter.h"
#include "ScbAssembler.h"
#include "ScbWriter.h"
#include "ShellStart.h"
#include "engine/QLDrawManager.h"
#include "engine/QLFile.h"
#include "game/KRglobalOptions.h"
#include "game/VardelloWinMain.h"
#include "game/level/KREngine.h"
#include "game/level/KRLoadingScreen.h"
#include "script/QLSimpleVirtualMachine.h"

namespace {

std::set<uint32_t>& ScreenSurfaces();

QLDrawManager* Screen() {
    static QLDrawManager* manager = [] {
        if (!ShellStart::Start("bench_level")) return static_cast<QLDrawManager*>(nullptr);
        std::filesystem::current_path(VARDELLO_DEMO_DATA);
        QLFile::AddAlternatePath("");
        gGlobalOptions.SetDefaults();
        gGlobalOptions.mstrAnimationsFolder = "Data\\Animations";
        gGlobalOptions.mstrLevelsFolder = "Data\\Levels";
        // The level file's element kinds, as the game registers them.
        VardelloRegisterEngineCreators();
        auto* m = new QLDrawManager;
        m->OpenScreen(1024, 768, 1);
        for (const auto& entry : m->mmapSurfaces) ScreenSurfaces().insert(entry.first);
        return m;
    }();
    return manager;
}

// The surfaces the screen opened with; the levels' own are released
// between runs, these stay for the loading screen to draw on.
std::set<uint32_t>& ScreenSurfaces() {
    static std::set<uint32_t> numbers;
    return numbers;
}

void Release(QLDrawManager& manager) {
    std::vector<uint32_t> numbers;
    for (const auto& entry : manager.mmapSurfaces)
        if (!ScreenSurfaces().count(entry.first)) numbers.push_back(entry.first);
    for (uint32_t number : numbers) manager.DeleteSurface(number);
}

// The level file's bytes alone, through the same file layer, in one read:
// seconds, or -1 when they do not read.
double ReadSeconds(const std::string& name) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto start = std::chrono::steady_clock::now();
    Bytes bytes(static_cast<size_t>(std::filesystem::file_size("data/levels/" + lower + ".krd")));
    QLFile file;
    if (file.Open("Data\\Levels\\" + name + ".krd", QLFile::kRead) != QLFile::kNoError ||
        file.Serialize(bytes.data(), static_cast<int>(bytes.size())) != QLFile::kNoError)
        return -1;
    benchmark::DoNotOptimize(bytes.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The level's script and strings, read before its engine as the game reads
// them (KRGame::LoadLevel), so the engine binds the script's "StartUp" class
// and the load raises its events; released when the benchmark ends.
struct LevelScript {
    explicit LevelScript(const std::string& level) {
        gGlobalOptions.mstrLevelName = level;
        QLSimpleVirtualMachine::Initialize(gGlobalOptions.mstrLevelsFolder + "\\" + level);
    }
    ~LevelScript() { QLSimpleVirtualMachine::Destroy(); }
    LevelScript(const LevelScript&) = delete;
    LevelScript& operator=(const LevelScript&) = delete;
};

void BM_LoadDemoLevel(benchmark::State& state) {
    QLDrawManager* manager = Screen();
    if (manager == nullptr) return state.SkipWithError("the shell did not start (no display?)");
    const LevelScript script("Level_00");
    double load = 0, read = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            KREngine engine(manager);
            if (!engine.LoadStateFromFile("Level_00")) return state.SkipWithError("Level_00 did not load");
            load += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.PauseTiming();
        }
        // After the engine, which deletes the surfaces it knows of.
        Release(*manager);
        const double seconds = ReadSeconds("Level_00");
        if (seconds < 0) return state.SkipWithError("Level_00's bytes did not read");
        read += seconds;
        state.ResumeTiming();
    }
    state.counters["read_ms"] = 1000.0 * read / static_cast<double>(state.iterations());
    state.counters["load_over_read"] = read > 0 ? load / read : 0;
}
BENCHMARK(BM_LoadDemoLevel)->Unit(benchmark::kMillisecond);

// The AI hunks of the dense level: 500 patrol paths of 8 waypoints, 10,000
// tactical records of every kind, 100 jump areas and 1,000 script points,
// spread over the map's one motion area (sector 0).
std::string DenseAIHunks() {
    auto at = [](int i, int x, int y) {
        return std::to_string(64 + (i * x) % 3900) + "," + std::to_string(64 + (i * y) % 3900);
    };
    std::string text = "hunk WAYS\n";
    for (int path = 0; path < 500; ++path) {
        text += "path\n";
        for (int k = 0; k < 8; ++k) text += "waypoint " + at(path * 8 + k, 37, 53) + " sector=0\n";
    }
    text += "hunk AI\n";
    static const char* const kinds[] = {"rally", "ambush", "siesta", "seek", "cover", "corner", "parking"};
    for (int i = 0; i < 10000; ++i) {
        const std::string kind = kinds[i % 7];
        const std::string a = at(i, 41, 59), b = at(i + 1, 41, 59), c = at(i + 2, 41, 59);
        if (kind == "rally") text += "rally " + a + " value=5 sector=0\n";
        else if (kind == "ambush") text += "ambush " + a + " sector=0\n";
        else if (kind == "siesta") text += "siesta " + a + " direction=3 sector=0\n";
        else if (kind == "seek") text += "seek " + a + " direction=5 sector=0\n";
        else if (kind == "cover") text += "cover " + a + " " + b + " sector=0\n";
        else if (kind == "corner") text += "corner " + a + " " + b + " " + c + "\n";
        else text += "parking " + a + " " + std::to_string(100 + (i * 41) % 3800) + "," +
                     std::to_string(80 + (i * 59) % 3900) + "\n";
    }
    text += "hunk JUMP\n";
    for (int i = 0; i < 100; ++i)
        text += "jump 0\npoint " + at(i, 43, 61) + ",10,30,0\npoint " + at(i + 1, 43, 61) +
                ",10,30,0\npolygon 10,10 50,10 50,40 10,40\n";
    text += "hunk SCRP\n";
    for (int i = 0; i < 1000; ++i) text += "point " + at(i, 47, 67) + " sector=0\n";
    return text;
}

// The dense level's script: the class "StartUp" with the events its load
// raises, doing nothing.
constexpr const char* kDenseScript = R"(.class StartUp
.function Initialize params 1 retval 4 temp 4
    begin 0 4
    seti T0 0
    retval T0
.function Briefing params 0 retval 4 temp 4
    begin 0 4
    seti T0 0
    retval T0
)";

// A 4096 x 4096 map: one motion area over it and masks of 128 x 128 whose
// scattered pictures pack mostly as literal packets, up to about 50 MB (the
// mask count is 16-bit), and the AI hunks; its script and strings beside it.
std::string DenseLevel() {
    {
        std::string text = "hunk BGND\npicture dense\nsize 4096,4096\nminimap 256,256\n"
                           "hunk MOVE\nlayer\narea 0,0 0,4095 4095,4095 4095,0\nhunk MASK\nlayer\n";
        std::vector<std::string> rows(128, std::string(128, ' '));
        // A scattered pattern, so the rows pack as literal packets.
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                if (((x * 7919 + y * 104729) >> 3) % 3 == 0) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
        std::string hex;
        static const char digits[] = "0123456789ABCDEF";
        for (uint8_t byte : LevelWriter::MaskData(rows)) hex += digits[byte >> 4], hex += digits[byte & 15];
        const int masks = std::min(65535, static_cast<int>(50'000'000 / (hex.size() / 2 + 16)));
        for (int i = 0; i < masks; ++i)
            text += "mask 4 box=" + std::to_string((i * 131) % 3968) + "," + std::to_string((i * 71) % 3968) +
                    ",128,128 data=" + hex + "\n";
        text += DenseAIHunks();
        LevelDescription::Files files;
        std::string error;
        if (!LevelDescription::Make(text, "", files, &error)) std::fprintf(stderr, "dense level: %s\n", error.c_str());
        WriteFileBytes("data/levels/bench_dense.krd", files.level);
        WriteFileBytes("data/levels/dense.krm", files.background);
        ScbWriter script;
        if (!ScbAssembler::Assemble(kDenseScript, script, &error) ||
            !script.WriteTo("data/levels/bench_dense.scb", &error))
            std::fprintf(stderr, "dense level's script: %s\n", error.c_str());
        const std::string strings = "The dense level\n";
        WriteFileBytes("data/levels/bench_dense.stf", Bytes(strings.begin(), strings.end()));
    }
    return "bench_dense";
}

void BM_LoadDenseLevel(benchmark::State& state) {
    QLDrawManager* manager = Screen();
    if (manager == nullptr) return state.SkipWithError("the shell did not start (no display?)");
    const std::string name = DenseLevel();
    const LevelScript script(name);
    const std::string path = "data/levels/" + name + ".krd";
    double load = 0, read = 0, first = -1;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        {
            KREngine engine(manager);
            if (!engine.LoadStateFromFile(name)) return state.SkipWithError("the dense level did not load");
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            load += seconds;
            // The run's first load also meets the driver's first drawing and
            // the loading screen's pictures, which later loads keep.
            if (first < 0) first = seconds;
            state.PauseTiming();
        }
        Release(*manager);
        const double seconds = ReadSeconds(name);
        if (seconds < 0) return state.SkipWithError("the dense level's bytes did not read");
        read += seconds;
        state.ResumeTiming();
    }
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    state.counters["first_ms"] = 1000.0 * first;
    if (state.iterations() > 1)
        state.counters["later_ms"] = 1000.0 * (load - first) / static_cast<double>(state.iterations() - 1);
    state.counters["read_ms"] = 1000.0 * read / static_cast<double>(state.iterations());
    state.counters["load_over_read"] = read > 0 ? load / read : 0;
    // Not part of the demo folder.
    std::filesystem::remove(path);
    std::filesystem::remove("data/levels/dense.krm");
}
BENCHMARK(BM_LoadDenseLevel)->Unit(benchmark::kMillisecond)->Iterations(3);

// The loading screen's drawing alone: one Refresh of the reveal.
void BM_LoadingScreenRefresh(benchmark::State& state) {
    QLDrawManager* manager = Screen();
    if (manager == nullptr) return state.SkipWithError("the shell did not start (no display?)");
    gLoadingScreen.Initialize(18.0f);
    for (auto _ : state) {
        gLoadingScreen.mfProgress = 9.0f;
        gLoadingScreen.Refresh();
    }
    gLoadingScreen.Close();
}
BENCHMARK(BM_LoadingScreenRefresh)->Unit(benchmark::kMillisecond);

}  // namespace

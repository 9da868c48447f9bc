// The sound manager's per-frame step, KRSound::Hourglass, with all 64 mixer
// channels busy and 200 positional and ambient sources in play, beside
// bench_mixer's cost of mixing them. Two listeners: one standing still,
// where only the changed sources are re-mixed, and one moving every frame,
// where every playing source is. The mixer runs on SDL's dummy driver,
// its device paused; each frame ends with the mixer's update.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ArchiveWriter.h"
#include "FileBytes.h"
#include "SoundWriter.h"
#include "WavWriter.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/sound/KRSound.h"
#include "platform/RMIX.h"
#include "platform/zarsdlfw.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSources = 200;
constexpr int kSamples = 8;

// A scratch data folder with a sound bank of eight one-second samples and
// the clock's, empty effect and menu banks and the sound archives.
struct Level {
    Level() {
        root = fs::temp_directory_path() / ("vardello-bench-sound-" + std::to_string(std::rand()));
        fs::create_directories(root / "data" / "sounds");
        previous = fs::current_path();
        fs::current_path(root);
        QLFile::AddAlternatePath("");
        gGlobalOptions.SetDefaults();
        for (const char* archive : {"data/interface/dialogs/dialogs.pak", "data/sounds/fxs.pak",
                                    "data/sounds/expressions.pak", "data/music/music.pak"})
            ArchiveWriter().WriteTo(archive);
        WriteFileBytes("data/sounds/vardello.fxg", EffectBank{}.Build());
        WriteFileBytes("data/sounds/menu/menu.fxg", EffectBank{}.Build());
        SoundBank bank;
        for (int i = 0; i < kSamples; ++i) {
            const std::string name = "s" + std::to_string(i) + ".wav";
            bank.records.emplace_back(100 + i, name);
            std::vector<int16_t> samples(RMIX_OUTPUT_RATE, static_cast<int16_t>(100 * i));
            WriteFileBytes("data/sounds/" + name, WavWriter(1, RMIX_OUTPUT_RATE).Build(samples));
            list.sounds.push_back(100 + static_cast<uint32_t>(i));
        }
        bank.records.emplace_back(113, "s0.wav");  // the clock's
        list.sounds.push_back(113);
        WriteFileBytes("data/sounds/vardello.sbk", bank.Build());
        for (int i = 0; i < kSources; ++i) {
            SoundSourceRecord source;
            source.sample = 100 + static_cast<uint32_t>(i % kSamples);
            source.kind = static_cast<uint8_t>(i % 3);  // once, continuous, repeating
            source.longestDelay = 40;
            source.ambient = i % 10 == 0;
            source.points = {{static_cast<uint16_t>(200 + i * 13 % 900), static_cast<uint16_t>(200 + i * 7 % 500)}};
            if (i % 4 == 0) source.points.push_back({static_cast<uint16_t>(source.points[0].first + 300), 250});
            source.nearRadius = 150;
            source.farRadius = 900;
            sources.sources.push_back(source);
        }
    }
    ~Level() {
        QLFile::mvectorAlternatePath.clear();
        fs::current_path(previous);
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root, previous;
    SoundListHunk list;
    SoundSourceHunk sources;
};

int Load(KRSound& sound, int (KRSound::*load)(QLRecordReader&), const Bytes& body) {
    QLRecordReader hunk(body.data(), body.size(), "bench.krd", "hunk");
    return (sound.*load)(hunk);
}

void BM_HourglassWith200Sources(benchmark::State& state) {
    const bool moving = state.range(0) != 0;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (RMIX_init(nullptr, nullptr, nullptr) != 0) {
        state.SkipWithError("no audio device");
        return;
    }
    RMIX_suspend();
    {
        Level level;
        auto sound = std::make_unique<KRSound>(0);
        std::string error;
        sound->Initialize(error);
        if (Load(*sound, &KRSound::LoadSoundFromFile, level.list.Build()) < 0 ||
            Load(*sound, &KRSound::LoadSoundSourcesFromFile, level.sources.Build()) < 0) {
            state.SkipWithError("the level's sound hunks did not load");
        } else {
            sound->Activate();
            sound->SetListenPoint(QLGeoPoint2D(600, 400), 1.0f);
            for (int frame = 0; frame < 5; ++frame) {
                sound->Hourglass();
                RMIX_update();
            }
            int busy = 0;
            for (int i = 0; i < RMIX_MAX_CHANNELS; ++i)
                busy += RMIX_channel_is_valid(RMIX_channel_get_channel(i)) ? 1 : 0;
            state.counters["channels"] = busy;
            float x = 600.0f;
            for (auto _ : state) {
                if (moving) {
                    x = x > 700.0f ? 600.0f : x + 1.0f;
                    sound->SetListenPoint(QLGeoPoint2D(x, 400), 1.0f);
                }
                sound->Hourglass();
                RMIX_update();
            }
            state.SetItemsProcessed(state.iterations());  // frames
        }
        sound.reset();
    }
    RMIX_exit();
}
BENCHMARK(BM_HourglassWith200Sources)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

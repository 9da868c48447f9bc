// The sound's files: the first input byte picks the reader, the rest is the
// file. 0 the effect bank against a level's list, 1 the menu bank, 2 the
// sound bank against a level's list, 3 a speaker's exclamation list, then
// the bodies of the level's hunks as the level reader hands them over: 4
// "FXBK", 5 "MSIC", 6 "SND ". What was read is then looked up as a level
// would play it. The mixer runs on SDL's dummy driver.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzFolder.h"
#include "engine/QLRecordReader.h"
#include "engine/QLResourceManager.h"
#include "game/KRglobalOptions.h"
#include "game/sound/KRSound.h"
#include "game/sound/KRSoundCache.h"
#include "game/sound/KRSoundSource.h"
#include "game/sound/KRSoundSourceManager.h"
#include "geometry/QLGeoPoint3D.h"
#include "platform/RMIX.h"

namespace {

constexpr int kReaders = 7;
const char* const kFiles[4] = {"data/sounds/vardello.fxg", "data/sounds/menu/menu.fxg", "data/sounds/vardello.sbk",
                               "data/sounds/expressions/xpt07.dat"};

bool Setup() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (RMIX_init(nullptr, nullptr, nullptr) != 0) std::abort();
    RMIX_suspend();
    FuzzFolder::Enter();
    std::filesystem::create_directories("data/sounds/menu");
    std::filesystem::create_directories("data/sounds/expressions");
    gGlobalOptions.SetDefaults();
    static QLResourceManager resources;  // no wave table: every remark index is past it
    return true;
}

// A level's lists asking for the ids the seeds use and a few others.
void LevelLists(KRSoundCache& cache, int reader) {
    const uint8_t effects[] = {4, 0, 1, 0, 2, 0, 3, 0, 0xFF, 0xFF};
    const uint8_t sounds[] = {4, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 9, 0, 0, 0, 0x70, 0, 0, 0};
    QLRecordReader level(reader == 0 ? effects : sounds, reader == 0 ? sizeof effects : sizeof sounds, "level.krd",
                         "FXBK");
    if (reader == 0)
        cache.LoadFXListFromFile(level);
    else
        cache.LoadSoundListFromFile(level);
}

void LookUp(KRSoundCache& cache) {
    for (const auto& [id, group] : cache.mmapFXGroups)
        for (uint32_t material = 0; material < 8; ++material) cache.GetFXSample(id, static_cast<KRmaterial>(material));
    for (const auto& [id, entry] : cache.mmapSourceEntries) cache.GetSourceSample(id, true);
    for (const auto& [id, entry] : cache.mmapMenuEntries) cache.GetMenuSample(id);
    for (const auto& [id, group] : cache.mmapSpeechGroups) {
        cache.GetSpeech(id);
        cache.GetSpeechVariant(id, 1);
    }
    for (uint32_t pool = 0; pool < 3; ++pool) cache.GetMusic(pool, static_cast<uint16_t>(cache.GetMusicCount(pool)));
    cache.UpdateCacheState();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    (void)ready;
    if (size == 0) return 0;
    const int reader = data[0] % kReaders;
    if (reader < 4) {
        FuzzFolder::Write(kFiles[reader], data + 1, size - 1);
        KRSoundCache cache;
        if (reader == 0 || reader == 2) LevelLists(cache, reader);
        if (reader == 1) cache.LoadMenuSounds();
        if (reader == 3) cache.LoadExclamationsForProfile("XPT07.dat", 7u << 16);
        LookUp(cache);
        std::remove(kFiles[reader]);
        return 0;
    }

    KRSound sound(0);
    std::string error;
    sound.Initialize(error);
    QLRecordReader hunk(data + 1, size - 1, "level.krd", reader == 4 ? "FXBK" : reader == 5 ? "MSIC" : "SND ");
    const int read = reader == 4   ? sound.LoadSoundFromFile(hunk)
                     : reader == 5 ? sound.LoadMusicFromFile(hunk)
                                   : sound.LoadSoundSourcesFromFile(hunk);
    if (read > static_cast<int>(size - 1) || (read >= 0) != !hunk.Failed()) std::abort();
    LookUp(sound.mCache);
    sound.Activate();
    sound.SetListenPoint(QLGeoPoint2D(300, 200), 1.0f);
    for (int frame = 0; frame < 3; ++frame) sound.Hourglass();
    for (KRSoundSource* source : sound.mpSourceManager->mvectorSources)
        if (source != nullptr) source->GetNoiseCoveringVolumeFor(QLGeoPoint3D(310, 190, 5));
    // The end of the level: every channel and sample given back.
    sound.Deactivate(true);
    RMIX_update();
    return 0;
}

// Whole level files: the input is "Data\Levels\fuzz.krd", read by the
// level engine's LoadStateFromFile behind the loading screen, with the
// sound manager taking its sound hunks, on a started shell (so it runs
// under a display, e.g. xvfb-run). A fixed background "fuzz.krm" lies
// beside it, and a fixed strings file "fuzz.stf". The demo data's
// catalogues, sprites, sounds and backgrounds lie there too, so the demo
// levels (among the seeds) are read whole, and every element kind the game
// registers is built by its own creator. Each input gets a fresh engine;
// its surfaces and the loading screen are given back after it.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ActorWalkLevel.h"
#include "FuzzFolder.h"
#include "StillGame.h"
#include "engine/QLDrawManager.h"
#include "game/KRglobalOptions.h"
#include "game/VardelloWinMain.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRLirae.h"
#include "game/characters/KRPellam.h"
#include "game/characters/KRQuintaro.h"
#include "game/characters/KRTobin.h"
#include "game/characters/KRYsolde.h"
#include "game/level/KRElementFactory.h"
#include "game/level/KREngine.h"
#include "game/level/KRLoadingScreen.h"
#include "game/sound/KRSound.h"
#include "platform/RMIX.h"
#include "platform/zarsdlfw_pace.h"

namespace {

QLDrawManager* gDraw = nullptr;

// The loading screen presents a frame per refresh: a clock that never
// waits keeps the pace from sleeping between them.
int64_t gMicros = 0;
const zarsdlfw_clock_t kNoWait = {[] { return gMicros += ZARSDLFW_FRAME_MICROS; }, [](int64_t) {}};

// A 512 x 512 raw 16-bit picture (a map of 8 x 8 blocks): the background
// the seeds name.
void WriteBackground() {
    std::vector<uint8_t> file = {0, 2, 0, 2, 0, 0, 0, 0, 0, 0, 8, 0};
    for (int i = 0; i < 512 * 512; ++i) {
        file.push_back(static_cast<uint8_t>(i * 7));
        file.push_back(static_cast<uint8_t>(i));
    }
    FuzzFolder::Write("data/levels/fuzz.krm", file.data(), file.size());
}

// A character as the level builds it, drawn by nobody.
template <class Base>
class Character : public Base {
public:
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
};

KRElement* MakeCharacter(KREngine&, uint16_t kind) {
    switch (kind) {
        case 1: return new Character<KRBrannock>;
        case 2: return new Character<KRPellam>;
        case 3: return new Character<KRTobin>;
        case 4: return new Character<KRYsolde>;
        case 5: return new Character<KRQuintaro>;
        default: return new Character<KRLirae>;
    }
}

// The demo data's catalogues (the six characters' and the villains'
// profiles, their weapons), sprites, sounds and level backgrounds; then
// the walker's animation, also an effect's.
void WriteData() {
    namespace fs = std::filesystem;
    const fs::path demo = fs::path(VARDELLO_DEMO_DATA) / "data";
    for (const char* folder : {"configuration", "characters", "animations", "sounds", "music"})
        fs::copy(demo / folder, fs::path("data") / folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const auto& entry : fs::directory_iterator(demo / "levels"))
        if (entry.path().extension() == ".krm")
            fs::copy_file(entry.path(), fs::path("data/levels") / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
    gGlobalOptions.mstrConfigurationFolder = "Data\\Configuration";
    gGlobalOptions.mstrCharactersFolder = "Data\\Characters";
    gGlobalOptions.mstrAnimationsFolder = "Data\\Animations";
    const Bytes walker = ActorWalkerSprite();
    FuzzFolder::Write("data/characters/walker.krf", walker.data(), walker.size());
    FuzzFolder::Write("data/animations/walker.krf", walker.data(), walker.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FuzzFolder::TakeArguments(argc, argv);
    FuzzFolder::StillGame();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    gDraw = FuzzFolder::StartScreen(64, 48);
    zarsdlfw_set_clock(&kNoWait);
    if (RMIX_init(nullptr, nullptr, nullptr) != 0) std::abort();
    RMIX_suspend();
    gGlobalOptions.SetDefaults();
    std::filesystem::create_directories("data/levels");
    WriteBackground();
    // Every element kind and engine manager as the game registers them, the
    // characters drawn by nobody; the level's strings are a fixed file
    // beside it, read as every level load reads them.
    VardelloRegisterEngineCreators();
    KRElementFactory::RegisterRange(1, 6, MakeCharacter);
    WriteData();
    gGlobalOptions.mstrLevelName = "fuzz";
    static const char kStrings[] = "The yard\nThe lane\r\n";
    FuzzFolder::Write("data/levels/fuzz.stf", reinterpret_cast<const uint8_t*>(kStrings), sizeof kStrings - 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder::Write("data/levels/fuzz.krd", data, size);
    {
        KRSound sound(0);
        std::string error;
        sound.Initialize(error);
        KREngine engine(gDraw, &sound);
        engine.LoadStateFromFile("fuzz");
        sound.Deactivate(true);
    }
    gLoadingScreen.Close();
    std::vector<uint32_t> numbers;
    for (const auto& entry : gDraw->mmapSurfaces) numbers.push_back(entry.first);
    for (uint32_t number : numbers)
        if (number != 0) gDraw->DeleteSurface(number);
    RMIX_update();
    return 0;
}

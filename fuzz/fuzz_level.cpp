// Whole level files: the input is "Data\Levels\fuzz.krd", read by the
// level engine's LoadStateFromFile behind the loading screen, with the
// sound manager taking its sound hunks, on a started shell (so it runs
// under a display, e.g. xvfb-run). A fixed background "fuzz.krm" lies
// beside it, and a fixed strings file "fuzz.stf". Each input gets a fresh engine; its surfaces and the loading
// screen are given back after it.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ActorWalkLevel.h"
#include "CatalogWriter.h"
#include "FuzzFolder.h"
#include "engine/QLDrawManager.h"
#include "game/KRglobalOptions.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRLirae.h"
#include "game/characters/KRPellam.h"
#include "game/characters/KRPsychoanalyst.h"
#include "game/characters/KRQuintaro.h"
#include "game/characters/KRTobin.h"
#include "game/characters/KRYsolde.h"
#include "game/level/KRElementFactory.h"
#include "game/level/KREngine.h"
#include "game/level/KRLoadingScreen.h"
#include "game/objects/KRArmsTrader.h"
#include "game/objects/KRElementFX.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRElementTarget.h"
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

// The six characters' profiles and weapon 3, and the walker's animation,
// also an effect's.
void WriteCharacters() {
    gGlobalOptions.mstrConfigurationFolder = "Data\\Configuration";
    gGlobalOptions.mstrCharactersFolder = "Data\\Characters";
    std::filesystem::create_directories("data/configuration");
    std::filesystem::create_directories("data/characters");
    CatalogFile weapons, characters;
    if (!CatalogFile::Parse("weapons\nfirearm 3 Revolver magazine=6 maxheat=300 heatup=50 cooling=40\n", weapons,
                            nullptr) ||
        !CatalogFile::Parse("characters\ncharacter -2 B weapon=3\ncharacter -3 T weapon=3\ncharacter -4 P weapon=3\n"
                            "character -5 Y weapon=3\ncharacter -6 Q weapon=3\ncharacter -7 L weapon=3\n",
                            characters, nullptr))
        std::abort();
    for (const auto& [path, bytes] : {std::pair{"data/configuration/weapons.dat", weapons.Build()},
                                      std::pair{"data/configuration/characters.dat", characters.Build()},
                                      std::pair{"data/characters/walker.krf", ActorWalkerSprite()}})
        FuzzFolder::Write(path, bytes.data(), bytes.size());
    // The same frames as an effect's, for a patch's effect.
    gGlobalOptions.mstrAnimationsFolder = "Data\\Animations";
    std::filesystem::create_directories("data/animations");
    const Bytes walker = ActorWalkerSprite();
    FuzzFolder::Write("data/animations/walker.krf", walker.data(), walker.size());
    KRArmsTrader::RegisterEngineCreator();
    KRPsychoanalyst::RegisterEngineCreator();
    KRElementFactory::RegisterRange(1, 6, MakeCharacter);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    gDraw = FuzzFolder::StartScreen(64, 48);
    zarsdlfw_set_clock(&kNoWait);
    if (RMIX_init(nullptr, nullptr, nullptr) != 0) std::abort();
    RMIX_suspend();
    gGlobalOptions.SetDefaults();
    std::filesystem::create_directories("data/levels");
    WriteBackground();
    // Effects are built by the factory; the level's strings are a fixed
    // file beside it, read as every level load reads them.
    KRElementFX::RegisterCreator();
    KRElementObject::RegisterCreator();
    KRElementTarget::RegisterCreator();
    KRElementActorHorse::RegisterCreator();
    WriteCharacters();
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

// Whole saved games: the input is a save file in the active profile's save
// folder, read by the level engine into "Level_01" of the demo data, as
// the load screen and the quick load read one, with a villain added. The game object is built
// once, on a started shell (so it runs under a display, e.g. xvfb-run);
// after each input the level's restart point is read back, as the game
// does after a failed load, so every input meets the same level. That
// read must succeed whatever the input left behind.
//
// The seeds are written here by the engine itself, since a save needs the
// level loaded: the level as it starts, the level played a few ticks on
// (Pellam walking, globals set) and that save's damaged variants (`qlksave
// damaged`), and Brannock (added beside the villain) with the villain on
// his shoulder, into the first corpus folder on the command line.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "SavedGameDamage.h"
#include "engine/QLDrawManager.h"
#include "engine/QLResourceManager.h"
#include "game/KRglobalOptions.h"
#include "game/VardelloWinMain.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRElementActorPC.h"
#include "LevelWriter.h"
#include "engine/QLRecordReader.h"
#include "game/level/KREngine.h"
#include "game/objects/KRPowderMark.h"
#include "game/villain/KRElementActorNPCVillain.h"
#include "game/session/KRGame.h"
#include "game/session/KRPlayerProfileManager.h"
#include "game/sound/KRSound.h"
#include "game/sprite/KRSprite.h"
#include "platform/RMIX.h"
#include "platform/zarsdlfw.h"
#include "ui/input/QLThreadedInput.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

KRGame* gGame = nullptr;
KRSound* gSound = nullptr;
QLResourceManager* gResources = nullptr;
QLThreadedInput* gInput = nullptr;
KRrawInput gRecord{};
// The two added to the level's elements.
KRBrannock* gBrannock = nullptr;
KRElementActorHuman* gVillain = nullptr;

// libFuzzer ends the process with exit(): the game goes first, so that the
// path finder's worker is joined before the statics it waits on (its wake-up
// event) are destroyed; a condition variable destroyed under a waiter never
// returns. Then what the game used, as the game loop tears down.
void TearDown() {
    delete gGame;
    gGame = nullptr;
    delete gInput;
    gInput = nullptr;
    delete gSound;
    gSound = nullptr;
    delete gResources;
    gResources = nullptr;
    RMIX_exit();
}

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The first folder among the arguments: where libFuzzer reads its corpus
// and writes new inputs. Every corpus folder is made: libFuzzer refuses a
// missing one, and the seed stage writes none for this target.
std::string CorpusFolder(int argc, char** argv) {
    std::string first;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') continue;
        fs::create_directories(argv[i]);
        if (first.empty()) first = argv[i];
    }
    return first;
}

void WriteSeeds(KREngine& engine, const std::string& folder) {
    if (folder.empty()) return;
    const auto seed = [&](const std::string& name, const Bytes& bytes) {
        FuzzFolder::Write(folder + "/seed-" + name, bytes.data(), bytes.size());
    };
    // Saves with the input record, as the quick save and the save screen
    // write them (the restart point has none).
    if (!engine.Serialize("start", &gRecord, true)) std::abort();
    seed("start", ReadAll(KRGame::SaveFolder() + "start"));
    engine.StateSelectActor(2);
    if (engine.mpPellam != nullptr) {
        const QLGeoPoint2D start = engine.mpPellam->mpSprite->mPositionMap;
        engine.PerformGroupMove(gRecord, QLGeoPoint2D(start.x - 90.0f, start.y + 40.0f), 3);
    }
    engine.marrayScriptGlobals.Resize(3);
    engine.marrayScriptGlobals[1] = -7;
    for (int tick = 0; tick < 12; ++tick) engine.PerformHourglass();
    if (!engine.Serialize("played", &gRecord, true)) std::abort();
    const Bytes played = ReadAll(KRGame::SaveFolder() + "played");
    seed("played", played);
    for (const auto& [name, bytes] : DamagedSavedGames(played)) seed("played-" + name, bytes);
    // A powder trail burning when saved: its flame front, links and fuses.
    if (auto* trail = dynamic_cast<KRPowderMark*>(engine.mpPowderMark.get())) {
        for (int i = 0; i < 12; ++i) trail->AddPowderMark(QLGeoPoint3D(300.0f + 5.0f * i, 300.0f, 0.0f), nullptr, 0, true);
        trail->Start(0);
        for (int tick = 0; tick < 3; ++tick) engine.PerformHourglass();
        if (trail->mbBurning == 0 || !engine.Serialize("burning", &gRecord, true)) std::abort();
        seed("burning", ReadAll(KRGame::SaveFolder() + "burning"));
        trail->ClearMark();
    }
    // Brannock carrying the villain, his knife thrown.
    KRBrannock* brannock = gBrannock;
    KRElementActorHuman* villain = gVillain;
    if (brannock != nullptr && villain != nullptr) {
        villain->SetCarrier(brannock);
        brannock->mpCarriedBody = villain;
        brannock->SetStates(KRpostureCarrying, 0);
        brannock->mubHasKnife = 0;
        if (!engine.Serialize("brannock", &gRecord, true)) std::abort();
        seed("brannock", ReadAll(KRGame::SaveFolder() + "brannock"));
    }
}

// Brannock's saved layer: he stands in the yard with his own sprite, so
// every save of the level carries his record.
class FuzzBrannock : public KRBrannock {
public:
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
};

void AddBrannock(KREngine& engine) {
    LevelWriter::Character line;
    line.file = "brannock";
    line.profile = "brannock";
    line.x = 380;
    line.y = 240;
    const Bytes record = LevelWriter::CharacterRecord(line);
    QLRecordReader reader(record.data(), record.size(), "fuzz", "Brannock");
    auto* brannock = new FuzzBrannock;
    if (brannock->LoadStateFromFile(reader) != static_cast<int>(record.size())) std::abort();
    engine.marrayElements.InsertLast(brannock);
    engine.mulLevelElementCount = static_cast<uint32_t>(engine.marrayElements.Count());
    brannock->mpSprite->ComputePositionAll();
    gBrannock = brannock;
}

// AI save blocks: a villain of the demo's first profile stands in the
// yard, so every save of the level carries his record.
void AddVillain(KREngine& engine) {
    LevelWriter::Villain line;
    line.npc.body.file = "pellam";
    line.npc.body.profile = "pellam";
    line.npc.body.x = 420;
    line.npc.body.y = 260;
    line.profile = 101;
    const Bytes record = LevelWriter::VillainRecord(line);
    QLRecordReader reader(record.data(), record.size(), "fuzz", "villain");
    auto* villain = new KRElementActorNPCVillain;
    if (villain->LoadStateFromFile(reader) != static_cast<int>(record.size())) std::abort();
    engine.marrayElements.InsertLast(villain);
    engine.mulLevelElementCount = static_cast<uint32_t>(engine.marrayElements.Count());
    villain->mpSprite->ComputePositionAll();
    villain->mlistThem.InsertLast(engine.mpPellam);
    villain->mposPost = KRposition{420.0f, 260.0f, nullptr, 0};
    gVillain = villain;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    FuzzFolder::StartScreen(1024, 768);
    if (RMIX_init(nullptr, nullptr, nullptr) != 0) std::abort();
    RMIX_suspend();
    fs::copy(VARDELLO_DEMO_DATA, fs::current_path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    gGlobalOptions.SetDefaults();
    gGlobalOptions.mstrSavePrefix = FuzzFolder::PrefPath();
    VardelloRegisterEngineCreators();
    KRPlayerProfileManager& profiles = KRPlayerProfileManager::mInstance;
    if (!profiles.Load() || profiles.GetActiveProfile() == nullptr) std::abort();
    KRPlayerProfile& profile = *profiles.GetActiveProfile();
    profile.mKeyConfig.SetToPreset(0);
    profile.mGraphicConfig.mvectorResolution = QLGeoVector2D(1024, 768);
    gResources = new QLResourceManager;
    gResources->AttachResourceFile("Data\\Interface\\default.res");
    gResources->AttachResourceFile("Data\\Interface\\Texts.res");
    gSound = new KRSound(0);
    std::string error;
    gSound->Initialize(error);
    gInput = new QLThreadedInput;
    gGame = new KRGame("Level_01", gInput, gSound, gResources);
    std::atexit(TearDown);
    if (!gGame->mbLevelLoaded) std::abort();
    KREngine& engine = *gGame->mpEngine;
    AddVillain(engine);
    AddBrannock(engine);
    if (!engine.Serialize(KRGame::RestartPointName(), nullptr, true)) std::abort();
    WriteSeeds(engine, CorpusFolder(*argc, *argv));
    if (!engine.Serialize(KRGame::RestartPointName(), nullptr, false)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder::Write(KRGame::SaveFolder() + "fuzz", data, size);
    KREngine& engine = *gGame->mpEngine;
    engine.Serialize("fuzz", &gRecord, false);
    if (!engine.Serialize(KRGame::RestartPointName(), nullptr, false)) std::abort();
    RMIX_update();
    return 0;
}

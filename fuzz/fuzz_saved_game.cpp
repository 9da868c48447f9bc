// Whole saved games: the input is a save file in the active profile's save
// folder, read by the level engine into a level of the demo data, as the
// load screen and the quick load read one. The level is "Level_01" (the
// farmyard: townsfolk and animals), or the one VARDELLO_FUZZ_LEVEL names:
// "Level_02" (all six characters, villains, horses, patches) or "Level_03"
// (villains, the train with its parts on its rails, patches). The game
// object is built once, on a started shell (so it runs under a display,
// e.g. xvfb-run), with the menus' object, whose objectives list the level's
// script fills and the save's objectives row reads; after each input the
// level's restart point is read back, as the game does after a failed
// load, so every input meets the same level. That read must succeed
// whatever the input left behind, and give the level the restart point
// read alone gives, reference for reference (LevelReferences.h, which
// names sound sources too): a read that leaves something of itself to the
// next shows as a wrong pointer.
//
// Built as fuzz_game_load, the input goes through the game's own load,
// `KRGame::LoadSavedGame`: the input read, and when that fails, the save
// told foreign or damaged and, when the read changed the level, the restart
// point read in its place, or (an input whose last byte is odd) first the
// level's other save, a good quick save of its start.
//
// With a file on the command line in place of a folder, the target reads
// that input alone (an input CI kept from a failed run) and ends; the
// level is then the one the input's name holds ("Level_02" in
// "saved_game@Level_02-crash-…", as scripts/fuzz keeps it) unless
// VARDELLO_FUZZ_LEVEL names one. The target says which level it reads into.
//
// The seeds are written here by the engine itself, since a save needs the
// level loaded: the level as it starts, the level played a few ticks on
// (the first character walking, globals set), that save cut short at each
// row and section and otherwise damaged (`qlksave damaged`), that save as
// each older version the reader accepts writes it, a powder trail burning
// (and that save cut between the sound row and the trail's), Brannock with
// a villain on his shoulder where the level has both, and a failed path
// request aimed at a thrown stick or flask, into the first corpus folder
// on the command line. They are plain saves of the demo level, so
// `qlksave dump SEED DEMO_FOLDER` lists their rows.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "LevelReferences.h"
#include "SavedGameDamage.h"
#include "engine/QLFile.h"
#include "engine/QLResourceManager.h"
#include "game/KRglobalOptions.h"
#include "game/VardelloWinMain.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRElementActorPC.h"
#include "game/characters/KRPellam.h"
#include "game/characters/KRTobin.h"
#include "game/level/KREngine.h"
#include "game/menus/KRMenu.h"
#include "game/objects/KRPowderMark.h"
#include "game/session/KRGame.h"
#include "game/session/KRPlayerProfileManager.h"
#include "game/session/KRQuickSaveGame.h"
#include "game/sound/KRSound.h"
#include "game/spatial/KRpathRequest.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRElementActorNPCVillain.h"
#include "platform/RMIX.h"
#include "ui/input/QLThreadedInput.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

KRGame* gGame = nullptr;
KRMenu* gMenu = nullptr;
KRSound* gSound = nullptr;
QLResourceManager* gResources = nullptr;
QLThreadedInput* gInput = nullptr;
KRrawInput gRecord{};
// The level's references with the restart point read alone.
std::vector<std::string> gRestartReferences;

// libFuzzer ends the process with exit(): the game goes first, so that the
// path finder's worker is joined before the statics it waits on (its wake-up
// event) are destroyed; a condition variable destroyed under a waiter never
// returns. Then what the game used, as the game loop tears down.
void TearDown() {
    delete gGame;
    gGame = nullptr;
    delete gMenu;
    gMenu = nullptr;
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
// and writes new inputs, and the seeds go.
std::string CorpusFolder() {
    const std::vector<std::string>& folders = FuzzFolder::CorpusFolders();
    return folders.empty() ? std::string() : folders.front();
}

// The level the saves are read into: VARDELLO_FUZZ_LEVEL's, else the one
// the replayed inputs' names hold, else "Level_01". Inputs of two levels
// cannot be replayed in one run.
std::string ChosenLevel(const char* program) {
    const char* chosen = std::getenv("VARDELLO_FUZZ_LEVEL");
    if (chosen != nullptr && *chosen != '\0') return chosen;
    const std::regex levelName("Level_[0-9][0-9]");
    std::string named;
    for (const std::string& input : FuzzFolder::InputFiles()) {
        const std::string name = fs::path(input).filename().string();
        std::smatch match;
        if (!std::regex_search(name, match, levelName)) continue;
        const std::string level = match.str();
        if (!named.empty() && level != named) {
            std::fprintf(stderr, "%s: the inputs are saves of %s and of %s; replay each level's alone.\n", program,
                         named.c_str(), level.c_str());
            std::exit(1);
        }
        named = level;
    }
    return named.empty() ? "Level_01" : named;
}

// Every version the reader takes whose rows differ from its neighbours':
// the optional rows come in at 257, 264, 268, 272, 277, 280, 281 and 294;
// 256 has none of them, and a version below 256 has all.
constexpr int32_t kOlderVersions[] = {294, 281, 280, 277, 272, 268, 264, 257, 256, 255};

// The save as the engine writes it under `name`, its bytes.
Bytes Save(KREngine& engine, const std::string& name) {
    if (!engine.Serialize(name, &gRecord, true)) std::abort();
    return ReadAll(KRGame::SaveFolder() + name);
}

// The rows of the save `name`, as a whole read of it maps them.
std::vector<KREngine::SavedRow> RowsOf(KREngine& engine, const std::string& name) {
    std::vector<KREngine::SavedRow> rows;
    engine.mpSavedRows = &rows;
    const bool read = engine.Serialize(name, &gRecord, false);
    engine.mpSavedRows = nullptr;
    if (!read) std::abort();
    return rows;
}

// The save cut short inside each row and section (three bytes in, where a
// field is half read), then damaged in its header.
std::vector<std::pair<std::string, Bytes>> DamagedSeeds(KREngine& engine, const std::string& name, const Bytes& save) {
    std::vector<std::pair<std::string, Bytes>> seeds;
    std::set<uint64_t> cuts;
    for (const KREngine::SavedRow& row : RowsOf(engine, name)) {
        const uint64_t cut = row.mullOffset + 3;
        if (cut >= save.size() || !cuts.insert(cut).second) continue;
        seeds.emplace_back("cut" + std::to_string(cut), Bytes(save.begin(), save.begin() + static_cast<std::ptrdiff_t>(cut)));
    }
    for (auto& [damage, bytes] : DamagedSavedGames(save))
        if (damage.rfind("cut", 0) != 0) seeds.emplace_back(damage, std::move(bytes));
    return seeds;
}

// The save cut three bytes into its row named `row`; empty without one.
Bytes CutInRow(KREngine& engine, const std::string& name, const Bytes& save, const std::string& row) {
    for (const KREngine::SavedRow& r : RowsOf(engine, name))
        if (r.mstrName == row && r.mullOffset + 3 < save.size())
            return Bytes(save.begin(), save.begin() + static_cast<std::ptrdiff_t>(r.mullOffset + 3));
    return {};
}

// The level's Brannock and its first villain, when it has both.
KRBrannock* LevelBrannock(KREngine& engine) {
    return engine.mpBrannock != nullptr ? dynamic_cast<KRBrannock*>(KRElementOf(engine.mpBrannock)) : nullptr;
}

KRElementActorNPCVillain* LevelVillain(KREngine& engine) {
    for (KRElement* element : engine.marrayElements)
        if (auto* villain = dynamic_cast<KRElementActorNPCVillain*>(element)) return villain;
    return nullptr;
}

void WriteSeeds(KREngine& engine, const std::string& folder) {
    if (folder.empty()) return;
    const auto seed = [&](const std::string& name, const Bytes& bytes) {
        FuzzFolder::Write(folder + "/seed-" + engine.mstrLevelName + "-" + name, bytes.data(), bytes.size());
    };
    // Saves with the input record, as the quick save and the save screen
    // write them (the restart point has none).
    seed("start", Save(engine, "start"));
    const KRElement* first = nullptr;
    for (KRElementActorPC* character : {engine.mpPellam, engine.mpBrannock})
        if (character != nullptr && first == nullptr) first = KRElementOf(character);
    if (first != nullptr) {
        engine.StateSelectActor(engine.mpPellam != nullptr ? 2 : 1);
        const QLGeoPoint2D start = first->mpSprite->mPositionMap;
        engine.PerformGroupMove(gRecord, QLGeoPoint2D(start.x - 90.0f, start.y + 40.0f), 3);
    }
    engine.marrayScriptGlobals.Resize(3);
    engine.marrayScriptGlobals[1] = -7;
    for (int tick = 0; tick < 12; ++tick) engine.PerformHourglass();
    const Bytes played = Save(engine, "played");
    seed("played", played);
    for (const auto& [name, bytes] : DamagedSeeds(engine, "played", played)) seed("played-" + name, bytes);
    for (const int32_t version : kOlderVersions) {
        engine.mlSaveVersion = version;
        const Bytes old = Save(engine, "old");
        engine.mlSaveVersion = 295;
        seed("version" + std::to_string(version), old);
    }
    // A powder trail burning when saved: its flame front, links and fuses.
    if (auto* trail = dynamic_cast<KRPowderMark*>(engine.mpPowderMark.get())) {
        const QLGeoPoint2D at = first != nullptr ? first->mpSprite->mPositionMap : QLGeoPoint2D(300.0f, 300.0f);
        for (int i = 0; i < 12; ++i) trail->AddPowderMark(QLGeoPoint3D(at.x + 5.0f * i, at.y, 0.0f), nullptr, 0, true);
        trail->Start(0);
        for (int tick = 0; tick < 3; ++tick) engine.PerformHourglass();
        if (trail->mbBurning == 0) std::abort();
        const Bytes burning = Save(engine, "burning");
        seed("burning", burning);
        // Cut past the sound row, which deletes the fuses' sources, and
        // before the trail's row, which names them again.
        if (const Bytes cut = CutInRow(engine, "burning", burning, "created elements"); !cut.empty())
            seed("burning-cut", cut);
        trail->ClearMark();
    }
    // Brannock carrying a villain, his knife thrown.
    KRBrannock* brannock = LevelBrannock(engine);
    KRElementActorNPCVillain* villain = LevelVillain(engine);
    if (brannock != nullptr && villain != nullptr) {
        villain->SetCarrier(brannock);
        brannock->mpCarriedBody = villain;
        brannock->SetStates(KRpostureCarrying, 0);
        brannock->mubHasKnife = 0;
        seed("brannock", Save(engine, "brannock"));
    }
    // A path request that found no path, aimed at a stick or flask thrown
    // (an element the file makes again, so its target is resolved after
    // the created elements' row), else at the first actor.
    KRElementActorPC* thrower = engine.mpTobin != nullptr ? engine.mpTobin : engine.mpPellam;
    if (KRElement* by = KRElementOf(thrower); by != nullptr && !engine.marrayActors.IsEmpty()) {
        const int before = engine.marrayElements.Count();
        const QLGeoVector3D& from = by->mpSprite->mPosition3D;
        const QLGeoPoint3D aim(from.x + 120.0f, from.y + 40.0f, from.z);
        if (auto* tobin = dynamic_cast<KRTobin*>(by))
            tobin->ThrowDynamite(aim);
        else if (auto* pellam = dynamic_cast<KRPellam*>(by))
            pellam->ThrowFlask(aim);
        auto* request = new KRpathRequest;
        request->mpActor = engine.marrayActors[0];
        request->mpTarget = engine.marrayElements.Count() > before ? engine.marrayElements[before] : by;
        request->mulCommand = 195;
        request->mStart = engine.marrayActors[0]->mpSprite->mPositionMap;
        request->mGoal = request->mpTarget->mpSprite->mPositionMap;
        request->mulFailureTick = engine.mulTick;
        engine.mlstFailedPathRequests.InsertLast(request);
        seed("failed-request", Save(engine, "failed-request"));
    }
}

// The level is the restart point's, as that file read alone gives it.
void ExpectRestartReferences(const KREngine& engine) {
    const std::vector<std::string> found = LevelReferences(engine);
    if (found == gRestartReferences) return;
    size_t at = 0;
    while (at < found.size() && at < gRestartReferences.size() && found[at] == gRestartReferences[at]) ++at;
    std::fprintf(stderr, "The restart point read after this input is not the one read alone: \"%s\" where it has \"%s\"\n",
                 at < found.size() ? found[at].c_str() : "(nothing)",
                 at < gRestartReferences.size() ? gRestartReferences[at].c_str() : "(nothing)");
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FuzzFolder::TakeArguments(argc, argv);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string level = ChosenLevel((*argv)[0]);
    std::fprintf(stderr, "%s: the saves are read into %s.\n", (*argv)[0], level.c_str());
    FuzzFolder::StartScreen(1024, 768);
    if (RMIX_init(nullptr, nullptr, nullptr) != 0) std::abort();
    RMIX_suspend();
    fs::copy(VARDELLO_DEMO_DATA, fs::current_path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    gGlobalOptions.SetDefaults();
    // A kept input's name holds its level: one the demo data lacks is the
    // replayer's slip, not a fault of the reader.
    if (!QLFile::Exists(gGlobalOptions.mstrLevelsFolder + "\\" + level + ".krd")) {
        std::fprintf(stderr, "%s: the demo data has no level %s to read the saves into.\n", (*argv)[0], level.c_str());
        std::exit(1);
    }
    gGlobalOptions.mstrSavePrefix = FuzzFolder::PrefPath();
    // The level's script strings are read by this name.
    gGlobalOptions.mstrLevelName = level;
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
    // The menus' object before the level, whose script lists its
    // objectives there.
    gMenu = new KRMenu(nullptr);
    gGame = new KRGame(level, gInput, gSound, gResources);
    std::atexit(TearDown);
    if (!gGame->mbLevelLoaded) {
        std::fprintf(stderr, "%s: the demo level %s could not be loaded (VARDELLO_FUZZ_LOG=1 shows why).\n", (*argv)[0],
                     level.c_str());
        std::exit(1);
    }
    KREngine& engine = *gGame->mpEngine;
    if (!engine.Serialize(KRGame::RestartPointName(), nullptr, true)) std::abort();
#ifdef VARDELLO_FUZZ_GAME_LOAD
    // A good quick save of the level's start, the level's other save that
    // the game's load may go on from when an input fails.
    if (!engine.Serialize(KRGame::kQuickSave, &gRecord, true)) std::abort();
    if (KRQuickSaveGame* quick = profile.GetQuickSaveGame()) {
        quick->ReflectFromSaveGameFile();
        profile.mulCurrentLevel = quick->mulLevel;
    }
#endif
    WriteSeeds(engine, CorpusFolder());
    if (!engine.Serialize(KRGame::RestartPointName(), nullptr, false)) std::abort();
    gRestartReferences = LevelReferences(engine);
    for (const std::string& line : gRestartReferences)
        if (line.find(": gone") != std::string::npos) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder::Write(KRGame::SaveFolder() + "fuzz", data, size);
    KREngine& engine = *gGame->mpEngine;
#ifdef VARDELLO_FUZZ_GAME_LOAD
    // An input whose last byte is odd is loaded as "Play episode" loads
    // one: when it fails, the game goes on from the level's other save.
    const bool otherSaves = size > 0 && (data[size - 1] & 1) != 0;
    // The restart point is whole: the game's load always ends in a level.
    if (!gGame->LoadSavedGame("fuzz", &gRecord, "fuzz", otherSaves)) std::abort();
    // Refused, the level is the restart point's already: fallen back to it,
    // or left as the last input left it (another level's file, or one
    // refused at its header); gone on from the other save, it is read next.
    const bool fellBack = !gGame->mwstrLoadNotice.empty();
    gGame->mwstrLoadNotice.clear();
    if ((!fellBack || otherSaves) && !engine.Serialize(KRGame::RestartPointName(), nullptr, false)) std::abort();
#else
    engine.Serialize("fuzz", &gRecord, false);
    if (!engine.Serialize(KRGame::RestartPointName(), nullptr, false)) std::abort();
#endif
    ExpectRestartReferences(engine);
    RMIX_update();
    return 0;
}

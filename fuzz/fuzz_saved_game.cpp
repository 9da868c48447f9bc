// Whole saved games: the input is a save file in the active profile's save
// folder, read by the level engine into a level of the demo data, as the
// load screen and the quick load read one. The level is "Level_01" (the
// farmyard: townsfolk and animals), or the one VARDELLO_FUZZ_LEVEL names:
// "Level_02" (all six characters, villains, horses, patches) or "Level_03"
// (villains, the train with its parts and sounds on its rails, patches). The
// game object is built once, on a started shell (so it runs under a display,
// e.g. xvfb-run), with the menus' object, whose objectives list the level's
// script fills and the save's objectives row reads.
//
// Each input is read onto the base: the level played a few ticks on and
// saved as the game saves it, holding what a read must let go of: an
// object thrown (an element made in play, which a read deletes) and
// Lirae's peanut, in every field that keeps a made element across frames
// (PlayBase says which), Brannock carrying a villain, the train's sounds
// and a powder trail burning, where the level has them. What a save
// cannot hold (the input's targets, a villain's foes, an NPC's attacker,
// bottle and carried object) aims at the thrown object in memory. Right after
// the input's own read,
// failed or whole, before any other read, the references are walked
// (LevelReferences.h, sound sources too): one that names what is gone
// fails the input. Then,
// when the read changed the level, the base is read back and must give the
// references it gives read alone: a read that leaves something of itself
// to the next shows as a wrong pointer.
//
// Built as fuzz_game_load, the input goes through the game's own load,
// `KRGame::LoadSavedGame`: the input read, and when that fails, the save
// told foreign or damaged and, when the read changed the level, the restart
// point read in its place, or (an input whose last byte is odd) first the
// level's other saves: a good quick save of its start and an own save of
// the base cut in its body. When the last byte has bit 1 set too, the quick
// save has failed in this run already: the fallback reads the cut save,
// finds no save that reads, and the restart point follows with its box.
// Every read of the load is walked as it ends.
//
// With a file on the command line in place of a folder, the target reads
// that input alone (an input CI kept from a failed run) and ends; the
// level is then the one the input's name holds ("Level_02" in
// "saved_game@Level_02-crash-…", as scripts/fuzz keeps it) unless
// VARDELLO_FUZZ_LEVEL names one. The target says which level it reads into.
//
// The seeds are written here by the engine itself, since a save needs the
// level loaded: the level as it starts, the base, the base cut short at
// each row and section and otherwise damaged (`qlksave damaged`), and the
// base as each older version the reader accepts writes it, into the first
// corpus folder on the command line. The cuts of the base include one past
// the sound row, which deletes every sound source, and before the train's
// and the trail's rows, which name theirs again. They are plain saves of
// the demo level, so `qlksave dump SEED DEMO_FOLDER` lists their rows.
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
#include "StillGame.h"
#include "SavedGameDamage.h"
#include "engine/QLFile.h"
#include "engine/QLResourceManager.h"
#include "game/KRcommand.h"
#include "game/KRglobalOptions.h"
#include "game/VardelloWinMain.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRElementActorPC.h"
#include "game/characters/KRLirae.h"
#include "game/characters/KRPellam.h"
#include "game/characters/KRTobin.h"
#include "game/level/KREngine.h"
#include "game/menus/KRMenu.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/npc/KRStimulus.h"
#include "game/objects/KRElementMobile.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRPowderMark.h"
#include "game/session/KRCustomSaveGame.h"
#include "game/session/KRGame.h"
#include "game/session/KRPlayerProfile.h"
#include "game/session/KRPlayerProfileManager.h"
#include "game/session/KRSavedGameWatch.h"
#include "game/session/KRQuickSaveGame.h"
#include "game/sound/KRSound.h"
#include "game/spatial/KRSectorRailroad.h"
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
// The base's file, and the level's references with it read.
const char* const kBase = "base";
std::vector<std::string> gBaseReferences;
// The element made in play that the base holds (null when the level has
// no thrower), by its creation number: a read makes it again. With it the
// numbers of the others made in play (Lirae's peanut).
uint32_t gMadeID = 0xFFFFFFFF;
std::set<uint32_t> gMadeIDs;
// Reads are walked as they end; a read that changed the level sets
// gTouched.
bool gWalkReads = false;
bool gTouched = false;
#ifdef VARDELLO_FUZZ_GAME_LOAD
KRDynamicSaveGame* gDamagedSave = nullptr;
#endif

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
    if (!engine.WriteSavedGame(name, &gRecord)) std::abort();
    return ReadAll(KRGame::SaveFolder() + name);
}

// The save cut short inside each row and section (three bytes in, where a
// field is half read), then damaged in its header.
std::vector<std::pair<std::string, Bytes>> DamagedSeeds(KREngine& engine, const std::string& name, const Bytes& save) {
    std::vector<KREngine::SavedRow> rows;
    engine.mpSavedRows = &rows;
    const bool read = engine.ReadSavedGame(name, &gRecord, KRReadReason::kInGameList);
    engine.mpSavedRows = nullptr;
    if (!read) std::abort();
    std::vector<std::pair<std::string, Bytes>> seeds;
    std::set<uint64_t> cuts;
    for (const KREngine::SavedRow& row : rows) {
        const uint64_t cut = row.mullOffset + 3;
        if (cut >= save.size() || !cuts.insert(cut).second) continue;
        seeds.emplace_back("cut" + std::to_string(cut), Bytes(save.begin(), save.begin() + static_cast<std::ptrdiff_t>(cut)));
    }
    for (auto& [damage, bytes] : DamagedSavedGames(save))
        if (damage.rfind("cut", 0) != 0) seeds.emplace_back(damage, std::move(bytes));
    return seeds;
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

KRElement* MadeElement(const KREngine& engine) {
    for (KRElement* element : engine.marrayElements)
        if (element != nullptr && element->mulCreationID == gMadeID) return element;
    return nullptr;
}

// The NPC that watches the thrown object: the level's last, whom Brannock
// does not carry (he carries the first villain).
KRElementActorNPC* Watcher(const KREngine& engine) {
    return engine.mlistNPC.IsEmpty() ? nullptr : engine.mlistNPC[engine.mlistNPC.Count() - 1];
}

// What a saved game cannot hold: the input's targets, on the thrown object,
// and the object among a villain's foes, as a comrade's counterpart joins
// them (a save keeps the characters alone); the watcher struck by it and
// going for it as for a bottle, which a read leaves none of; the object on
// the back of a horse that carries nothing, or else in the watcher's hands.
void AimInputAtMade(KREngine& engine) {
    KRElement* made = MadeElement(engine);
    engine.mpDragTarget = engine.mpRememberedTarget = engine.mpBeaconTarget = made;
    if (made == nullptr) return;
    KRElementActorNPCVillain* villain = LevelVillain(engine);
    if (villain != nullptr && villain->mlistThem.Find(made) < 0) villain->mlistThem.InsertLast(made);
    KRElementActorNPC* watcher = Watcher(engine);
    if (watcher != nullptr) {
        watcher->mpAttacker = made;
        watcher->mpBottleHandOver = dynamic_cast<KRElementObject*>(made);
    }
    KRElement* carrier = watcher;
    for (KRElementActorHorse* horse : engine.marrayHorses)
        if (horse != nullptr && horse->mpCarriedObject == nullptr) {
            carrier = horse;
            break;
        }
    if (carrier != nullptr) {
        carrier->mpCarriedObject = made;
        carrier->mbCarryingObject = 1;
    }
}

// The thrower sent to pick up what it threw, as a click on an object does:
// the seek aims at it and, once in reach, the pick-up; two ticks give the
// seek its walk (an element and its orders aimed at it, the walker's
// sprite following it).
void SeekMade(KREngine& engine, KRElement& thrower, KRElement* made) {
    KRElementActor* actor = thrower.AsActor();
    KRSequenceManager* manager = engine.mpSequenceManager.get();
    if (actor == nullptr || manager == nullptr) return;
    auto* pickUp = new KRSequenceElement;
    pickUp->AsInteraction(1, KRcommandPickUpObject, actor, made, 0, 0, 0);
    auto* afterSeek = new KRSequence;
    pickUp->AppendToSequence(afterSeek);
    actor->SetPostSeekSequence(afterSeek);
    auto* seek = new KRSequenceElement;
    seek->AsSeekSequence(1, KRcommandSeek, actor, made, 3, 20.0f);
    manager->LaunchSequenceElement(seek);
    for (int tick = 0; tick < 2; ++tick) engine.PerformHourglass();
}

// A peanut Lirae throws, which goes on her animal's list of peanuts to
// eat; none when the level has no Lirae with her animal.
KRElement* ThrowPeanut(KREngine& engine) {
    auto* lirae = dynamic_cast<KRLirae*>(KRElementOf(engine.mpLirae));
    const auto* animal = lirae != nullptr ? dynamic_cast<const KRElementActorAnimal*>(lirae->mpAnimal) : nullptr;
    if (animal == nullptr) return nullptr;
    const std::set<KRElement*> before(engine.marrayElements.begin(), engine.marrayElements.end());
    const QLGeoVector3D& from = lirae->mpSprite->mPosition3D;
    lirae->ThrowPeanuts(QLGeoPoint3D(from.x - 60.0f, from.y + 30.0f, from.z));
    for (KRElement* element : engine.marrayElements)
        if (before.count(element) == 0 && animal->mlistPeanuts.Find(element) >= 0) {
            gMadeIDs.insert(element->mulCreationID);
            return element;
        }
    std::fprintf(stderr, "Lirae's animal has no peanut to eat.\n");
    std::abort();
}

// The watcher's brain on the thrown object, as its sight and its thinking
// leave it: it looks at the object, keeps that view with a go-to it breaks
// off and glances away; the object among its seen cards (and on the cards'
// heap), met on its errand, the last reacted to, seen, its counterpart and
// the source of a stimulus it holds back while locked, and one queued for
// it. A villain has lost sight of it.
void WatchMade(KREngine& engine, KRElement* made) {
    KRElementActorNPC* watcher = Watcher(engine);
    auto* object = dynamic_cast<KRElementObject*>(made);
    if (watcher == nullptr || object == nullptr) return;
    const KRSprite& at = *made->mpSprite;
    KRposition there;
    there.mfX = at.mPositionMap.x;
    there.mfY = at.mPositionMap.y;
    there.mpSector = at.mpSector;
    there.muwLevel = at.muwLevel;
    watcher->SetViewTarget(made, false);
    watcher->SaveGotoCommand(there, 0);
    watcher->GlanceAt(there, 30);
    KRArtificialIntelligence::PutCardOnHeap(object);
    watcher->InsertSeenCard(object);
    watcher->mlistErrandObjects.InsertLast(object);
    watcher->mpLastObject = watcher->mpObjectSeen = object;
    watcher->mpCounterpart = watcher->mpStimulusSource = made;
    KRStimulus seen(11, KRStimulus::kObject);
    seen.mpElement = made;
    watcher->mlistPendingStimuli.InsertLast(seen);
    seen.mpAddressee = watcher;
    KRArtificialIntelligence::QueueStimulus(seen);
    if (auto* villain = dynamic_cast<KRElementActorNPCVillain*>(watcher)) villain->mpLostTarget = made;
}

// The level played on from its start: the first character walking,
// globals set, a powder trail burning, an object thrown (the thrower
// walking to pick it up, an NPC's brain on it, the watch candidate, the
// view cone's last element and a number marker on it, on the railway's
// track), Lirae's peanut thrown to her animal (picked up in place of the
// object when that flies where no ground lies), Brannock carrying a villain,
// a path request failed and one queued, aimed at the thrown object (else
// at the first actor), and the object struck in the air, its hit waiting
// to go.
void PlayBase(KREngine& engine) {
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
    // A powder trail burning: its flame front, links and fuses.
    if (auto* trail = dynamic_cast<KRPowderMark*>(engine.mpPowderMark.get())) {
        const QLGeoPoint2D at = first != nullptr ? first->mpSprite->mPositionMap : QLGeoPoint2D(300.0f, 300.0f);
        for (int i = 0; i < 12; ++i) trail->AddPowderMark(QLGeoPoint3D(at.x + 5.0f * i, at.y, 0.0f), nullptr, 0, true);
        trail->Start(0);
        for (int tick = 0; tick < 3; ++tick) engine.PerformHourglass();
        if (trail->mbBurning == 0) std::abort();
    }
    // A stick or flask thrown: an element the file makes again. A level
    // whose Tobin carries no dynamite and whose Pellam no flask has none.
    KRElementActorPC* thrower = nullptr;
    if (auto* tobin = dynamic_cast<KRTobin*>(KRElementOf(engine.mpTobin)); tobin != nullptr && tobin->mpDynamite != nullptr)
        thrower = engine.mpTobin;
    else if (auto* pellam = dynamic_cast<KRPellam*>(KRElementOf(engine.mpPellam));
             pellam != nullptr && pellam->mpFlaskTemplate != nullptr)
        thrower = engine.mpPellam;
    KRElement* made = nullptr;
    if (KRElement* by = KRElementOf(thrower)) {
        const std::set<KRElement*> before(engine.marrayElements.begin(), engine.marrayElements.end());
        const QLGeoVector3D& from = by->mpSprite->mPosition3D;
        const QLGeoPoint3D aim(from.x + 120.0f, from.y + 40.0f, from.z);
        if (auto* tobin = dynamic_cast<KRTobin*>(by))
            tobin->ThrowDynamite(aim);
        else if (auto* pellam = dynamic_cast<KRPellam*>(by))
            pellam->ThrowFlask(aim);
        for (KRElement* element : engine.marrayElements)
            if (before.count(element) == 0) made = element;
        if (made == nullptr) {
            std::fprintf(stderr, "%s threw nothing.\n", engine.mpTobin != nullptr ? "Tobin" : "Pellam");
            std::abort();
        }
        gMadeID = made->mulCreationID;
        gMadeIDs.insert(gMadeID);
    }
    KRElement* peanut = ThrowPeanut(engine);
    if (made != nullptr) {
        // The walk aims at what comes down on ground: the thrown object,
        // or when it flies where no sector lies, the peanut.
        if (KRElement* sought = made->mpSprite->mpSector != nullptr ? made : peanut)
            SeekMade(engine, *KRElementOf(thrower), sought);
        WatchMade(engine, made);
        // The engine's saved pointers and a marker on it, so that a read
        // has these to forget as well.
        engine.mpWatchCandidate = engine.mpPreviousViewConeElement = made;
        const QLGeoVector3D& at = made->mpSprite->mPosition3D;
        engine.mTitbits.AddTitbit(QLGeoPoint3D(at.x, at.y, at.z), 0, KRtitbitNumber, made, 3, nullptr, false, 0);
        // Landed on the first vehicle's track, which lists what stands on it.
        for (KRElementMobile* mobile : engine.marrayMobiles)
            if (mobile != nullptr && mobile->mpRailroadSector != nullptr) {
                mobile->mpRailroadSector->Enter(made);
                break;
            }
    }
    // Brannock carrying a villain, his knife thrown.
    KRBrannock* brannock = LevelBrannock(engine);
    KRElementActorNPCVillain* villain = LevelVillain(engine);
    if (brannock != nullptr && villain != nullptr) {
        villain->SetCarrier(brannock);
        brannock->mpCarriedBody = villain;
        brannock->SetStates(KRpostureCarrying, 0);
        brannock->mubHasKnife = 0;
    }
    if (engine.marrayActors.IsEmpty()) return;
    KRElementActor* actor = engine.marrayActors[0];
    KRElement* target = made != nullptr ? made : actor;
    const auto request = [&] {
        auto* asked = new KRpathRequest;
        asked->mpActor = actor;
        asked->mpTarget = target;
        asked->mulCommand = 195;
        asked->mubPriority = 1;
        asked->muwSector = actor->GetSectorNumber();
        asked->muwSizeIndex = actor->GetPathFinderIndex(0);
        asked->mStart = actor->mpSprite->mPositionMap;
        asked->mGoal = target->mpSprite->mPositionMap;
        return asked;
    };
    KRpathRequest* failed = request();
    failed->mulFailureTick = engine.mulTick;
    engine.mlstFailedPathRequests.InsertLast(failed);
    // Queued with no tick after it: it waits in the queue, unposted.
    if (KRpathRequest* queued = request(); engine.mpPathFinder == nullptr || !engine.mpPathFinder->AddPathRequest(queued)) {
        delete queued;
        std::abort();
    }
    // Struck in the air, as a floating projectile that meets an obstacle
    // strikes itself: the object is the subject of a hit that waits to go.
    if (made != nullptr && engine.mpSequenceManager != nullptr) {
        auto* hit = new KRSequenceElement;
        hit->AsQuickSequence(1, KRcommandBullet, made, 0, false, KRSequenceElement::kNoAnimation, false);
        engine.mpSequenceManager->LaunchSequenceElement(hit);
    }
}

// The seeds: the level as it starts, then the base whole, cut and damaged,
// and as each older version writes it.
void WriteSeeds(KREngine& engine, const std::string& folder, const Bytes& start, const Bytes& base) {
    if (folder.empty()) return;
    const auto seed = [&](const std::string& name, const Bytes& bytes) {
        FuzzFolder::Write(folder + "/seed-" + engine.mstrLevelName + "-" + name, bytes.data(), bytes.size());
    };
    seed("start", start);
    seed("base", base);
    for (const auto& [name, bytes] : DamagedSeeds(engine, kBase, base)) seed("base-" + name, bytes);
    // The thrown object's record naming no template: one bit of its
    // reference, which a read once took whole and every later read paid for.
    // Its row ends where the search does.
    std::vector<KREngine::SavedRow> rows;
    engine.mpSavedRows = &rows;
    const bool read = engine.ReadSavedGame(kBase, &gRecord, KRReadReason::kInGameList);
    engine.mpSavedRows = nullptr;
    if (!read) std::abort();
    for (const KRElement* element : engine.marrayElements) {
        const auto* object = dynamic_cast<const KRElementObject*>(element);
        if (object == nullptr || object->mpTemplate == nullptr) continue;
        uint64_t end = 0;
        for (const KREngine::SavedRow& row : rows)
            if (row.mstrName.rfind("element " + std::to_string(object->mulCreationID) + " ", 0) == 0)
                end = row.mullOffset + row.mullLength;
        const uint64_t at = MadeObjectTemplateReference(base, object->muwKind, object->mulCreationID,
                                                        object->mpTemplate->mulCreationID, end);
        // The seed stays among the inputs: a record laid out anew must
        // be found again here.
        if (at == 0 || end == 0) std::abort();
        Bytes damaged = base;
        damaged[at + 2] ^= 0x10;
        seed("base-no-template-" + std::to_string(object->mulCreationID), damaged);
    }
    for (const int32_t version : kOlderVersions) {
        engine.mlSaveVersion = version;
        const Bytes old = Save(engine, "old");
        engine.mlSaveVersion = static_cast<int32_t>(KRSavedGameHeader::kVersion);
        seed("version" + std::to_string(version), old);
    }
}

// The lines of the walk that name an element made in play: what the base
// holds for a read to forget.
std::vector<std::string> HeldMade(const KREngine& engine) {
    std::vector<std::string> held;
    for (const std::string& line : LevelReferences(engine))
        for (const uint32_t made : gMadeIDs)
            if (line.ends_with(": element " + std::to_string(made))) held.push_back(line);
    return held;
}

// As each read ends: nothing it left may name what is gone.
void WalkRead(KREngine& engine, const std::string& path, bool whole) {
    if (whole || engine.mbLevelHalfRead) gTouched = true;
    if (!gWalkReads) return;
    for (const std::string& line : LevelReferences(engine))
        if (line.size() > 6 && line.compare(line.size() - 6, 6, ": gone") == 0) {
            std::fprintf(stderr, "The %s read of \"%s\" left \"%s\"\n", whole ? "whole" : "failed", path.c_str(),
                         line.c_str());
            std::abort();
        }
}

// The base read back, when the input changed the level: it must give the
// references it gives read alone, and the input's targets aim again.
void RestoreBase(KREngine& engine) {
    if (!gTouched) return;
    gWalkReads = false;
    if (!engine.ReadSavedGame(kBase, &gRecord, KRReadReason::kInGameList)) std::abort();
    gTouched = false;
    const std::vector<std::string> found = LevelReferences(engine);
    if (found != gBaseReferences) {
        size_t at = 0;
        while (at < found.size() && at < gBaseReferences.size() && found[at] == gBaseReferences[at]) ++at;
        std::fprintf(stderr, "The base read after this input is not the one read alone: \"%s\" where it has \"%s\"\n",
                     at < found.size() ? found[at].c_str() : "(nothing)",
                     at < gBaseReferences.size() ? gBaseReferences[at].c_str() : "(nothing)");
        std::abort();
    }
    AimInputAtMade(engine);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FuzzFolder::TakeArguments(argc, argv);
    FuzzFolder::StillGame();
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
    // Started as the game starts a level before its restart point: the
    // AI's start adds hide points whose states every save holds.
    KRGame::StartLevelPlay(engine);
    if (!engine.WriteSavedGame(KRGame::RestartPointName(), nullptr)) std::abort();
    const Bytes start = Save(engine, "start");
#ifdef VARDELLO_FUZZ_GAME_LOAD
    // A good quick save of the level's start, the level's other save that
    // the game's load may go on from when an input fails.
    if (!engine.WriteSavedGame(KRGame::kQuickSave, &gRecord)) std::abort();
    if (KRQuickSaveGame* quick = profile.GetQuickSaveGame()) {
        quick->ReflectFromSaveGameFile();
        profile.mulCurrentLevel = quick->mulLevel;
    }
#endif
    PlayBase(engine);
    const Bytes base = Save(engine, kBase);
#ifdef VARDELLO_FUZZ_GAME_LOAD
    // An own save of the base cut three quarters in, past its created
    // elements: its header reads, so the fallback tries it.
    gDamagedSave = profile.AddCustomSaveGame(profile.mulCurrentLevel);
    const Bytes cut(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(base.size() * 3 / 4));
    FuzzFolder::Write(gDamagedSave->GetPath(), cut.data(), cut.size());
    gDamagedSave->ReflectFromSaveGameFile();
    if (gDamagedSave->IsDamaged()) std::abort();
#endif
    WriteSeeds(engine, CorpusFolder(), start, base);
    KRSavedGameWatch::mpfnReadEnded = WalkRead;
    if (!engine.ReadSavedGame(kBase, &gRecord, KRReadReason::kInGameList)) std::abort();
    gBaseReferences = LevelReferences(engine);
    for (const std::string& line : gBaseReferences)
        if (line.find(": gone") != std::string::npos) std::abort();
    // Read back once more: the lines compared from here on.
    gTouched = true;
    RestoreBase(engine);
    std::fprintf(stderr, "%s: the base holds %zu references to the elements made in play:\n", (*argv)[0],
                 HeldMade(engine).size());
    for (const std::string& line : HeldMade(engine)) std::fprintf(stderr, "  %s\n", line.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder::Write(KRGame::SaveFolder() + "fuzz", data, size);
    KREngine& engine = *gGame->mpEngine;
    gWalkReads = true;
    gTouched = false;
#ifdef VARDELLO_FUZZ_GAME_LOAD
    // An input whose last byte is odd is loaded as "Play episode" loads
    // one: when it fails, the game goes on from the level's other saves.
    const uint8_t last = size > 0 ? data[size - 1] : 0;
    const bool otherSaves = (last & 1) != 0;
    KRPlayerProfile& profile = *KRPlayerProfileManager::mInstance.GetActiveProfile();
    KRQuickSaveGame* quick = profile.GetQuickSaveGame();
    gDamagedSave->mbLoadFailed = quick->mbLoadFailed = false;
    if ((last & 2) != 0) quick->MarkLoadFailed();
    // The restart point is whole: the game's load always ends in a level.
    if (!gGame->LoadSavedGame("fuzz", KRReadReason::kInGameList, &gRecord, "fuzz", otherSaves)) std::abort();
    gGame->mwstrLoadNotice.clear();
#else
    engine.ReadSavedGame("fuzz", &gRecord, KRReadReason::kInGameList);
#endif
    RestoreBase(engine);
    RMIX_update();
    return 0;
}

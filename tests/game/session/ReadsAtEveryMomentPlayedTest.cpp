// The reads a player can start, at the moments of the demo levels when the
// engine keeps pointers into what a read replaces: the intro's camera
// travel and its dialogue, a path search queued, a thrown object in flight,
// a body carried, Brannock's knife stuck in a guard. Played through the
// whole game (PlayedGameTest.h), in lockstep: each moment is reached once
// by play and, past the intro, kept in a quick save, which the quick-load
// key brings back before each read there; the intro's moments come again
// after "Restart". After each read the level plays its intro to its end
// and 200 ticks more under the sanitizers. The references the player's read
// left (LevelReferences.h), walked as the engine's read ends, must be those
// the file gives read alone into a fresh level, and a read that failed on
// the way (a cut save) may leave none that names what is gone: nothing the
// moment held outlives the read. The log tells why each read is made: what
// the player did, and a fallback for the restart point a cut save gives way
// to.
#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "FileBytes.h"
#include "LevelReferences.h"
#include "PlayedGameTest.h"
#include "PlayedLevelInput.h"
#include "SavedGameDamage.h"
#include "engine/QLResourceManager.h"
#include "game/KRglobalOptions.h"
#include "game/characters/KRBrannock.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KRDialogue.h"
#include "game/level/KREngine.h"
#include "game/level/KRfocus.h"
#include "game/menus/KRMenu.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementObject.h"
#include "game/scripting/KRScript.h"
#include "game/session/KRDynamicSaveGame.h"
#include "game/session/KRGame.h"
#include "game/session/KRPlayerProfile.h"
#include "game/session/KRPlayerProfileManager.h"
#include "game/session/KRSavedGameWatch.h"
#include "game/sound/KRSound.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/sprite/KRSprite.h"
#include "game/villain/KRElementActorNPCVillain.h"
#include "ui/fonts/QLFont.h"
#include "ui/input/QLThreadedInput.h"

namespace {

using namespace played;

// The reads a player starts.
enum class Read {
    kRestartBriefing,     // the briefing's menu
    kSkipBriefing,        // the briefing's menu
    kLoadList,            // the in-game menu's Load list: the quick save's row
    kCutSave,             // the Load list: an own save cut in its body, which gives way to the restart point
    kQuickLoad,           // the quick-load key
    kRestart,             // the in-game menu
    kMapLoad,             // quit to the main menu, the campaign map's first button
    kDebriefingRestart,   // the defeat's debriefing
};

const char* Name(Read read) {
    switch (read) {
        case Read::kRestartBriefing: return "restart briefing";
        case Read::kSkipBriefing: return "skip briefing";
        case Read::kLoadList: return "a load from the in-game list";
        case Read::kCutSave: return "a save cut in its body";
        case Read::kQuickLoad: return "the quick-load key";
        case Read::kRestart: return "restart";
        case Read::kMapLoad: return "a load from the campaign map";
        case Read::kDebriefingRestart: return "the debriefing's restart";
    }
    return "";
}

// Why the log says each read from the read's input to its first frame is
// made: a cut save gives way to the restart point.
std::vector<std::string> ReasonsOf(Read read, bool intro) {
    switch (read) {
        case Read::kRestartBriefing: return {"restart briefing"};
        case Read::kSkipBriefing: return {"skip briefing"};
        case Read::kLoadList: return {"in-game list"};
        case Read::kCutSave: return {intro ? "in-game list" : "quick load", "fallback"};
        case Read::kQuickLoad: return {"quick load"};
        case Read::kRestart:
        case Read::kDebriefingRestart: return {"restart"};
        case Read::kMapLoad: return {"play episode"};
    }
    return {};
}

// The file a read gives the level, and whether it holds an input record.
struct ReadFile {
    std::string path;
    bool record = false;
};

ReadFile FileOf(Read read) {
    const std::string restart = SavedGamePath(KRGame::RestartPointName());
    switch (read) {
        case Read::kRestartBriefing: return {SavedGamePath(GetBriefingDirectory() + "Current"), false};
        case Read::kSkipBriefing: return {FindSkipData(KREngine::mpEngine->mstrSavedText), true};
        case Read::kLoadList:
        case Read::kQuickLoad:
        case Read::kMapLoad: return {QuickSavePath(), true};
        case Read::kCutSave:
        case Read::kRestart:
        case Read::kDebriefingRestart: return {restart, false};
    }
    return {};
}

// No key pressed with a moment's last step.
constexpr uint16_t kNoKey = 0xFFFF;

// A point of the element's drawn figure that takes the character's click
// of the mode, searched out from its middle; not on `clear`, who may stand
// over it.
std::optional<QLGeoPoint2D> On(KRElement* element, KRElement* who, KRfocus mode, KRElement* clear = nullptr) {
    if (element == nullptr || element->mpSprite == nullptr) return std::nullopt;
    const QLGeoPoint2D centre = element->mpSprite->mboxScreen.GetCenter();
    for (float dy = 0.0f; dy < 40.0f; dy += 2.0f)
        for (float sign : {1.0f, -1.0f})
            for (float dx = 0.0f; dx < 40.0f; dx += 2.0f)
                for (float side : {1.0f, -1.0f}) {
                    const QLGeoPoint2D at(centre.x + side * dx, centre.y + sign * dy);
                    if (element->IsFocusable(at, who, mode) &&
                        (clear == nullptr || !clear->IsFocusable(at, nullptr, KRfocusSelect)))
                        return at;
                }
    return std::nullopt;
}


// Ground of the character's own sector, away from him, where he may
// stand and a straight walk gets to.
QLGeoPoint2D GroundBeside(const KRElementActorPC& character, float distance) {
    KRFastFindGrid& grid = *KREngine::mpEngine->mpFastFindGrid;
    const KRSprite& sprite = *character.mpSprite;
    const QLGeoVector2D half(sprite.GetMoveBox(0)->GetMax());
    for (float reach = distance; reach < distance * 4.0f; reach += distance / 2.0f)
        for (const QLGeoVector2D& direction :
             {QLGeoVector2D(1, 0), QLGeoVector2D(-1, 0), QLGeoVector2D(1, 0.25f), QLGeoVector2D(-1, 0.25f),
              QLGeoVector2D(1, -0.25f), QLGeoVector2D(-1, -0.25f), QLGeoVector2D(0, 1), QLGeoVector2D(0, -1)}) {
            QLGeoPoint2D ground = sprite.mPositionMap + direction * reach;
            KRSector* sector = nullptr;
            uint16_t layer = sprite.muwLevel;
            if (grid.GetSectorScreen(ground, sector, layer) < 0 || sector != sprite.mpSector) continue;
            QLGeoBoundingBox2D box = character.GetMoveBoxMap() + (ground - sprite.mPositionMap);
            if (grid.FindAutorizedPosition(box, ground, layer) &&
                grid.IsReachableThick(sprite.mPositionMap, ground, sprite.muwLevel, half))
                return ground;
        }
    return sprite.mPositionMap + QLGeoVector2D(distance, 0.0f);
}

// Clicks on ground a way off, candidate after candidate, until one has the
// character's route asked for (no straight walk gets there); the key of
// `slot` goes down with each click (a key held from before would take the
// click) and up after one that asked for none. `then` runs on the frame
// the route waits for the path finder's answer, the only one it waits in
// lockstep.
Step ClickUntilRouteAsked(KRElementActorPC* KREngine::*who, uint16_t slot, std::function<void()> then) {
    struct Search {
        std::vector<QLGeoPoint2D> candidates;
        size_t next = 0;
        int phase = 0;  // 0 aim, 1 wait for the pointer, 2 clicked
        int waited = 0;
    };
    auto search = std::make_shared<Search>();
    return {"a click that asks for a route", [search, who, slot](const Frame& f) {
                if (!f.inLevel || f.sign == kConfirmation) return false;
                KREngine& engine = *KREngine::mpEngine;
                if (search->candidates.empty() && search->next == 0) {
                    const KRSprite& sprite = *(engine.*who)->mpSprite;
                    for (float reach = 120.0f; reach <= 480.0f; reach += 60.0f)
                        for (int i = 0; i < 16; ++i) {
                            const double angle = i * (2.0 * M_PI / 16.0);
                            search->candidates.push_back(sprite.mPositionMap +
                                                         QLGeoVector2D(static_cast<float>(std::cos(angle)),
                                                                       static_cast<float>(std::sin(angle))) *
                                                             reach);
                        }
                }
                switch (search->phase) {
                    case 0:
                        if (search->next >= search->candidates.size()) return true;
                        AimAt(search->candidates[search->next++]);
                        search->phase = 1;
                        search->waited = 0;
                        return false;
                    case 1:
                        if (++search->waited < 10) return false;
                        LeftClick();
                        if (slot != kNoKey) PushEvent(KeyDown(KeyOfSlot(slot)));
                        search->phase = 2;
                        return false;
                    default:
                        if (!engine.mpPathFinder->GetRequests().IsEmpty()) return true;
                        if (slot != kNoKey) PushEvent(KeyEvent(SDL_KEYUP, KeyOfSlot(slot)));
                        search->phase = 0;
                        return false;
                }
            },
            [then = std::move(then)] {
                if (then) then();
            }};
}

// Level_02's lookout, on the lane.
constexpr size_t kLookout = 5;

// The level's villains in creation order.
KRElementActorNPCVillain* Guard(size_t index) {
    std::vector<KRElementActorNPCVillain*> guards;
    for (KRElement* element : KREngine::mpEngine->marrayElements)
        if (auto* guard = dynamic_cast<KRElementActorNPCVillain*>(element)) guards.push_back(guard);
    std::sort(guards.begin(), guards.end(),
              [](const KRElement* a, const KRElement* b) { return a->mulCreationID < b->mulCreationID; });
    return index < guards.size() ? guards[index] : nullptr;
}

// The references after the read alike with the file's read alone, else
// the first line where they part.
testing::AssertionResult SameReferences(const std::vector<std::string>& found,
                                        const std::vector<std::string>& alone) {
    if (found == alone) return testing::AssertionSuccess();
    size_t at = 0;
    while (at < found.size() && at < alone.size() && found[at] == alone[at]) ++at;
    return testing::AssertionFailure() << "\"" << (at < found.size() ? found[at] : "(none)")
                                       << "\" where the file read alone gives \""
                                       << (at < alone.size() ? alone[at] : "(none)") << "\"";
}

// One moment of a level.
struct Moment {
    std::string name;
    // Reached by restarting the level, not kept in a quick save.
    bool intro = false;
    // The engine holds the moment's pointers.
    std::function<bool()> holds;
    // Play moments: from the player having the level to the moment; the
    // last step presses the key of `slot` too (kNoKey: none), and of a
    // moment reached by play runs `then` once it holds.
    std::function<std::vector<Step>(uint16_t slot, std::function<void()> then)> reach;
    // Reached again by play before each read, not from its quick save: it
    // lasts a frame, no longer than a quick load takes.
    bool byPlay = false;
};

// A moment and the reads done there.
struct ReadsAt {
    Moment moment;
    std::vector<Read> reads;
};

// What one read left, seen at its first frame.
struct ReadSeen {
    std::string what;
    std::vector<std::string> reasons;  // what the log should say each read is for
    bool atMoment = false;  // the moment held just before the read
    bool read = false;      // the read's first frame came
    bool ended = false;     // the intro ended and 200 ticks more were played
    ReadFile file;
    Bytes bytes;                          // the file the last whole read took
    std::vector<std::string> references;  // as the last whole read ended
    std::vector<std::string> gone;        // what a failed read left naming what is gone
    size_t logFrom = 0, logTo = 0;        // the log's lines from the read's input to its first frame
};

// Why the reading lines among the lines say their reads are made.
std::vector<std::string> ToldReasons(const std::vector<std::string>& lines, size_t from, size_t to) {
    const std::string reading = "Reading the saved game \"";
    std::vector<std::string> reasons;
    for (size_t i = from; i < to && i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (!line.starts_with(reading)) continue;
        const size_t told = line.find("\" for ", reading.size());
        reasons.push_back(told == std::string::npos || !line.ends_with(".")
                              ? "(none)"
                              : line.substr(told + 6, line.size() - told - 7));
    }
    return reasons;
}

class ReadsAtEveryMomentPlayedTest : public PlayedGameTest {
protected:
    // A failed assertion leaves a play before its end: the next test's
    // reads are not watched.
    void TearDown() override {
        Watch(nullptr);
        PlayedGameTest::TearDown();
    }

    // The level as it ships as the full game's one episode, played within
    // `seconds`.
    void Play(const std::string& level, bool intro, const std::vector<ReadsAt>& moments, int seconds) {
        Campaign(1, {{level, "e.bik", Episode::kDemoLevel}});
        Profile(1, 0, 0);
        mIntro = intro;
        std::vector<Step> steps = PlayFromMainMenu();
        steps.push_back(Until("the intro ends", 3000, [intro] { return PlayerHasControl(intro); }));
        for (const auto& [moment, reads] : moments) {
            if (moment.intro) continue;
            const auto letGo = [] { PushEvent(KeyEvent(SDL_KEYUP, QuickSaveKey())); };
            for (Step& step : moment.reach(kQuickSaveSlot, letGo)) steps.push_back(std::move(step));
            // A moment of one frame lets the key go as it holds.
            if (!moment.byPlay) steps.push_back(AfterFrames(moment.name + ": the key let go", 2, letGo));
            steps.push_back(AfterFrames(moment.name + ": saved", 2, {}));
            for (Read read : reads) AppendRead(steps, moment, read);
        }
        for (const auto& [moment, reads] : moments) {
            if (!moment.intro) continue;
            for (Read read : reads) AppendRead(steps, moment, read);
        }
        steps.push_back(AfterFrames("the menu key", 3, [] { PushKey(SDL_SCANCODE_ESCAPE); }));
        for (Step& step : QuitFromGameMenu()) steps.push_back(std::move(step));
        steps.push_back(QuitFromMainMenu());
        Run(1, std::move(steps), seconds);
        Watch(nullptr);

        ExpectReadAlone(level);
        for (const auto& seen : mSeen) {
            SCOPED_TRACE(seen->what);
            EXPECT_TRUE(seen->atMoment) << "the moment held when the read began";
            EXPECT_TRUE(seen->read);
            EXPECT_FALSE(seen->references.empty()) << "a whole read before the read's first frame";
            EXPECT_EQ(seen->gone, std::vector<std::string>{}) << "left by a failed read";
            EXPECT_TRUE(seen->ended) << "the intro ended and the level played on";
            EXPECT_EQ(ToldReasons(mLog.Lines(), seen->logFrom, seen->logTo), seen->reasons);
        }
    }

private:
    // Back to the moment: the quick-load key, or the intro again after
    // "Restart"; then the read and what follows it.
    void AppendRead(std::vector<Step>& steps, const Moment& moment, Read read) {
        auto seen = std::make_shared<ReadSeen>();
        seen->what = moment.name + ", " + Name(read);
        seen->reasons = ReasonsOf(read, moment.intro);
        mSeen.push_back(seen);
        // Reached by play, a quick load's key goes down with the moment's
        // last step.
        const bool keyAtMoment = moment.byPlay && read == Read::kQuickLoad;
        size_t byPlayAt = 0;
        if (moment.intro) {
            steps.push_back(AfterFrames(seen->what + ": the menu key", 3, [] { PushKey(SDL_SCANCODE_ESCAPE); }));
            steps.push_back(ClickOn(seen->what + ": restart", kGameMenu, kLevelRestart));
            steps.push_back(Until(seen->what + ": the moment", 2000, moment.holds));
        } else if (moment.byPlay) {
            // The read's first input goes in with the moment's last step.
            byPlayAt = steps.size();
            for (Step& step : moment.reach(keyAtMoment ? kQuickLoadSlot : kNoKey, {}))
                steps.push_back(std::move(step));
        } else {
            steps.push_back(AfterFrames(seen->what + ": the quick-load key", 3,
                                        [] { PushEvent(KeyDown(QuickLoadKey())); }));
            steps.push_back(AfterFrames("let go", 2, [] { PushEvent(KeyEvent(SDL_KEYUP, QuickLoadKey())); }));
        }
        // The read's input goes in on the frame the moment holds.
        constexpr int next = 0;
        const std::function<bool()> holds = moment.holds;
        // The moment seen, and the file the read will take named (the skip
        // data by the name the intro holds), as the read's input goes in.
        const LogCapture* log = &mLog;
        const auto start = [seen, holds, read, log](std::function<void()> act) {
            return [seen, holds, read, log, act = std::move(act)] {
                seen->atMoment = holds();
                seen->file = FileOf(read);
                seen->logFrom = log->Size();
                Watch(seen);
                act();
            };
        };
        const auto menu = [&](DesignPoint button) {
            steps.push_back(
                AfterFrames(seen->what + ": the menu key", next, start([] { PushKey(SDL_SCANCODE_ESCAPE); })));
            steps.push_back(ClickOn(seen->what + ": the menu's button", kGameMenu, button));
        };
        const auto listRow = [&](int row) {
            menu(kLevelLoad);
            steps.push_back(OnScreen(seen->what + ": the row", kLoadMenu, [row] {
                QLFont font;
                const float h = font.LoadFromFile("Data\\interface\\Fonts\\list_2.fnt") ? font.GetHeight() : 1.0f;
                Click({100, 12 + row * h + h / 2});
            }));
            steps.push_back(OnScreenFor(seen->what + ": load", kLoadMenu, 30, [] { Click(kListAction); }));
        };
        switch (read) {
            case Read::kRestartBriefing: menu(kLevelRestart); break;
            case Read::kSkipBriefing: menu(kLevelSave); break;
            // The rows: the episode's start, the quick save.
            case Read::kLoadList: listRow(1); break;
            case Read::kCutSave: {
                // The quick save cut three quarters in, read by the quick-load
                // key, or from the list during the intro; afterwards it is
                // whole again, under another time, which no failed load marks.
                auto whole = std::make_shared<Bytes>();
                const auto cut = [whole] {
                    ReadFileBytes(QuickSavePath(), *whole);
                    WriteFileBytes(QuickSavePath(), Bytes(whole->begin(), whole->begin() + whole->size() * 3 / 4));
                };
                if (moment.intro) {
                    steps.push_back(AfterFrames(seen->what + ": the menu key", next, start([cut] {
                                                    cut();
                                                    PushKey(SDL_SCANCODE_ESCAPE);
                                                })));
                    steps.push_back(ClickOn(seen->what + ": load", kGameMenu, kLevelLoad));
                    steps.push_back(OnScreen(seen->what + ": the quick save's row", kLoadMenu, [] {
                        QLFont font;
                        const float h = font.LoadFromFile("Data\\interface\\Fonts\\list_2.fnt") ? font.GetHeight() : 1.0f;
                        Click({100, 12 + h + h / 2});
                    }));
                    steps.push_back(OnScreenFor(seen->what + ": load", kLoadMenu, 30, [] { Click(kListAction); }));
                } else {
                    steps.push_back(AfterFrames(seen->what + ": the key", next, start([cut] {
                                                    cut();
                                                    PushEvent(KeyDown(QuickLoadKey()));
                                                })));
                    steps.push_back(AfterFrames("let go", 2, [] { PushEvent(KeyEvent(SDL_KEYUP, QuickLoadKey())); }));
                }
                steps.push_back(OnScreen(seen->what + ": the box", kConfirmation, [whole] {
                    Bytes restamped = *whole;
                    if (const size_t stamp = SavedGameStampOffset(restamped); stamp != 0) ++restamped[stamp + 14];
                    WriteFileBytes(QuickSavePath(), restamped);
                    CloseTheBox();
                }));
                break;
            }
            case Read::kQuickLoad:
                if (keyAtMoment) {
                    steps.push_back(AfterFrames(seen->what + ": let go", next,
                                                start([] { PushEvent(KeyEvent(SDL_KEYUP, QuickLoadKey())); })));
                } else {
                    steps.push_back(AfterFrames(seen->what + ": the key", next,
                                                start([] { PushEvent(KeyDown(QuickLoadKey())); })));
                    steps.push_back(AfterFrames("let go", 2, [] { PushEvent(KeyEvent(SDL_KEYUP, QuickLoadKey())); }));
                }
                break;
            case Read::kRestart: menu(kLevelRestart); break;
            case Read::kMapLoad:
                menu(kLevelQuit);
                steps.push_back(OnScreenFor(seen->what + ": really quit", kGameMenu, 25, [] { Click(kLevelQuit); }));
                for (Step& step : PlayFromMainMenu()) steps.push_back(std::move(step));
                break;
            case Read::kDebriefingRestart:
                steps.push_back(AfterFrames(seen->what + ": Pellam struck down", next, start([] {
                                                KRScript::InflictPain(KRScript::GetPellam(), 1000, false);
                                            })));
                steps.push_back(OnScreen(seen->what + ": the defeat's restart", kDebriefing, [] { Click(kDebriefingRestart); }));
                break;
        }
        if (moment.byPlay) {
            // The moment's last step (the one the moment holds after) takes
            // on the read's first input.
            const size_t last = byPlayAt + moment.reach(kNoKey, {}).size() - 1;
            std::function<void()> first = steps[last + 1].act;
            std::function<void()> reached = steps[last].act;
            steps[last].act = [reached, first] {
                if (reached) reached();
                if (first) first();
            };
            steps.erase(steps.begin() + static_cast<long>(last + 1));
        }
        const bool intro = mIntro;
        // The read's first frame: the reads are no longer watched.
        steps.push_back(AfterFrames(seen->what + ": read", 1, [seen, log] {
            seen->read = true;
            seen->logTo = log->Size();
            Watch(nullptr);
        }));
        steps.push_back(Until(seen->what + ": the intro ends", 3000, [intro] { return PlayerHasControl(intro); }));
        auto tick = std::make_shared<uint32_t>(0);
        steps.push_back(AfterFrames(seen->what + ": 200 ticks on", 0, [tick] { *tick = KREngine::mpEngine->mulTick; }));
        steps.push_back({seen->what + ": 200 ticks played",
                         [tick](const Frame& f) { return f.inLevel && KREngine::mpEngine->mulTick >= *tick + 200; },
                         [seen] { seen->ended = true; }});
    }

    // Each file read alone into a level the game builds afresh.
    void ExpectReadAlone(const std::string& level) {
        const KRglobalOptions options = gGlobalOptions;
        gGlobalOptions.SetDefaults();
        gGlobalOptions.mstrSavePrefix = zarsdlfw_get_pref_path();
        gGlobalOptions.mstrLevelName = level;
        VardelloRegisterEngineCreators();
        KRPlayerProfileManager& profiles = KRPlayerProfileManager::mInstance;
        ASSERT_TRUE(profiles.Load());
        QLDrawManager draw;
        draw.OpenScreen(1024, 768, 1);
        QLResourceManager resources;
        resources.AttachResourceFile("Data\\Interface\\default.res");
        resources.AttachResourceFile("Data\\Interface\\Texts.res");
        KRSound sound(0);
        std::string error;
        sound.Initialize(error);
        QLThreadedInput input;
        KRMenu menu(nullptr);
        // A level started by its own loop reads them all on its first
        // frame, one after the other (a read that left something of the one
        // before would show too), and the loop ends.
        KRGame game(level, &input, &sound, &resources);
        ASSERT_TRUE(game.mbLevelLoaded) << mLog.Lines().back();
        sAlone = this;
        zarsdlfw_frame_hook = [] {
            zarsdlfw_quit = 1;
            if (sAlone != nullptr) sAlone->ReadEachAlone();
            sAlone = nullptr;
        };
        game.GameLoop();
        zarsdlfw_frame_hook = nullptr;
        zarsdlfw_quit = 0;
        DeleteEverySurface(draw);
        gGlobalOptions = options;
    }

    void ReadEachAlone() {
        KREngine& engine = *KREngine::mpEngine;
        for (const auto& seen : mSeen) {
            if (!seen->read || seen->bytes.empty()) continue;
            SCOPED_TRACE(seen->what);
            ASSERT_TRUE(WriteFileBytes(KRGame::SaveFolder() + "alone", seen->bytes));
            KRrawInput record{};
            ASSERT_TRUE(engine.ReadSavedGame("alone", seen->file.record ? &record : nullptr, KRReadReason::kInGameList))
                << mLog.Lines().back();
            EXPECT_TRUE(SameReferences(seen->references, LevelReferences(engine)));
        }
    }

    // The engine's reads from the read's input to its first frame: what
    // each left as it ended, before the game runs on.
    static void Watch(std::shared_ptr<ReadSeen> seen) {
        sWatched = std::move(seen);
        if (sWatched == nullptr) {
            KRSavedGameWatch::mpfnReadEnded = nullptr;
            return;
        }
        KRSavedGameWatch::mpfnReadEnded = [](KREngine& engine, const std::string& path, bool whole) {
            if (whole) {
                sWatched->references = LevelReferences(engine);
                ReadFileBytes(path, sWatched->bytes);
                return;
            }
            for (const std::string& line : LevelReferences(engine))
                if (line.ends_with(": gone")) sWatched->gone.push_back(path + ": " + line);
        };
    }

    static inline std::shared_ptr<ReadSeen> sWatched;
    static inline ReadsAtEveryMomentPlayedTest* sAlone = nullptr;
    bool mIntro = false;
    std::vector<std::shared_ptr<ReadSeen>> mSeen;
};

// --- the moments ---

Moment CameraTravel() {
    return {"the intro's camera travel", true, [] {
                const KREngine* engine = KREngine::mpEngine;
                return engine->mbCutScene != 0 && engine->mpCameraWaiter != nullptr && !Speaking();
            },
            {}};
}

Moment Dialogue() {
    return {"the intro's dialogue", true, [] {
                const KRDialogue* dialogue = KRDialogue::mpDialogue;
                return dialogue->mbPlaying && dialogue->muwLine == 0 && dialogue->mpSequenceElement != nullptr;
            },
            {}};
}

// The character walks off: its route is asked for and waits a frame for
// the path finder's answer, when the quick save is made.
Moment PathQueued(QLWidgetRadioButton<KRUIRendererCustom> KRGame::*portrait, KRElementActorPC* KREngine::*who) {
    return {"a path search queued", false,
            [] { return !KREngine::mpEngine->mpPathFinder->GetRequests().IsEmpty(); },
            [portrait, who](uint16_t slot, std::function<void()> then) {
                return std::vector<Step>{AfterFrames("the portrait", 3, [portrait] { Select(portrait); }),
                                         ClickUntilRouteAsked(who, slot, std::move(then))};
            },
            true};
}

// The character's skill thrown at the ground beside him, saved in flight.
Moment InFlight(const std::string& what, QLWidgetRadioButton<KRUIRendererCustom> KRGame::*portrait,
                KRElementActorPC* KREngine::*who, uint16_t skill, float distance) {
    return {what + " in flight", false, ThrownInFlight, [portrait, who, skill, distance](uint16_t slot, std::function<void()>) {
                return std::vector<Step>{
                    AfterFrames("the portrait", 3, [portrait] { Select(portrait); }),
                    AfterFrames("the skill's key", 3, [skill] { PushEvent(KeyDown(SkillKey(skill))); }),
                    AfterFrames("let go", 1, [skill] { PushEvent(KeyEvent(SDL_KEYUP, SkillKey(skill))); }),
                    AfterFrames("the ground", 5,
                                [who, distance] {
                                    AimAt(GroundBeside(*(KREngine::mpEngine->*who), distance));
                                }),
                    AfterFrames("a click", 10, LeftClick),
                    Until("in flight: the key", 300, ThrownInFlight, [slot] { PushEvent(KeyDown(KeyOfSlot(slot))); })};
            }};
}


bool KnifeStuck() {
    const KRElementActorNPCVillain* lookout = Guard(kLookout);
    return lookout != nullptr && lookout->mpKnife != nullptr;
}

Moment KnifeInTheLookout() {
    return {"Brannock's knife stuck in the lookout", false, KnifeStuck, [](uint16_t slot, std::function<void()>) {
                return std::vector<Step>{
                    AfterFrames("Brannock's portrait", 3, [] { Select(&KRGame::mradioBrannock); }),
                    AfterFrames("the knife's key", 3, [] { PushEvent(KeyDown(SkillKey(3))); }),
                    AfterFrames("let go", 1, [] { PushEvent(KeyEvent(SDL_KEYUP, SkillKey(3))); }),
                    AfterFrames("the lookout", 5,
                                [] {
                                    KRElement* brannock = KRElementOf(KREngine::mpEngine->mpBrannock);
                                    if (auto at = On(Guard(kLookout), brannock, KRfocusKnifeThrow)) AimAt(*at);
                                }),
                    AfterFrames("a click", 10, LeftClick),
                    Until("stuck: the key", 400, KnifeStuck, [slot] { PushEvent(KeyDown(KeyOfSlot(slot))); })};
            }};
}

bool Carried() {
    const auto* brannock = dynamic_cast<const KRBrannock*>(KRElementOf(KREngine::mpEngine->mpBrannock));
    return brannock != nullptr && brannock->mpCarriedBody != nullptr;
}

// Brannock crawls up to the lookout, knocks him out and shoulders him.
Moment BodyCarried() {
    return {"a body carried", false, Carried, [](uint16_t slot, std::function<void()>) {
                const auto brannock = [] { return KRElementOf(KREngine::mpEngine->mpBrannock); };
                return std::vector<Step>{
                    AfterFrames("Brannock's portrait", 3, [] { Select(&KRGame::mradioBrannock); }),
                    AfterFrames("down to crawl", 3, [] { PushEvent(KeyDown(SDL_SCANCODE_PAGEDOWN)); }),
                    AfterFrames("let go", 1, [] { PushEvent(KeyEvent(SDL_KEYUP, SDL_SCANCODE_PAGEDOWN)); }),
                    AfterFrames("the punch's key", 40, [] { PushEvent(KeyDown(SkillKey(1))); }),
                    AfterFrames("let go", 1, [] { PushEvent(KeyEvent(SDL_KEYUP, SkillKey(1))); }),
                    AfterFrames("the lookout", 5,
                                [brannock] {
                                    if (auto at = On(Guard(kLookout), brannock(), KRfocusGeneral)) AimAt(*at);
                                }),
                    AfterFrames("a click", 10, LeftClick),
                    // His fall played out: the pointer goes onto him lying.
                    Until("knocked out", 800,
                          [] {
                              const KRElementActorNPCVillain* lookout = Guard(kLookout);
                              return lookout != nullptr && lookout->mbUnconscious != 0 &&
                                     lookout->mpRunningElement == nullptr &&
                                     KREngine::mpEngine->mpBrannock->mpRunningElement == nullptr;
                          }),
                    // A right click puts the punch down.
                    AfterFrames("the punch put down", 3,
                                [] {
                                    PushEvent(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT));
                                    PushEvent(ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT));
                                }),
                    AfterFrames("the lookout, to carry", 5,
                                [brannock] {
                                    if (auto at = On(Guard(kLookout), brannock(), KRfocusClick, brannock())) AimAt(*at);
                                }),
                    AfterFrames("a click", 10, LeftClick),
                    Until("carried: the key", 400, Carried, [slot] { PushEvent(KeyDown(KeyOfSlot(slot))); })};
            }};
}

// The reads are spread over the moments, for CI's time: each moment has a
// whole read and a failed one, and each read is done at some moment; the
// quick-load key, the Load list and the campaign map read the same file.
// The intro's moments come last: their Load list and cut save read the
// quick save made before. No tick runs while a line is spoken, so no defeat
// comes during the dialogue: the camera travel takes the debriefing's
// restart.
TEST_F(ReadsAtEveryMomentPlayedTest, TheFarmyard) {
    Play("Level_01", true,
         {{PathQueued(&KRGame::mradioPellam, &KREngine::mpPellam),
           {Read::kQuickLoad, Read::kCutSave, Read::kRestart, Read::kDebriefingRestart}},
          {InFlight("Pellam's flask", &KRGame::mradioPellam, &KREngine::mpPellam, 2, 130.0f),
           {Read::kQuickLoad, Read::kMapLoad}},
          {CameraTravel(), {Read::kRestartBriefing, Read::kDebriefingRestart}},
          {Dialogue(),
           {Read::kRestartBriefing, Read::kSkipBriefing, Read::kLoadList, Read::kCutSave, Read::kMapLoad}}},
         660);
}

TEST_F(ReadsAtEveryMomentPlayedTest, TheLane) {
    Play("Level_02", true,
         {{InFlight("Tobin's dynamite", &KRGame::mradioTobin, &KREngine::mpTobin, 1, 160.0f),
           {Read::kQuickLoad, Read::kCutSave, Read::kRestart}},
          {KnifeInTheLookout(), {Read::kQuickLoad, Read::kLoadList, Read::kCutSave}},
          {BodyCarried(), {Read::kQuickLoad, Read::kLoadList, Read::kCutSave, Read::kDebriefingRestart}}},
         320);
}

}  // namespace

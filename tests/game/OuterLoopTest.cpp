// The game's start-up and outer loop, run whole on the played tests'
// fixture (PlayedGameTest.h): every game is played in lockstep, its frames
// as fast as they can run, and gives the same answer on a loaded machine.
#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "DemoLevelPlaces.h"
#include "CampaignTestSupport.h"
#include "CampaignWriter.h"
#include "FolderCopy.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KRactionState.h"
#include "game/characters/KRElementActorPC.h"
#include "game/characters/KRPellam.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/level/KRDialogue.h"
#include "game/level/KRaction.h"
#include "game/level/KREngine.h"
#include "game/session/KRConsole.h"
#include "game/session/KRGame.h"
#include "game/sound/KRSound.h"
#include "game/level/KRDialogue.h"
#include "game/level/KRfocus.h"
#include "game/level/KRpointer.h"
#include "game/objects/KRElementProjectile.h"
#include "game/objects/KRElementTarget.h"
#include "game/scripting/KRScript.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRtitbitKind.h"
#include "game/sprite/KRSprite.h"
#include "game/session/KRDynamicSaveGame.h"
#include "game/session/KRPlayerProfileManager.h"
#include "game/session/KRQuickSaveGame.h"
#include "MenuTestSupport.h"
#include "PlayedGameTest.h"
#include "PictureSixteenWriter.h"
#include "ProfileWriter.h"
#include "SavedGameDamage.h"
#include "engine/QLDrawManager.h"
#include "engine/QLFile.h"
#include "engine/QLResourceManager.h"
#include "ui/fonts/QLFont.h"
#include "ui/fonts/QLFontRenderer.h"
#include "ui/input/QLInput.h"
#include "ui/input/QLThreadedInput.h"
#include "platform/RMIX.h"
#include "ScbAssembler.h"
#include "ScbWriter.h"
#include "SlideShowWriter.h"
#include "game/VardelloWinMain.h"
#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_boot.h"
// The mill yard's guards.
#include "game/spatial/KRSectorBuilding.h"
#include "game/villain/KRElementActorNPCVillain.h"

namespace {

namespace fs = std::filesystem;
using namespace played;

void Type(const std::string& text) {
    for (char c : text) {
        SDL_Scancode code = SDL_SCANCODE_UNKNOWN;
        if (c >= 'a' && c <= 'z') code = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a'));
        else if (c >= '1' && c <= '9') code = static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (c - '1'));
        else if (c == '0') code = SDL_SCANCODE_0;
        PushKey(code);
    }
}

void Quit() { PushEvent(QuitEvent()); }

// The menu key, then quit twice.
std::vector<Step> LeaveLevel(const std::string& level) {
    std::vector<Step> steps = {InLevel(level, "level: menu key", [] { PushKey(SDL_SCANCODE_ESCAPE); })};
    for (Step& step : QuitFromGameMenu()) steps.push_back(std::move(step));
    return steps;
}

// The main menu's summary of a profile, with the menu's own labels.
std::wstring ProfileSummary(const KRPlayerProfile& profile) {
    std::array<std::wstring, 5> labels;
    const uint32_t ids[5] = {153, 154, 155, 156, 190};
    for (size_t i = 0; i < labels.size(); ++i)
        QLResourceManager::mpResourceManager->GetStringForResource(202, ids[i], labels[i]);
    return KRMenu::FormatProfileSummary(profile, KRCampaign::mpCampaignManager->mvectorEpisodes.size(), labels);
}

// The movie list played row by row, `rows` rows: Left gives the list the
// keyboard on its first row and Return plays the row; each Down moves one
// row and stops at the last. The log's size is noted at the first row.
void PlayEveryMovie(std::vector<Step>& steps, int rows, const LogCapture& log, size_t& logAtMovies) {
    steps.push_back(OnScreen("movies: first row", kMovieMenu, [&log, &logAtMovies] {
        logAtMovies = log.Size();
        PushKey(SDL_SCANCODE_LEFT);
        PushKey(SDL_SCANCODE_RETURN);
    }));
    for (int row = 1; row < rows; ++row)
        steps.push_back(OnScreen("movies: next row", kMovieMenu, [] {
            PushKey(SDL_SCANCODE_DOWN);
            PushKey(SDL_SCANCODE_RETURN);
        }));
}

// The options from the campaign map: the screen to 4:3 and back to 16:10
// (noting the screen's height on the hub each time), the music down to
// level 2, and the quick-save action bound to F5; the hub saves and the map
// comes back.
struct OptionsSeen {
    int heightAt43 = 0, heightAt1610 = 0;
};
constexpr Sign kOptionsHub = ScreenSign(KRMenuScreenOptions);
constexpr Sign kOptionGraphics = ScreenSign(KRMenuScreenOptionGraphics);
constexpr Sign kOptionSound = ScreenSign(KRMenuScreenOptionSound);
constexpr Sign kOptionShortcut = ScreenSign(KRMenuScreenOptionShortcut);

std::vector<Step> OptionsFromTheMap(const std::shared_ptr<OptionsSeen>& seen) {
    const auto height = [] {
        return QLDrawManager::mpDrawManager != nullptr ? int{QLDrawManager::mpDrawManager->musScreenHeight} : 0;
    };
    // The key list (25, 12)-(449, 468) shows as many rows as lines of its
    // font fit; scrolled to its end, the quick-save row is the fourth from
    // the last shown.
    const auto scrollList = [] {
        QLGeoVector2D offset = KRPlayerProfileManager::mInstance.GetActiveProfile()->mGraphicConfig.mvectorOffset;
        PushEvent(MotionEvent(-20000, -20000));
        PushEvent(MotionEvent(static_cast<int>(std::lround((100 + offset.x) / vardello_mouse_factor)),
                              static_cast<int>(std::lround((200 + offset.y) / vardello_mouse_factor))));
        for (int i = 0; i < 10; ++i) {
            SDL_Event wheel;
            SDL_zero(wheel);
            wheel.type = SDL_MOUSEWHEEL;
            wheel.wheel.y = -1;
            PushEvent(wheel);
        }
    };
    const auto quickSaveRow = [] {
        QLFont font;
        const int h = font.LoadFromFile("Data\\interface\\Fonts\\list_2.fnt") ? font.GetHeight() : 1;
        const int shown = std::min(456 / h, 31);
        const int row = kQuickSaveSlot - (31 - shown);
        Click({100, 12 + static_cast<float>(h * row) + h / 2.0f});
    };
    return {ClickOn("map: options", kCampaignMap, kMapOptions),
            ClickOn("options: graphics", kOptionsHub, kHubGraphics),
            ClickOn("graphics: 4:3", kOptionGraphics, kAspect43),
            ClickOn("graphics: OK", kOptionGraphics, kOptionsOk),
            OnScreen("options at 4:3: graphics", kOptionsHub,
                     [seen, height] {
                         seen->heightAt43 = height();
                         Click(kHubGraphics);
                     }),
            ClickOn("graphics: 16:10", kOptionGraphics, kAspect1610),
            ClickOn("graphics: OK", kOptionGraphics, kOptionsOk),
            OnScreen("options at 16:10: sound", kOptionsHub,
                     [seen, height] {
                         seen->heightAt1610 = height();
                         Click(kHubSound);
                     }),
            ClickOn("sound: music to 2", kOptionSound, kMusicAt2),
            ClickOn("sound: OK", kOptionSound, kOptionsOk),
            ClickOn("options: shortcuts", kOptionsHub, kHubShortcuts),
            OnScreen("shortcuts: scroll the list", kOptionShortcut, scrollList),
            OnScreen("shortcuts: the quick-save row", kOptionShortcut, quickSaveRow),
            OnScreen("shortcuts: F5", kOptionShortcut, [] { PushKey(SDL_SCANCODE_F5); }),
            ClickOn("shortcuts: OK", kOptionShortcut, kShortcutOk),
            OnScreen("options: Return saves and goes back", kOptionsHub, [] { PushKey(SDL_SCANCODE_RETURN); })};
}

class OuterLoopTest : public PlayedGameTest {};

TEST_F(OuterLoopTest, NewProfilePlaysTheFirstEpisodeAndIsKeptOnDisk) {
    Campaign(1, {{"Level_00", "first.bik"}, {"Level_01", "second.bik"}});
    Profile(1, 0, 0);
    std::vector<Step> steps = {
        ClickOn("main menu: players", kMainMenu, kMainPlayers),
        OnScreen("players: new profile", kPlayerMenu,
                 [] {
                     Click(kPlayersNew);
                     Type("rider42");
                     PushKey(SDL_SCANCODE_RETURN);
                 }),
        // Return after typing may close the screen by itself; otherwise
        // choose the new profile.
        {"players closed, or choose",
         [](const Frame& f) {
             return (f.sign == kMainMenu && f.settled >= kSettledFrames) ||
                    (f.sign == kPlayerMenu && f.settled >= 25);
         },
         [] {
             if (QLDrawManager::mpDrawManager != nullptr && gPlayedScript->trace.back() == "players") Click(kPlayersChoose);
         }},
    };
    for (Step& step : PlayFromMainMenu()) steps.push_back(std::move(step));
    for (Step& step : LeaveLevel("Level_00")) steps.push_back(std::move(step));
    steps.push_back(QuitFromMainMenu());
    Run(1, std::move(steps));

    EXPECT_EQ(Levels(), std::vector<std::string>{"Level_00"}) << Trace();
    ASSERT_EQ(mScript.logAtLevel.size(), 1u);
    const long film = FilmAsked("first.bik");
    EXPECT_GE(film, 0) << "the episode's cinematic was not asked for";
    EXPECT_LT(film, static_cast<long>(mScript.logAtLevel[0])) << "the cinematic comes before the level";
    EXPECT_TRUE(Seen("exit slide")) << "leaving after play shows the exit slide; " << Trace();

    // The archive on disk, read afresh, holds the new profile, active.
    ASSERT_TRUE(fs::exists(ArchivePath(1)));
    KRPlayerProfileManager& profiles = KRPlayerProfileManager::mInstance;
    ASSERT_TRUE(profiles.Load());
    EXPECT_TRUE(profiles.HasProfile(L"rider42"));
    ASSERT_NE(profiles.GetActiveProfile(), nullptr);
    EXPECT_EQ(profiles.GetActiveProfile()->GetName(), L"rider42");
}

struct ResultCase {
    const char* name;
    int32_t edition;
    std::vector<Episode> episodes;
    uint32_t currentLevel;  // the profile's, before the run
    bool backToMainMenu;  // the main menu comes again and is left with quit
    std::vector<std::string> levels;  // levels played, in order
    std::vector<std::string> filmsAsked;  // each once
    std::vector<std::string> filmsNotAsked;
    bool winSlide;
    bool exitSlide;
    uint32_t currentLevelAfter;  // the profile's, read back from disk
};

// Levels whose scripts decide them: won (1, any key ends the debriefing),
// lost (2, the defeat's give-up), or left by the player with the menu key
// and quit (0).
TEST_F(OuterLoopTest, LevelResultsDriveTheCampaign) {
    const std::vector<ResultCase> cases = {
        {"won on the last episode: outro, victory slides, credits, and no exit slide",
         1, {{"Level_00", "e0.bik"}, {"Level_01", "e1.bik", 1}}, 1,
         true, {"Level_01"}, {"e1.bik", "outro.bik", "credits.bik"}, {}, true, false, 2},
        {"won before the last: the next episode with its cinematic",
         1, {{"Level_00", "e0.bik", 1}, {"Level_01", "e1.bik"}}, 0,
         true, {"Level_00", "Level_01"}, {"e0.bik", "e1.bik"}, {"outro.bik"}, false, true, 1},
        {"lost: back to the main menu at the same episode",
         1, {{"Level_00", "e0.bik", 2}, {"Level_01", "e1.bik"}}, 0,
         true, {"Level_00"}, {"e0.bik"}, {"e1.bik"}, false, true, 0},
        {"the demo ends after Level_00 once the next episode's film and slides are shown",
         2, {{"Level_00", "e0.bik", 1}, {"Level_01", "e1.bik"}}, 0,
         false, {"Level_00"}, {"e0.bik", "e1.bik"}, {}, false, true, 1},
        {"episodes without a level are passed after their films; passing the last one finishes the campaign",
         1, {{"Level_00", "e0.bik", 1}, {"", "i1.bik"}, {"", "i2.bik"}}, 0,
         true, {"Level_00"}, {"e0.bik", "i1.bik", "i2.bik", "outro.bik", "credits.bik"}, {},
         true, false, 3},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        ASSERT_NO_FATAL_FAILURE(SetUp());
        mScript = Script();
        mLog.Clear();
        Campaign(c.edition, c.episodes);
        Profile(c.edition, c.currentLevel, c.currentLevel);
        std::vector<Step> steps = PlayFromMainMenu();
        for (const std::string& level : c.levels)
            for (const Episode& episode : c.episodes) {
                if (episode.level == level && episode.verdict == 0)
                    for (Step& step : LeaveLevel(level)) steps.push_back(std::move(step));
                if (episode.level == level && episode.verdict == 2)
                    steps.push_back(OnScreen("defeat: give up", kDebriefing, [] { Click(kGiveUp); }));
            }
        if (c.backToMainMenu) steps.push_back(QuitFromMainMenu());
        Run(c.edition, std::move(steps));

        EXPECT_EQ(Levels(), c.levels) << Trace();
        for (const std::string& film : c.filmsAsked) EXPECT_EQ(FilmCount(film), 1u) << film;
        for (const std::string& film : c.filmsNotAsked) EXPECT_EQ(FilmCount(film), 0u) << film;
        if (c.winSlide) {
            EXPECT_LT(FilmAsked("outro.bik"), FilmAsked("credits.bik"));
        }
        EXPECT_EQ(Seen("win slide"), c.winSlide) << Trace();
        EXPECT_EQ(Seen("exit slide"), c.exitSlide) << Trace();

        KRPlayerProfileManager& profiles = KRPlayerProfileManager::mInstance;
        ASSERT_TRUE(fs::exists(ArchivePath(c.edition)));
        ASSERT_TRUE(profiles.Load());
        ASSERT_NE(profiles.GetActiveProfile(), nullptr);
        EXPECT_EQ(profiles.GetActiveProfile()->mulCurrentLevel, c.currentLevelAfter);
    }
}

// The in-game menu's requests that leave the level: a restart of another
// level than the one played (1) plays the level again without its film; an
// episode start of another level chosen on the load screen (6) plays that
// level, without its film, from its start.
TEST_F(OuterLoopTest, RestartingOrLoadingAnotherLevelPlaysItsCase) {
    for (bool load : {false, true}) {
        SCOPED_TRACE(load ? "6: load another level" : "1: restart another level");
        TearDown();
        ASSERT_NO_FATAL_FAILURE(SetUp());
        mScript = Script();
        mLog.Clear();
        Campaign(1, {{"Level_00", "e0.bik"}, {"Level_01", "e1.bik"}});
        Profile(1, 0, 1);
        std::vector<Step> steps = PlayFromMainMenu();
        steps.push_back(InLevel("Level_00", "level: menu key", [] { PushKey(SDL_SCANCODE_ESCAPE); }));
        if (load) {
            // Left gives the list the keyboard on episode 0's start; Down
            // moves to episode 1's; Return loads it.
            steps.push_back(OnScreen("menu: load", kGameMenu, [] { Click(kLevelLoad); }));
            steps.push_back(OnScreen("load: the list", kLoadMenu, [] { PushKey(SDL_SCANCODE_LEFT); }));
            steps.push_back(OnScreenFor("load: episode 1", kLoadMenu, 10, [] { PushKey(SDL_SCANCODE_DOWN); }));
            steps.push_back(OnScreenFor("load: return", kLoadMenu, 16, [] { PushKey(SDL_SCANCODE_RETURN); }));
        } else {
            steps.push_back(OnScreen("menu: restart with another current level", kGameMenu, [] {
                KRPlayerProfileManager::mInstance.GetActiveProfile()->SetCurrentLevel(1);
                Click(kLevelRestart);
            }));
        }
        const std::string next = load ? "Level_01" : "Level_00";
        // The menu's level was answered: the next one comes afresh.
        for (Step& step : LeaveLevel(next)) steps.push_back(std::move(step));
        steps.push_back(QuitFromMainMenu());
        Run(1, std::move(steps));

        EXPECT_EQ(Levels(), (std::vector<std::string>{"Level_00", next})) << Trace();
        EXPECT_EQ(FilmCount("e0.bik"), 1u);
        EXPECT_EQ(FilmCount("e1.bik"), 0u) << "no film for a level the menu asked for";
        if (load) {
            ASSERT_TRUE(KRPlayerProfileManager::mInstance.Load());
            EXPECT_EQ(KRPlayerProfileManager::mInstance.GetActiveProfile()->mulCurrentLevel, 1u);
        }
    }
}

// The whole campaign won with W, an episode without a level among them;
// then what a finished campaign offers: the main menu's summary says so, the
// movie menu lists every titled episode and the closing film last, and the
// campaign map shows its picture and starts the campaign again.
TEST_F(OuterLoopTest, AFinishedCampaignIsRecordedInTheProfile) {
    Campaign(1, {{"Level_00", "e0.bik", 1}, {"Level_01", "e1.bik", 1}, {"", "i.bik"}, {"Level_02", "e2.bik", 1}});
    Profile(1, 0, 0);
    uint32_t current = 0, reached = 0;
    std::wstring summary;
    size_t logAtMovies = 0;
    uint16_t mapPixel = 0;
    std::vector<Step> steps = PlayFromMainMenu();
    steps.push_back(OnScreen("main menu after the credits: the summary, then the movies", kMainMenu, [&] {
        // Level_00, played again below, is left by the player this time.
        mDemoScript = false;
        ASSERT_TRUE(Level("Level_00", 0));
        const KRPlayerProfile* profile = KRPlayerProfileManager::mInstance.GetActiveProfile();
        current = profile->mulCurrentLevel;
        reached = profile->mulLevelReached;
        summary = ProfileSummary(*profile);
        Click(kMainMovies);
    }));
    PlayEveryMovie(steps, 6, mLog, logAtMovies);
    steps.push_back(ClickOn("movies: back", kMovieMenu, kMoviesBack));
    steps.push_back(ClickOn("main menu: play", kMainMenu, kMainPlay));
    steps.push_back(OnScreen("map: restart", kCampaignMap, [&] {
        mapPixel = gPlayedScript->Now().probe;
        Click(kMapRestart);
    }));
    for (Step& step : LeaveLevel("Level_00")) steps.push_back(std::move(step));
    steps.push_back(QuitFromMainMenu());
    Run(1, std::move(steps));

    EXPECT_EQ(Levels(), (std::vector<std::string>{"Level_00", "Level_01", "Level_02", "Level_00"})) << Trace();
    EXPECT_EQ(current, 4u) << "the current level of a finished campaign is the episode count";
    EXPECT_EQ(reached, 4u);
    EXPECT_NE(summary.find(L"\nCampaign finished\n"), std::wstring::npos) << "string 190 in the summary";
    std::vector<std::string> films;
    for (size_t i = logAtMovies; i < mLog.Lines().size(); ++i) {
        const std::string& line = mLog.Lines()[i];
        const size_t at = line.find("cinematic ");
        if (at != std::string::npos) films.push_back(line.substr(at + 10));
    }
    EXPECT_EQ(films, (std::vector<std::string>{"e0.bik", "e1.bik", "i.bik", "e2.bik", "outro.bik", "outro.bik"}))
        << "every titled episode, then the closing film, last";
    EXPECT_EQ(mapPixel, kMapColour) << "the finished campaign's map shows its picture";
    // Restart made episode 0 current; what was reached stays.
    ASSERT_TRUE(KRPlayerProfileManager::mInstance.Load());
    EXPECT_EQ(KRPlayerProfileManager::mInstance.GetActiveProfile()->mulCurrentLevel, 0u);
    EXPECT_EQ(KRPlayerProfileManager::mInstance.GetActiveProfile()->mulLevelReached, 4u);
}

// Menu fonts and the text file missing, the interface resource file cut
// short: each failing file is reported once, however often the screens ask
// for it, and the menus still answer the mouse.
TEST_F(OuterLoopTest, MissingOrDamagedDataIsReportedOnceAndTheMenusStillWork) {
    Campaign(1, {{"Level_00", "e0.bik"}});
    Profile(1, 0, 0);
    for (const char* font : {"buttons_0", "buttons_1", "buttons_2", "buttons_3", "entries_0", "entries_1"})
        ASSERT_TRUE(fs::remove(mRoot / "data/interface/fonts" / (std::string(font) + ".fnt"))) << font;
    ASSERT_TRUE(fs::remove(mRoot / "data/interface/texts.res"));
    fs::resize_file(mRoot / "data/interface/default.res", 5000);
    Run(1, {ClickOn("main menu: movies", kMainMenu, kMainMovies), ClickOn("movies: back", kMovieMenu, kMoviesBack),
            ClickOn("main menu: movies again", kMainMenu, kMainMovies),
            ClickOn("movies: back again", kMovieMenu, kMoviesBack), QuitFromMainMenu()});

    EXPECT_EQ(SeenCount("movies"), 2u) << Trace();
    EXPECT_EQ(mLog.Count("Unable to load the menu font 'Data\\Interface\\Fonts\\buttons_0.fnt': the file is missing"),
              1u);
    EXPECT_EQ(mLog.Count("Unable to load the menu font 'Data\\Interface\\Fonts\\entries_1.fnt': the file is missing"),
              1u);
    EXPECT_EQ(mLog.Count("Unable to open the resource file \"Data\\Interface\\Texts.res\""), 1u);
    // The file cut short: one report in the readers' form, naming the file and the place.
    EXPECT_EQ(mLog.Count("Data\\Interface\\default.res, ", ", offset "), 1u);
    const std::vector<std::string> reports = mLog.LinesAtLeast(SDL_LOG_PRIORITY_WARN);
    for (const std::string& line : reports)
        EXPECT_EQ(std::count(reports.begin(), reports.end(), line), 1) << "reported more than once: " << line;
}

// A left click at a screen point of the level: the cursor is first pushed
// into the top-left corner.
void ClickScreen(float x, float y) {
    PushEvent(MotionEvent(-20000, -20000));
    PushEvent(MotionEvent(static_cast<int>(std::lround(x / vardello_mouse_factor)),
                          static_cast<int>(std::lround(y / vardello_mouse_factor))));
    PushEvent(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
    PushEvent(ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT));
}

SDL_Event Wheel(int y) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = y;
    return event;
}

// The screen's pixels row by row, and its width.
std::vector<uint16_t> ScreenPixels(int& width) {
    std::vector<uint16_t> pixels;
    QLDrawManager* draw = QLDrawManager::mpDrawManager;
    QLDrawViewport view;
    if (draw == nullptr || !draw->GetSurfaceViewport(0, view, QLDrawManager::kLockRead)) return pixels;
    width = view.musWidth;
    for (int y = 0; y < view.musHeight; ++y)
        pixels.insert(pixels.end(), view.mpPixels + y * (view.mulPitch / 2),
                      view.mpPixels + y * (view.mulPitch / 2) + view.musWidth);
    draw->ReleaseSurfaceViewport(view);
    return pixels;
}

void PushClick(Uint8 button) {
    PushEvent(ButtonEvent(SDL_MOUSEBUTTONDOWN, button));
    PushEvent(ButtonEvent(SDL_MOUSEBUTTONUP, button));
}

// Watches every frame of the level until `done` holds or `frames` frames
// have run, then acts.
Step Watch(const std::string& what, int frames, std::function<bool()> done, std::function<void()> act) {
    auto start = std::make_shared<int>(-1);
    return {what,
            [start, frames, done = std::move(done)](const Frame& f) {
                if (!f.inLevel) return false;
                if (*start < 0) *start = f.levelFrames;
                return done() || f.levelFrames - *start >= frames;
            },
            std::move(act)};
}

// Ground of Pellam's own sector, well away sideways from him, on the
// screen above the heads-up display, where he may stand: the point to
// click and the place he will stand.
struct OpenGround {
    QLGeoPoint2D ground, place;
};
std::optional<OpenGround> OpenGroundBeside(const KRPellam& pellam) {
    KREngine& engine = *KREngine::mpEngine;
    const KRSprite& sprite = *pellam.mpSprite;
    const float w = engine.mvViewSize.x, h = engine.mvViewSize.y;
    for (const QLGeoVector2D& offset : {QLGeoVector2D(180, 0), QLGeoVector2D(-180, 0), QLGeoVector2D(160, 40),
                                       QLGeoVector2D(-160, 40), QLGeoVector2D(160, -40), QLGeoVector2D(-160, -40),
                                       QLGeoVector2D(120, 0), QLGeoVector2D(-120, 0)}) {
        const QLGeoPoint2D ground = sprite.mPositionMap + offset;
        const QLGeoPoint2D screen = ScreenOf(ground);
        if (screen.x < 40 || screen.y < 100 || screen.x > w - 40 || screen.y > h - 200) continue;
        KRSector* sector = nullptr;
        uint16_t layer = sprite.muwLevel;
        if (engine.mpFastFindGrid->GetSectorScreen(ground, sector, layer) < 0 || sector != sprite.mpSector) continue;
        QLGeoBoundingBox2D box = pellam.GetMoveBoxMap() + (ground - sprite.mPositionMap);
        if (!engine.mpFastFindGrid->FindAutorizedPosition(box, ground, layer)) continue;
        return OpenGround{ground, box.GetCenter()};
    }
    return std::nullopt;
}

KRPellam* ThePellam() {
    return KREngine::mpEngine != nullptr ? dynamic_cast<KRPellam*>(KREngine::mpEngine->mpPellam) : nullptr;
}

bool Moving(const KRPellam& pellam) {
    return pellam.mpRunningElement != nullptr || pellam.mpSprite->mulAnimation == 3 ||
           pellam.mpSprite->mulAnimation == 5;
}

// The text of a message-table string, as the level draws it.
std::wstring MessageText(uint32_t id) {
    std::wstring text;
    if (QLResourceManager* resources = QLResourceManager::mpResourceManager)
        resources->GetStringForResource(202, id, text);
    return text;
}

// The game reads these keys from the keyboard's state: a key held for two
// frames, then released.
Step KeyUpAfter(SDL_Scancode (*key)()) {
    return AfterFrames("release the key", 2, [key] { PushEvent(KeyEvent(SDL_KEYUP, key())); });
}

// Quick save and quick load as the player uses them, leaving the level as
// they found it: the quick-save key is dropped while a dialogue plays;
// otherwise it shows "Game saved" and writes "quicksave" in the profile's
// save folder, whose header the catalogue reads; Pellam walks on, and the
// quick-load key puts him back with "Game loaded".
void AddQuickSaveAndLoadSteps(std::vector<Step>& steps) {
    struct Saved {
        QLGeoPoint2D at, pointer;
        std::optional<OpenGround> open;
    };
    auto saved = std::make_shared<Saved>();
    steps.push_back(Watch(
        "quick save: he stands; a dialogue starts", 300,
        [] { return ThePellam() == nullptr || !Moving(*ThePellam()); },
        [saved] {
            saved->pointer = QLThreadedInput::mpointPosition;
            ASSERT_NE(KRDialogue::mpDialogue, nullptr);
            EXPECT_TRUE(KRDialogue::mpDialogue->PreparePlayDialogue(0));
        }));
    steps.push_back(Watch(
        "the dialogue plays; the quick-save key", 60,
        [] { return KRDialogue::mpDialogue == nullptr || KRDialogue::mpDialogue->IsPlaying(); },
        [] {
            EXPECT_TRUE(KRDialogue::mpDialogue != nullptr && KRDialogue::mpDialogue->IsPlaying());
            PushEvent(KeyDown(QuickSaveKey()));
        }));
    steps.push_back(KeyUpAfter(QuickSaveKey));
    steps.push_back(AfterFrames("dropped during the dialogue; the dialogue skipped", 5, [] {
        EXPECT_FALSE(QLFile::Exists(QuickSavePath())) << "a quick save during a dialogue";
        EXPECT_EQ(KREngine::mpEngine->mbSavedMessage, 0);
        if (KRDialogue::mpDialogue != nullptr) KRDialogue::mpDialogue->SkipDialogue();
    }));
    steps.push_back(AfterFrames("the quick-save key", 5, [saved] {
        ASSERT_NE(ThePellam(), nullptr);
        saved->at = ThePellam()->mpSprite->mPositionMap;
        PushEvent(KeyDown(QuickSaveKey()));
    }));
    steps.push_back(KeyUpAfter(QuickSaveKey));
    steps.push_back(AfterFrames("saved; select him", 3, [] {
        KREngine& engine = *KREngine::mpEngine;
        EXPECT_EQ(engine.mbSavedMessage, 1);
        EXPECT_EQ(MessageText(151), L"Game saved");
        EXPECT_TRUE(QLFile::Exists(QuickSavePath()));
        KRQuickSaveGame& quick = *KRPlayerProfileManager::mInstance.GetActiveProfile()->GetQuickSaveGame();
        quick.ReflectFromSaveGameFile();
        EXPECT_EQ(quick.mstrLevelName, "Level_00");
        EXPECT_EQ(quick.mwstrTitle, L"Quick Save");
        EXPECT_EQ(quick.mulLevel, 0u);
        EXPECT_GT(quick.GetTimeVariant(), 0.0);
        engine.StateSelectActor(2);
    }));
    steps.push_back(AfterFrames("a click on open ground", 3, [saved] {
        if (ThePellam() == nullptr) return;
        saved->open = OpenGroundBeside(*ThePellam());
        ASSERT_TRUE(saved->open.has_value()) << "no open ground beside him on the screen";
        PointAtScreen(ScreenOf(saved->open->ground));
        PushClick(SDL_BUTTON_LEFT);
    }));
    steps.push_back(Watch(
        "he walks on; the quick-load key", 300,
        [saved] {
            if (ThePellam() == nullptr) return true;
            const QLGeoPoint2D at = ThePellam()->mpSprite->mPositionMap;
            return std::hypot(at.x - saved->at.x, at.y - saved->at.y) > 30.0f;
        },
        [saved] {
            if (ThePellam() == nullptr) return;
            const QLGeoPoint2D at = ThePellam()->mpSprite->mPositionMap;
            EXPECT_GT(std::hypot(at.x - saved->at.x, at.y - saved->at.y), 30.0f) << "he walked on";
            PushEvent(KeyDown(QuickLoadKey()));
        }));
    steps.push_back(KeyUpAfter(QuickLoadKey));
    steps.push_back(AfterFrames("loaded: he is back", 3, [saved] {
        EXPECT_EQ(KREngine::mpEngine->mbLoadedMessage, 1);
        EXPECT_EQ(MessageText(152), L"Game loaded");
        KRPellam* pellam = ThePellam();
        ASSERT_NE(pellam, nullptr);
        EXPECT_EQ(pellam->mpSprite->mPositionMap, saved->at) << "the quick load puts him back";
        EXPECT_FALSE(Moving(*pellam));
        // The pointer goes back where the steps found it.
        PointAtScreen(saved->pointer);
    }));
}

// A quick save in `level`, then the load screen as a player reads it: the
// save is listed under the level's own episode of the campaign (the
// episode starts reached, each followed by its saves), and loading that row
// plays the same level on from the save. `loadedTick` receives the level's
// tick once it runs again, `savedTick` the tick it was saved at.
struct SaveLoaded {
    uint32_t savedTick = 0, loadedTick = 0;
    std::string savedLevel;
    uint32_t listedEpisode = 0;
};
void AddQuickSaveAndLoadScreenSteps(std::vector<Step>& steps, const std::string& level, uint32_t episode,
                                    const std::shared_ptr<SaveLoaded>& seen) {
    steps.push_back({"quick save in " + level,
                     [level](const Frame& f) {
                         const KRDialogue* dialogue = KRDialogue::mpDialogue;
                         const KREngine* engine = KREngine::mpEngine;
                         // Past the intro: no dialogue drops the key.
                         return f.inLevel && !f.levelAnswered && f.level == level && engine != nullptr &&
                                engine->mulTick >= 60 && engine->mbUserLocked == 0 && engine->mbCutScene == 0 &&
                                !(dialogue != nullptr && (dialogue->mbPlaying || dialogue->muwStartCountdown != 0));
                     },
                     [seen] {
                         gPlayedScript->MarkAnswered();
                         seen->savedTick = KREngine::mpEngine->mulTick;
                         PushEvent(KeyDown(QuickSaveKey()));
                     }});
    steps.push_back(KeyUpAfter(QuickSaveKey));
    steps.push_back(AfterFrames("saved; the menu key", 3, [seen] {
        KRQuickSaveGame& quick = *KRPlayerProfileManager::mInstance.GetActiveProfile()->GetQuickSaveGame();
        quick.ReflectFromSaveGameFile();
        seen->savedLevel = quick.mstrLevelName;
        seen->listedEpisode = quick.mulLevel;
        PushKey(SDL_SCANCODE_ESCAPE);
    }));
    steps.push_back(OnScreen("menu: load", kGameMenu, [] { Click(kLevelLoad); }));
    // Left gives the list the keyboard on the first episode's start; the
    // save's row follows its episode's start.
    steps.push_back(OnScreen("load: the list", kLoadMenu, [] { PushKey(SDL_SCANCODE_LEFT); }));
    for (uint32_t row = 1; row <= episode + 1; ++row)
        steps.push_back(OnScreenFor("load: down", kLoadMenu, 8 + static_cast<int>(row) * 3,
                                    [] { PushKey(SDL_SCANCODE_DOWN); }));
    steps.push_back(OnScreenFor("load: return", kLoadMenu, 14 + static_cast<int>(episode + 1) * 3,
                                [] { PushKey(SDL_SCANCODE_RETURN); }));
    steps.push_back({"loaded: " + level + " runs again",
                     [level](const Frame& f) { return f.inLevel && !f.levelAnswered && f.level == level; },
                     [seen] { seen->loadedTick = KREngine::mpEngine->mulTick; }});
}

// Two RGB565 pixels differ by more than one step in some channel.
bool Differs(uint16_t a, uint16_t b) {
    const auto channel = [](uint16_t p, int shift, int mask) { return (p >> shift) & mask; };
    return std::abs(channel(a, 11, 31) - channel(b, 11, 31)) > 1 || std::abs(channel(a, 5, 63) - channel(b, 5, 63)) > 2 ||
           std::abs(channel(a, 0, 31) - channel(b, 0, 31)) > 1;
}

// The in-game menu, the save and load screens, the debriefing, the restart
// and the pause, as the player reaches them over the demo levels.
struct MenusSeen {
    size_t objectives = 0;
    bool objectiveOpen = false, saveOpen = false, menuAfterSave = false, yardFile = false, walked = false;
    bool objectiveDone = false, victory = false, loadFromBriefing = false, paused = false, pauseEnded = false;
    // The storm's rain drops in play and on the menu, which lays its panel
    // over a still frame without them; the play-time line's white ink in
    // the screen's top-right corner and its distance from the edges.
    size_t dropsInPlay = 0, dropsOnMenu = 0, playTimeInk = 0;
    int playTimeTop = -1, playTimeRightGap = -1;
    std::vector<std::wstring> episodeSaves;
    QLGeoPoint2D yardAt, loadedAt, restartedAt;
};

SDL_Scancode PauseKey() { return KeyOfSlot(30); }

// A point of the lane beyond the high wall, by its door: stepping there
// reaches the objective of "Level_00".
const QLGeoPoint2D kInTheLane{1420.0f, 650.0f};

// From a standing Pellam in "Level_00": the menu key; save as "Yard"
// (typed, with Shift for the capital) and resume; his portrait and a click
// in the lane walk him through the wall's door; the victory debriefing; in
// "Level_01" the menu key over the intro, load, the "Yard" row (the third:
// the episode's start, its quick save, then "Yard") and load; back in
// "Level_00" at his saved place, restart puts him at his start; the pause
// key shows the pause screen until it comes again; the menu key last.
// Pixels of the colours of the storm's rain tiles (collection 200), which
// the layer copies onto the screen as they are; the commonest colour of a
// tile is its key.
size_t RainDrops(const std::vector<uint16_t>& pixels) {
    QLDrawManager* draw = QLDrawManager::mpDrawManager;
    QLResourceManager* resources = QLResourceManager::mpResourceManager;
    std::map<uint16_t, size_t> tile;
    uint32_t surface = 0;
    QLDrawViewport view;
    if (draw == nullptr || resources == nullptr || !resources->GetSurfaceForResource(200, 0, surface) ||
        !draw->GetSurfaceViewport(surface, view, QLDrawManager::kLockRead))
        return 0;
    for (int y = 0; y < view.musHeight; ++y)
        for (int x = 0; x < view.musWidth; ++x) ++tile[view.mpPixels[y * (view.mulPitch / 2) + x]];
    draw->ReleaseSurfaceViewport(view);
    const auto key = std::max_element(tile.begin(), tile.end(),
                                      [](const auto& a, const auto& b) { return a.second < b.second; });
    size_t drops = 0;
    for (uint16_t pixel : pixels)
        if (pixel != key->first && tile.count(pixel) != 0) ++drops;
    return drops;
}

void AddMenuSteps(std::vector<Step>& steps, const std::shared_ptr<MenusSeen>& seen) {
    steps.push_back(AfterFrames("the menu key", 3, [seen] {
        int width = 0;
        seen->dropsInPlay = RainDrops(ScreenPixels(width));
        PushKey(SDL_SCANCODE_ESCAPE);
    }));
    steps.push_back(OnScreen("menu over Level_00: save", kGameMenu, [seen] {
        int width = 0;
        const std::vector<uint16_t> pixels = ScreenPixels(width);
        seen->dropsOnMenu = RainDrops(pixels);
        // The play-time line: the tooltip font's white, top right.
        int right = -1;
        for (int y = 0; y < 40 && width > 0; ++y)
            for (int x = width - 320; x < width; ++x)
                if (pixels[static_cast<size_t>(y) * width + x] == 0xFFFF) {
                    ++seen->playTimeInk;
                    if (seen->playTimeTop < 0) seen->playTimeTop = y;
                    right = std::max(right, x);
                }
        seen->playTimeRightGap = right < 0 ? -1 : width - 1 - right;
        const KRMenu& menu = *KRMenu::mpInstance;
        seen->objectives = static_cast<size_t>(menu.mlistSentences.Count());
        seen->objectiveOpen = seen->objectives == 1 && menu.mlistSentences[0]->mulDone == 0;
        if (ThePellam() != nullptr) seen->yardAt = ThePellam()->mpSprite->mPositionMap;
        Click(kLevelSave);
    }));
    steps.push_back(OnScreen("save: type Yard and Return", kSaveMenu, [seen] {
        seen->saveOpen = true;
        PushEvent(KeyDown(SDL_SCANCODE_LSHIFT));
        PushKey(SDL_SCANCODE_Y);
        PushEvent(KeyEvent(SDL_KEYUP, SDL_SCANCODE_LSHIFT));
        Type("ard");
        PushKey(SDL_SCANCODE_RETURN);
    }));
    steps.push_back(OnScreen("the menu stays: resume", kGameMenu, [seen] {
        seen->menuAfterSave = true;
        KRPlayerProfile& profile = *KRPlayerProfileManager::mInstance.GetActiveProfile();
        for (KRDynamicSaveGame* save : profile.GetDynamicSaveGames(0)) {
            seen->episodeSaves.push_back(save->mwstrTitle);
            if (save->mwstrTitle == L"Yard")
                seen->yardFile = QLFile::Exists(profile.GetSaveGameDirectory() + save->GetFileName());
        }
        Click(kLevelResume);
    }));
    steps.push_back(AfterFrames("his portrait; the view between him and the lane", 5, [] {
        const QLGeoPoint2D at = KRGame::mpInstance->mradioPellam.mboxWidget.GetCenter();
        ClickScreen(at.x, at.y);
        if (ThePellam() == nullptr) return;
        const QLGeoPoint2D from = ThePellam()->mpSprite->mPositionMap;
        KREngine::mpEngine->StateCenterOn(QLGeoPoint2D((from.x + kInTheLane.x) / 2, (from.y + kInTheLane.y) / 2));
    }));
    steps.push_back(AfterFrames("a click in the lane", 20, [] {
        PointAtScreen(ScreenOf(kInTheLane));
        PushClick(SDL_BUTTON_LEFT);
    }));
    steps.push_back(Watch(
        "he sets out", 100, [] { return ThePellam() == nullptr || Moving(*ThePellam()); },
        [seen] { seen->walked = ThePellam() != nullptr && Moving(*ThePellam()); }));
    // Any key ends the victory's debriefing (the script presses Space).
    steps.push_back(OnScreen("the victory debriefing", kDebriefing, [seen] {
        const KRMenu& menu = *KRMenu::mpInstance;
        seen->victory = true;
        seen->objectiveDone = menu.mlistSentences.Count() == 1 && menu.mlistSentences[0]->mulDone != 0;
    }));
    steps.push_back(InLevel("Level_01", "the menu key over the intro", [] { PushKey(SDL_SCANCODE_ESCAPE); }));
    steps.push_back(OnScreen("the briefing's menu: load", kGameMenu, [seen] {
        seen->loadFromBriefing = KREngine::mpEngine->mbCutScene != 0;
        Click(kLevelLoad);
    }));
    steps.push_back(OnScreen("load: the Yard row", kLoadMenu, [seen] {
        QLFont font;
        const float h = font.LoadFromFile("Data\\interface\\Fonts\\list_2.fnt") ? font.GetHeight() : 1.0f;
        Click({100, 12 + 2 * h + h / 2});
    }));
    steps.push_back(OnScreenFor("load: the load button", kLoadMenu, 30, [] { Click(kListAction); }));
    steps.push_back(InLevel("Level_00", "loaded Yard: the menu key", [seen] {
        if (ThePellam() != nullptr) seen->loadedAt = ThePellam()->mpSprite->mPositionMap;
        PushKey(SDL_SCANCODE_ESCAPE);
    }));
    steps.push_back(ClickOn("menu: restart", kGameMenu, kLevelRestart));
    steps.push_back(AfterFrames("restarted; the pause key", 5, [seen] {
        if (ThePellam() != nullptr) seen->restartedAt = ThePellam()->mpSprite->mPositionMap;
        PushEvent(KeyDown(PauseKey()));
    }));
    steps.push_back(KeyUpAfter(PauseKey));
    steps.push_back(OnScreen("the pause screen: the pause key again", kPause, [seen] {
        seen->paused = true;
        PushEvent(KeyDown(PauseKey()));
    }));
    steps.push_back(AfterFrames("play goes on; the menu key", 3, [seen] {
        seen->pauseEnded = KRMenu::mpInstance->muwScreen != KRMenuScreenPause;
        PushEvent(KeyEvent(SDL_KEYUP, PauseKey()));
    }));
    steps.push_back(AfterFrames("the menu key", 3, [] { PushKey(SDL_SCANCODE_ESCAPE); }));
}

void ExpectMenusSeen(const MenusSeen& seen) {
    EXPECT_GT(seen.dropsInPlay, 100u) << "the storm's rain in play";
    EXPECT_EQ(seen.dropsOnMenu, 0u) << "no rain stands over the in-game menu";
    EXPECT_GT(seen.playTimeInk, 20u) << "the play-time line";
    EXPECT_GE(seen.playTimeTop, 4) << "clear of the screen's top";
    EXPECT_GE(seen.playTimeRightGap, 4) << "clear of the screen's right edge";
    EXPECT_EQ(seen.objectives, 1u) << "\"Reach the lane\"";
    EXPECT_TRUE(seen.objectiveOpen);
    EXPECT_TRUE(seen.saveOpen);
    EXPECT_TRUE(seen.menuAfterSave) << "a save keeps the menu open";
    EXPECT_EQ(seen.episodeSaves, (std::vector<std::wstring>{L"Quick Save", L"Yard"})) << "episode 1's saves";
    EXPECT_TRUE(seen.yardFile);
    EXPECT_TRUE(seen.walked);
    EXPECT_TRUE(seen.victory) << "the debriefing over Level_00; Level_01 follows it";
    EXPECT_TRUE(seen.objectiveDone) << "the lane reached";
    EXPECT_TRUE(seen.loadFromBriefing) << "the menu over Level_01's intro";
    EXPECT_EQ(seen.loadedAt, seen.yardAt) << "\"Yard\" puts him where he was saved";
    EXPECT_EQ(seen.restartedAt, demo_level::kPellam) << "the restart point is the level's start";
    EXPECT_NE(seen.yardAt, demo_level::kPellam);
    EXPECT_TRUE(seen.paused);
    EXPECT_TRUE(seen.pauseEnded);
}

// The demo level from the main menu: the display, the effects and the
// storm; the arrow keys and the screen edge scroll, the wheel zooms, the
// minimap opens and a click on it centres the view; the menu key and yes
// lead back to the main menu with the path finder's worker stopped.
TEST_F(OuterLoopTest, TheDemoLevelPlaysFromTheMainMenu) {
    Campaign(1, {{"Level_00", "e0.bik"}, {"Level_01", "e1.bik", Episode::kDemoLevel}});
    Profile(1, 0, 0);
    struct Seen {
        int windows = 0, elements = 0;
        bool storm = false, rain = false, music = false, worker = false;
        QLGeoPoint2D view, afterKeys, afterEdge, beforeClick, afterClick;
        float zoom = 1.0f;
        bool minimapOpen = false, workerAfter = true;
        bool pellamListed = false, pellamIdle = false;
        // The level's one character is selected as it starts: his panel.
        bool pellamSelected = false;
        uint16_t pannel = 0;
        QLGeoPoint2D pellamAt;
        QLGeoVector2D viewSize;
        std::vector<uint16_t> withPellam, withoutPellam;
        int screenWidth = 1;
        // The display's windows and widgets, whose looks follow him out of
        // play: he leaves the selection, and his panel goes.
        std::vector<QLGeoBoundingBox2D> widgets;
    } seen;
    // The options first, from the campaign map.
    auto options = std::make_shared<OptionsSeen>();
    std::vector<Step> steps = {ClickOn("main menu: play", kMainMenu, kMainPlay)};
    for (Step& step : OptionsFromTheMap(options)) steps.push_back(std::move(step));
    steps.push_back(ClickOn("map: first button", kCampaignMap, kMapFirst));
    struct Played {
        float musicFactor = 1.0f;
        int musicVolume = -1, musicExpected = -2;
        bool quickSaved = false;
    };
    auto played = std::make_shared<Played>();
    steps.push_back(InLevel("Level_00", "look, then hold the right arrow", [&] {
        KRGame& game = *KRGame::mpInstance;
        KREngine& engine = *game.mpEngine;
        seen.windows = game.mUI.GetNumberOfWindows();
        seen.elements = engine.GetNumberOfElements();
        seen.storm = engine.mbThunderStorm != 0;
        seen.music = game.mpSound != nullptr && game.mpSound->mpMusicChannel != nullptr;
        seen.worker = KRPathFinder::mubStatus.load() != 0;
        seen.view = engine.mpointView;
        for (const QLFrameWnd* window : {static_cast<const QLFrameWnd*>(&game.mwndCharacterSelection),
                                         static_cast<const QLFrameWnd*>(&game.mPannel),
                                         static_cast<const QLFrameWnd*>(&game.mwndReloadPannel)}) {
            seen.widgets.push_back(window->GetBox());
            for (int i = 0; i < window->GetNumberOfWidgets(); ++i)
                seen.widgets.push_back(window->GetWidget(i)->mboxWidget);
        }
        // Pellam stands in the first view, idle; on still frames he is
        // taken out of play to see his figure go.
        if (auto* pellam = dynamic_cast<KRPellam*>(engine.mpPellam)) {
            const KRSprite& sprite = *pellam->mpSprite;
            for (KRElementActorPC* pc : engine.mlistPC) seen.pellamListed = seen.pellamListed || pc == pellam;
            seen.pellamIdle = pellam->mpRunningElement == nullptr && sprite.mulAnimation == 0;
            seen.pellamAt = sprite.mPositionMap;
            seen.viewSize = engine.mvViewSize / engine.mfZoom;
            seen.pellamSelected = engine.mlistSelection.Count() == 1 && engine.mlistSelection.Find(pellam) == 0;
            seen.pannel = game.muwPannel;
        }
        // Still frames: no storm, the effects out of play.
        engine.mbThunderStorm = 0;
        for (int i = 0; i < engine.marrayElements.Count(); ++i)
            if (engine.marrayElements[i]->muwKind == 0x1001) engine.marrayElements[i]->mbInPlay = 0;
    }));
    steps.push_back(AfterFrames("still, with Pellam", 3, [&] {
        seen.withPellam = ScreenPixels(seen.screenWidth);
        if (KREngine::mpEngine->mpPellam != nullptr) KREngine::mpEngine->mpPellam->mbInPlay = 0;
    }));
    steps.push_back(AfterFrames("still, without Pellam; then hold the right arrow", 3, [&] {
        seen.withoutPellam = ScreenPixels(seen.screenWidth);
        KREngine& engine = *KREngine::mpEngine;
        if (engine.mpPellam != nullptr) engine.mpPellam->mbInPlay = 1;
        for (int i = 0; i < engine.marrayElements.Count(); ++i)
            if (engine.marrayElements[i]->muwKind == 0x1001) engine.marrayElements[i]->mbInPlay = 1;
        engine.mbThunderStorm = seen.storm ? 1 : 0;
        PushEvent(KeyDown(SDL_SCANCODE_RIGHT));
    }));
    steps.push_back(AfterFrames("release, cursor to the bottom edge", 10, [&] {
        seen.rain = KREngine::mpEngine->marrayRainTiles.Count() > 0;
        PushEvent(KeyEvent(SDL_KEYUP, SDL_SCANCODE_RIGHT));
        seen.afterKeys = KREngine::mpEngine->mpointView;
        PushEvent(MotionEvent(-20000, -20000));
        PushEvent(MotionEvent(static_cast<int>(std::lround(512 / vardello_mouse_factor)), 20000));
    }));
    steps.push_back(AfterFrames("cursor back to the middle", 10, [&] {
        seen.afterEdge = KREngine::mpEngine->mpointView;
        PushEvent(MotionEvent(0, -static_cast<int>(std::lround(300 / vardello_mouse_factor))));
    }));
    // The screenshot key as X11 sends it: Print Screen.
    steps.push_back(AfterFrames("the screenshot key", 10, [] { PushKey(SDL_SCANCODE_PRINTSCREEN); }));
    steps.push_back(AfterFrames("the wheel", 10, [] { PushEvent(Wheel(1)); }));
    steps.push_back(AfterFrames("open the minimap", 20, [&] {
        seen.zoom = KREngine::mpEngine->mfZoom;
        const QLGeoPoint2D button = KRGame::mpInstance->mMinimap.mButtonBox.GetMin();
        ClickScreen(button.x + 4, button.y + 4);
    }));
    steps.push_back(AfterFrames("click on the map", 40, [&] {
        const KRMinimap& map = KRGame::mpInstance->mMinimap;
        seen.minimapOpen = map.mbOpen;
        seen.beforeClick = KREngine::mpEngine->mpointView;
        ClickScreen(map.mMapBox.GetMin().x + 6, map.mMapBox.GetMin().y + 6);
    }));
    // Pellam: selected by a click on his figure, sent to open ground in his
    // area, run by a double click and stopped by a right click. Taken out
    // of play for the still frame, he left the selection: the click selects
    // him anew.
    struct Walk {
        bool mapClosed = false, pellamFound = false, groundFound = false;
        bool selectedBefore = true, selected = false;
        uint16_t selectionBits = 0, pointerOverGround = 0;
        QLGeoPoint2D from, ground, place, stoppedAt;
        bool placeLegal = false, marked = false, walked = false, stopped = false;
        std::vector<uint16_t> withPellam, withoutPellam;
        QLGeoPoint2D newScreen, oldScreen;
        float zoom = 1.0f;
        bool ran = false, stoppedRunning = false, reselected = false;
        QLGeoPoint2D runTarget, runStoppedAt;
    };
    auto walk = std::make_shared<Walk>();
    KRPellam* pellam = nullptr;
    const auto moving = [&pellam] {
        return pellam->mpRunningElement != nullptr || pellam->mpSprite->mulAnimation == 3 ||
               pellam->mpSprite->mulAnimation == 5;
    };
    // The map closes with a right click on it; the cursor then rests in
    // the middle of the view, away from the scrolling edges.
    steps.push_back(AfterFrames("note the view; close the map", 10, [&] {
        seen.afterClick = KREngine::mpEngine->mpointView;
        const KRMinimap& map = KRGame::mpInstance->mMinimap;
        if (!map.mbOpen) return;
        PointAtScreen(QLGeoPoint2D(map.mMapBox.GetMin().x + 6, map.mMapBox.GetMin().y + 6));
        PushClick(SDL_BUTTON_RIGHT);
    }));
    // Clicks come at least 20 frames apart, beyond the mouse's double
    // click window.
    steps.push_back(AfterFrames("centre on Pellam", 20, [&, walk] {
        KREngine& engine = *KREngine::mpEngine;
        walk->mapClosed = !KRGame::mpInstance->mMinimap.mbOpen;
        pellam = dynamic_cast<KRPellam*>(engine.mpPellam);
        if (pellam != nullptr) engine.StateCenterOn(pellam->mpSprite->mPositionMap);
        PointAtScreen(QLGeoPoint2D(engine.mvViewSize.x / 2, engine.mvViewSize.y / 3));
    }));
    steps.push_back(AfterFrames("click on Pellam", 20, [&, walk] {
        walk->mapClosed = !KRGame::mpInstance->mMinimap.mbOpen;
        if (pellam == nullptr) return;
        walk->from = pellam->mpSprite->mPositionMap;
        walk->selectedBefore = KREngine::mpEngine->mlistSelection.Find(pellam) >= 0;
        // A point of his figure, as the selection finds it: the one
        // nearest the middle of those found.
        std::vector<QLGeoPoint2D> found;
        for (float y = walk->from.y - 100; y <= walk->from.y + 20; y += 2)
            for (float x = walk->from.x - 40; x <= walk->from.x + 40; x += 2)
                if (pellam->IsFocusable(QLGeoPoint2D(x, y), nullptr, KRfocusSelect)) found.emplace_back(x, y);
        if (found.empty()) return;
        QLGeoPoint2D mid(0, 0);
        for (const QLGeoPoint2D& p : found) mid = QLGeoPoint2D(mid.x + p.x / found.size(), mid.y + p.y / found.size());
        const QLGeoPoint2D at = *std::min_element(found.begin(), found.end(), [&](auto& a, auto& b) {
            return std::hypot(a.x - mid.x, a.y - mid.y) < std::hypot(b.x - mid.x, b.y - mid.y);
        });
        walk->pellamFound = true;
        const QLGeoPoint2D screen = ScreenOf(at);
        ClickScreen(screen.x, screen.y);
    }));
    steps.push_back(AfterFrames("selected; point at open ground in his area", 20, [&, walk] {
        KREngine& engine = *KREngine::mpEngine;
        if (pellam == nullptr) return;
        walk->selected = engine.mlistSelection.Find(pellam) >= 0;
        walk->selectionBits = engine.muwSelectionBits;
        // Ground of his own sector, well away sideways, on the screen above
        // the heads-up display, where he may stand.
        if (const std::optional<OpenGround> open = OpenGroundBeside(*pellam)) {
            walk->groundFound = true;
            walk->ground = open->ground;
            walk->place = open->place;
            PointAtScreen(ScreenOf(open->ground));
        }
    }));
    steps.push_back(AfterFrames("the pointer; click on the ground", 3, [&, walk] {
        walk->pointerOverGround = KREngine::mpEngine->muwMousePointer;
        if (!walk->groundFound) return;
        PushClick(SDL_BUTTON_LEFT);
    }));
    steps.push_back(Watch(
        "he walks there and stops", 900,
        [&, walk] {
            if (pellam == nullptr) return true;
            walk->marked = walk->marked || KREngine::mpEngine->mGroundMark.mlistMarks.Count() > 0;
            walk->walked = walk->walked || pellam->mpSprite->mulAnimation == 3;
            return walk->walked && !moving();
        },
        [&, walk] {
            if (pellam == nullptr) return;
            walk->stopped = !moving();
            walk->stoppedAt = pellam->mpSprite->mPositionMap;
            // Still frames: no storm, the effects out of play.
            KREngine& engine = *KREngine::mpEngine;
            engine.mbThunderStorm = 0;
            for (int i = 0; i < engine.marrayElements.Count(); ++i)
                if (engine.marrayElements[i]->muwKind == 0x1001) engine.marrayElements[i]->mbInPlay = 0;
        }));
    steps.push_back(AfterFrames("still, with Pellam at his new place", 3, [&, walk] {
        walk->withPellam = ScreenPixels(seen.screenWidth);
        if (pellam == nullptr) return;
        walk->zoom = KREngine::mpEngine->mfZoom;
        walk->newScreen = ScreenOf(pellam->mpSprite->mPositionMap);
        walk->oldScreen = ScreenOf(walk->from);
        pellam->mbInPlay = 0;
    }));
    steps.push_back(AfterFrames("still, without Pellam; select him again", 3, [&, walk] {
        walk->withoutPellam = ScreenPixels(seen.screenWidth);
        if (pellam == nullptr) return;
        pellam->mbInPlay = 1;
        KREngine& engine = *KREngine::mpEngine;
        for (int i = 0; i < engine.marrayElements.Count(); ++i)
            if (engine.marrayElements[i]->muwKind == 0x1001) engine.marrayElements[i]->mbInPlay = 1;
        engine.mbThunderStorm = seen.storm ? 1 : 0;
        engine.StateSelectActor(2);
    }));
    steps.push_back(AfterFrames("double click on his old place", 3, [&, walk] {
        if (pellam == nullptr) return;
        walk->reselected = KREngine::mpEngine->mlistSelection.Find(pellam) >= 0;
        walk->runTarget = walk->from;
        PointAtScreen(ScreenOf(walk->from));
        PushClick(SDL_BUTTON_LEFT);
    }));
    // The second click a few frames on, when the walk of the first has begun.
    steps.push_back(AfterFrames("the second click", 4, [] { PushClick(SDL_BUTTON_LEFT); }));
    steps.push_back(Watch(
        "he runs; a right click", 300, [&] { return pellam == nullptr || pellam->mpSprite->mulAnimation == 5; },
        [&, walk] {
            if (pellam == nullptr) return;
            walk->ran = pellam->mpSprite->mulAnimation == 5;
            PushClick(SDL_BUTTON_RIGHT);
        }));
    steps.push_back(Watch(
        "he stops", 120, [&] { return pellam == nullptr || !moving(); },
        [&, walk] {
            if (pellam == nullptr) return;
            walk->stoppedRunning = !moving();
            walk->runStoppedAt = pellam->mpSprite->mPositionMap;
        }));
    // The display: his portrait shows his panel and buttons, "Action 4"
    // arms the heal, a right click disarms; "Clock" and a ground click
    // record a walk that "Quick Pellam" starts.
    struct Hud {
        uint16_t pannel = 0;
        std::vector<bool> enabled;
        uint16_t armed = 0, pointer = 0, hoverPannel = 0, afterRightClick = 99;
        bool recorded = false, marked = false, quickEnabled = false, walked = false, blinked = false;
    };
    auto hud = std::make_shared<Hud>();
    const auto centre = [](const QLWidget& widget) { return widget.mboxWidget.GetCenter(); };
    steps.push_back(AfterFrames("click on his portrait", 3, [&] {
        const QLGeoPoint2D at = centre(KRGame::mpInstance->mradioPellam);
        ClickScreen(at.x, at.y);
    }));
    steps.push_back(AfterFrames("his panel; click on Action 4", 20, [&, hud] {
        KRGame& game = *KRGame::mpInstance;
        hud->pannel = game.muwPannel;
        for (QLWidget* button : std::initializer_list<QLWidget*>{&game.mradioAction1, &game.mradioAction2,
                                                                 &game.mradioAction3, &game.mradioAction4,
                                                                 &game.mradioAction5})
            hud->enabled.push_back(button->mbEnabled);
        const QLGeoPoint2D at = centre(game.mradioAction4);
        ClickScreen(at.x, at.y);
    }));
    steps.push_back(AfterFrames("armed, the hover panel; point at open ground", 3, [&, hud, walk] {
        KRGame& game = *KRGame::mpInstance;
        hud->armed = KREngine::mpEngine->muwCurrentAction;
        hud->hoverPannel = game.muwHoverPannel != 0 ? game.muwHoverPannel : game.muwActionPannel;
        PointAtScreen(ScreenOf(walk->ground));
    }));
    steps.push_back(AfterFrames("the heal's pointer; a right click", 3, [&, hud] {
        hud->pointer = KREngine::mpEngine->muwMousePointer;
        PushClick(SDL_BUTTON_RIGHT);
    }));
    steps.push_back(AfterFrames("disarmed; the clock", 5, [&, hud] {
        hud->afterRightClick = KREngine::mpEngine->muwCurrentAction;
        const QLGeoPoint2D at = centre(KRGame::mpInstance->mbuttonClock);
        ClickScreen(at.x, at.y);
    }));
    steps.push_back(AfterFrames("recording: a click on the ground", 5, [&, walk] {
        PointAtScreen(ScreenOf(walk->from));
        PushClick(SDL_BUTTON_LEFT);
    }));
    steps.push_back(AfterFrames("recorded; Quick Pellam", 25, [&, hud] {
        KRGame& game = *KRGame::mpInstance;
        hud->recorded = pellam != nullptr && pellam->HasQuickAction();
        for (const KRtitbitInfo& titbit : KREngine::mpEngine->mTitbits.mlistTitbits)
            hud->marked = hud->marked || (titbit.mpCharacter == pellam && titbit.mulKind == KRtitbitQuickAction);
        hud->quickEnabled = game.mbuttonQuickPellam.mbEnabled;
        const QLGeoPoint2D at = centre(game.mbuttonQuickPellam);
        ClickScreen(at.x, at.y);
    }));
    steps.push_back(Watch(
        "he goes there", 200,
        [&, hud] {
            hud->blinked = hud->blinked || KRGame::mpInstance->muwQuickBlink[2] != 0;
            return pellam == nullptr || moving();
        },
        [&, hud] {
            hud->walked = pellam != nullptr && moving();
            PushClick(SDL_BUTTON_RIGHT);
        }));
    AddQuickSaveAndLoadSteps(steps);
    // The music plays at the level the options left; F5 quick-saves. The
    // volume is read off a channel the mixer has taken: a loop that ends
    // makes the next loop's channel in the frame, whose volume the mixer
    // takes at the frame's end, after this hook.
    auto musicChannel = std::make_shared<const RMIX_channel_t*>(nullptr);
    const auto music = [] {
        const KRSound* sound = KRGame::mpInstance->mpSound;
        return sound != nullptr ? sound->mpMusicChannel : nullptr;
    };
    steps.push_back(Watch(
        "the music; F5", 10,
        [musicChannel, music] {
            const bool taken = music() != nullptr && music() == *musicChannel;
            *musicChannel = music();
            return taken;
        },
        [played] {
            const KRSound* sound = KRGame::mpInstance->mpSound;
            if (sound != nullptr && sound->mpMusicChannel != nullptr) {
                played->musicFactor = sound->mGeometry.mfMusicFactor;
                played->musicVolume = sound->mpMusicChannel->left_volume;
                played->musicExpected = static_cast<int>(sound->mGeometry.GetVolumeForMusic());
            }
            // The quick-save steps before left a quick save: F5 must write a new one.
            std::remove(KRGame::QuickSavePath().c_str());
            PushKey(SDL_SCANCODE_F5);
        }));
    steps.push_back(AfterFrames("the quick save", 10,
                                [played] { played->quickSaved = QLFile::Exists(KRGame::QuickSavePath()); }));
    auto menus = std::make_shared<MenusSeen>();
    AddMenuSteps(steps, menus);
    for (Step& step : QuitFromGameMenu()) steps.push_back(std::move(step));
    steps.push_back(OnScreen("main menu: the worker, then quit", kMainMenu, [&] {
        seen.workerAfter = KRPathFinder::mubStatus.load() != 0;
        Click(kMainQuit);
    }));
    // The longest script of the menus' games, in played time.
    Run(1, std::move(steps), 80);

    // Each resume from a menu or the pause counts the level again.
    std::vector<std::string> levels = Levels();
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    EXPECT_EQ(levels, (std::vector<std::string>{"Level_00", "Level_01", "Level_00"})) << Trace();
    ExpectMenusSeen(*menus);
    EXPECT_EQ(FilmCount("e0.bik"), 1u) << "no film for the level the load screen asked for";
    EXPECT_EQ(seen.windows, 5) << "minimap, panel, bar, reload panel, dialogue";
    EXPECT_GE(seen.elements, 5) << "the four effects and Pellam";
    // Pellam stands: listed among the characters, idle at his place in
    // the first view, and his figure (one frame of 64 x 88 at most) is
    // drawn there.
    EXPECT_TRUE(seen.pellamListed);
    EXPECT_TRUE(seen.pellamIdle);
    EXPECT_TRUE(seen.pellamSelected) << "the level's one character starts selected";
    EXPECT_EQ(seen.pannel, 2) << "his panel";
    EXPECT_EQ(seen.pellamAt, demo_level::kPellam);
    EXPECT_TRUE(seen.pellamAt.x > seen.view.x && seen.pellamAt.x < seen.view.x + seen.viewSize.x &&
                seen.pellamAt.y > seen.view.y && seen.pellamAt.y < seen.view.y + seen.viewSize.y)
        << "view at " << seen.view.x << "," << seen.view.y << " size " << seen.viewSize.x << "," << seen.viewSize.y;
    ASSERT_EQ(seen.withPellam.size(), seen.withoutPellam.size());
    std::vector<int> xs, ys;
    for (size_t i = 0; i < seen.withPellam.size(); ++i) {
        if (seen.withPellam[i] == seen.withoutPellam[i]) continue;
        const int x = static_cast<int>(i) % seen.screenWidth, y = static_cast<int>(i) / seen.screenWidth;
        const auto onWidget = [&](const QLGeoBoundingBox2D& box) {
            return x >= box.GetMin().x && x <= box.GetMax().x && y >= box.GetMin().y && y <= box.GetMax().y;
        };
        if (std::any_of(seen.widgets.begin(), seen.widgets.end(), onWidget)) continue;
        xs.push_back(x);
        ys.push_back(y);
    }
    ASSERT_GT(xs.size(), 400u) << "his figure";
    // Most of what changed is one figure round the middle of the changes
    // (the heads-up display may show him too), near the middle of the
    // view, where his map point lies.
    std::vector<int> sx = xs, sy = ys;
    std::nth_element(sx.begin(), sx.begin() + sx.size() / 2, sx.end());
    std::nth_element(sy.begin(), sy.begin() + sy.size() / 2, sy.end());
    const int mx = sx[sx.size() / 2], my = sy[sy.size() / 2];
    size_t inside = 0;
    for (size_t i = 0; i < xs.size(); ++i) inside += std::abs(xs[i] - mx) <= 36 && std::abs(ys[i] - my) <= 48;
    EXPECT_GE(inside * 10, xs.size() * 8) << "one figure at " << mx << "," << my;
    EXPECT_NEAR(mx, (seen.pellamAt.x - seen.view.x) * seen.screenWidth / seen.viewSize.x, 40);
    EXPECT_TRUE(seen.storm);
    EXPECT_TRUE(seen.rain);
    EXPECT_TRUE(seen.music);
    EXPECT_TRUE(seen.worker) << "the path finder runs during the level";
    EXPECT_GT(seen.afterKeys.x, seen.view.x) << "the right arrow scrolls";
    EXPECT_GT(seen.afterEdge.y, seen.afterKeys.y) << "the bottom edge scrolls";
    EXPECT_NE(seen.zoom, 1.0f) << "the wheel zooms";
    EXPECT_TRUE(fs::exists(zarsdlfw_pref_path + "screen000.tga")) << "the screenshot key, in the preferences folder";
    EXPECT_TRUE(seen.minimapOpen);
    EXPECT_NE(seen.afterClick, seen.beforeClick) << "a click on the map centres the view there";
    EXPECT_LT(seen.afterClick.x, seen.beforeClick.x) << "the map's top-left corner is the level's";
    EXPECT_FALSE(seen.workerAfter) << "leaving stops the worker";
    // The options from the campaign map.
    EXPECT_EQ(options->heightAt43, 768) << "4:3 switched the screen and the hub came back at its size";
    EXPECT_EQ(options->heightAt1610, 640);
    EXPECT_EQ(seen.screenWidth, 1024);
    EXPECT_NEAR(played->musicFactor, 2.0f / 9.0f, 1e-4f) << "the music at level 2";
    EXPECT_EQ(played->musicVolume, played->musicExpected) << "the mixer plays it so";
    EXPECT_TRUE(played->quickSaved) << "F5, bound to the quick save, saved the level";

    // The display: Pellam's panel with the firearm and the heal; no rifle
    // form yet, and neither flask template nor scarecrow in "Level_00".
    EXPECT_EQ(hud->pannel, 2);
    EXPECT_EQ(hud->enabled, (std::vector<bool>{true, false, false, true, false}));
    EXPECT_EQ(hud->armed, 9) << "the heal";
    EXPECT_EQ(hud->hoverPannel, 16);
    EXPECT_EQ(hud->pointer, 161) << "no patient over open ground";
    EXPECT_EQ(hud->afterRightClick, 0);
    EXPECT_TRUE(hud->recorded);
    EXPECT_TRUE(hud->marked);
    EXPECT_TRUE(hud->quickEnabled);
    EXPECT_TRUE(hud->walked) << "the quick action moves him";
    EXPECT_TRUE(hud->blinked);

    // Pellam selected, walked, shown at his new place, run and stopped.
    EXPECT_TRUE(walk->mapClosed);
    ASSERT_TRUE(walk->pellamFound) << "no point of his figure takes the selection";
    EXPECT_FALSE(walk->selectedBefore) << "out of play, he left the selection";
    EXPECT_TRUE(walk->selected) << "the virgin click selects him";
    EXPECT_EQ(walk->selectionBits, 2);
    ASSERT_TRUE(walk->groundFound) << "no open ground of his area on the screen";
    EXPECT_EQ(walk->pointerOverGround, 110);
    EXPECT_TRUE(walk->marked) << "a ground mark";
    EXPECT_TRUE(walk->walked) << "animation 3";
    EXPECT_TRUE(walk->stopped);
    EXPECT_LE(std::hypot(walk->stoppedAt.x - walk->place.x, walk->stoppedAt.y - walk->place.y), 8.0f)
        << "stopped at " << walk->stoppedAt.x << "," << walk->stoppedAt.y << ", chosen " << walk->place.x << ","
        << walk->place.y;
    // His figure (64 x 88 at most, standing on his point) shows round his
    // new point and nothing of him round the old one.
    ASSERT_EQ(walk->withPellam.size(), walk->withoutPellam.size());
    const auto changedAround = [&](const QLGeoPoint2D& foot) {
        size_t changed = 0;
        for (size_t i = 0; i < walk->withPellam.size(); ++i) {
            const float x = static_cast<float>(i % seen.screenWidth), y = static_cast<float>(i / seen.screenWidth);
            if (std::fabs(x - foot.x) <= 32 * walk->zoom && y <= foot.y + 10 && y >= foot.y - 100 * walk->zoom)
                changed += Differs(walk->withPellam[i], walk->withoutPellam[i]);
        }
        return changed;
    };
    const size_t atNew = changedAround(walk->newScreen), atOld = changedAround(walk->oldScreen);
    EXPECT_GT(atNew, 100u) << "his figure at the new place";
    EXPECT_LE(atOld * 10, atNew) << "his figure left at the old place";
    EXPECT_TRUE(walk->reselected);
    EXPECT_TRUE(walk->ran) << "a double click: animation 5";
    EXPECT_TRUE(walk->stoppedRunning) << "a right click stops him";
    EXPECT_GT(std::hypot(walk->runStoppedAt.x - walk->runTarget.x, walk->runStoppedAt.y - walk->runTarget.y), 4.0f)
        << "stopped on the way";
}

// A point of Pellam's drawn figure inside the level's view (above the
// bottom bar), on the screen; false when none shows. His figure's own
// pixels, selected or not: the selection's test answers no for a
// character already selected.
bool PellamOnScreen(QLGeoPoint2D& screen) {
    const KREngine& engine = *KREngine::mpEngine;
    auto* pellam = dynamic_cast<KRPellam*>(engine.mpPellam);
    if (pellam == nullptr) return false;
    const QLGeoPoint2D foot = pellam->mpSprite->mPositionMap;
    for (float y = foot.y - 40; y <= foot.y + 10; y += 2)
        for (float x = foot.x - 10; x <= foot.x + 10; x += 2) {
            if (!pellam->IsFocusable(QLGeoPoint2D(x, y), nullptr, KRfocusFollow)) continue;
            const QLGeoPoint2D at = ScreenOf(QLGeoPoint2D(x, y));
            const bool inView = at.x >= 0 && at.y >= 0 && at.x < engine.mvViewSize.x &&
                                at.y < engine.mvViewSize.y - KREngine::kBottomBand;
            if (!inView) continue;
            screen = at;
            return true;
        }
    return false;
}

// Pellam's flask and balloon in "Level_01", seen end to end: the flask
// armed over the yard shows its pointer and, once the pointer rests, the
// dotted arc on the screen; a click throws it and it bursts; beyond his
// reach the pointer refuses and a click throws nothing; into the pond it
// splashes; his second form sends a balloon, whose ground track shows
// first, off on the level's wind.
struct Throws {
    uint16_t pointer = 0, farPointer = 0, balloonAction = 0;
    size_t dots = 0, dotsShown = 0, balloonDots = 0, balloonDotsShown = 0;
    bool flew = false, burst = false, farThrewNothing = false, splashed = false;
    int flasksBefore = -1, flasksAfterFar = -1;
    size_t flightsBefore = 0;
    QLGeoPoint2D balloonStart{0.0f, 0.0f}, balloonNow{0.0f, 0.0f};
    bool balloonSeen = false;
};

// Pellam's place for the throws, and where he throws: open yard, the pond's
// middle, and yard beyond his reach (288.25, the y weighted by 1.33).
constexpr int kDoubleClickPasses = 20;
constexpr float kThrowerX = 330.0f, kThrowerY = 450.0f;
const QLGeoPoint2D kYardAim{480.0f, 340.0f}, kPondAim{195.0f, 560.0f}, kFarAim{660.0f, 450.0f};

// The flights in the level (the preview is no element of it) of a type.
std::vector<KRElementProjectile*> Flights(uint16_t type) {
    std::vector<KRElementProjectile*> found;
    const KREngine& engine = *KREngine::mpEngine;
    for (int i = 0; i < engine.marrayElements.Count(); ++i) {
        auto* flight = dynamic_cast<KRElementProjectile*>(engine.marrayElements[i]);
        if (flight != nullptr && flight->muwObjectType == type && flight->mbInPlay != 0) found.push_back(flight);
    }
    return found;
}

// The preview's dots that show on the screen in the preview's colour, out of
// those inside the screen.
std::pair<size_t, size_t> PreviewDotsShown() {
    const KREngine& engine = *KREngine::mpEngine;
    const KRElementProjectile* preview = engine.mpPreviewProjectile.get();
    if (preview == nullptr) return {0, 0};
    int width = 0;
    const std::vector<uint16_t> pixels = ScreenPixels(width);
    if (width == 0) return {0, 0};
    const int height = static_cast<int>(pixels.size()) / width;
    size_t inside = 0, shown = 0;
    for (const QLGeoPoint2D& dot : preview->mvectorDots) {
        const QLGeoPoint2D at = ScreenOf(dot);
        const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        ++inside;
        shown += pixels[static_cast<size_t>(y) * width + x] == KRElementProjectile::kPreviewColour;
    }
    return {inside, shown};
}

void AddFlaskAndBalloonSteps(std::vector<Step>& steps, const std::shared_ptr<Throws>& seen) {
    const auto pellam = [] { return dynamic_cast<KRPellam*>(KREngine::mpEngine->mpPellam); };
    steps.push_back(AfterFrames("Pellam by the pond; Action 3", 3, [pellam] {
        KREngine& engine = *KREngine::mpEngine;
        if (pellam() == nullptr) return;
        KRSprite& sprite = *pellam()->mpSprite;
        sprite.SetPositionMap(QLGeoPoint2D(kThrowerX, kThrowerY));
        sprite.ComputePositionAll();
        engine.StateCenterOn(QLGeoPoint2D(kThrowerX, kThrowerY));
        const QLGeoPoint2D at = KRGame::mpInstance->mradioAction3.mboxWidget.GetCenter();
        ClickScreen(at.x, at.y);
    }));
    // A release within 15 input passes of the button's counts as a double
    // click, which the flask and the balloon do not take: the pointer goes
    // to the level after that.
    steps.push_back(AfterFrames("the flask armed; point at the yard", kDoubleClickPasses,
                                [] { PointAtScreen(ScreenOf(kYardAim)); }));
    // The arc shows once the pointer has rested two frames.
    steps.push_back(Watch(
        "the dotted arc; a click", 60, [] { return KREngine::mpEngine->mbPreviewShown != 0; },
        [seen] { seen->pointer = KREngine::mpEngine->muwMousePointer; }));
    steps.push_back(AfterFrames("the arc drawn; a click", 2, [seen] {
        std::tie(seen->dots, seen->dotsShown) = PreviewDotsShown();
        PushClick(SDL_BUTTON_LEFT);
    }));
    steps.push_back(Watch(
        "the flask flies and bursts", 300,
        [seen] {
            for (KRElementProjectile* flask : Flights(KRElementObject::kTypeFlask)) {
                seen->flew = seen->flew || flask->mpSprite->mPosition3D.z > 10.0f;
                seen->burst = seen->burst || flask->meAnimation == KRElementProjectile::kBurstAnimation;
            }
            return seen->burst;
        },
        [] { PointAtScreen(ScreenOf(kFarAim)); }));
    steps.push_back(Watch(
        "beyond his reach; a click", 200,
        [] {
            return KREngine::mpEngine->muwMousePointer == 163 &&
                   KREngine::mpEngine->mpPellam->GetCurrentAction() == 0;
        },
        [seen, pellam] {
            seen->farPointer = KREngine::mpEngine->muwMousePointer;
            seen->flasksBefore = pellam() != nullptr ? pellam()->mswFlasks : -1;
            seen->flightsBefore = Flights(KRElementObject::kTypeFlask).size();
            PushClick(SDL_BUTTON_LEFT);
        }));
    steps.push_back(AfterFrames("nothing thrown; point at the pond", 10, [seen, pellam] {
        seen->flasksAfterFar = pellam() != nullptr ? pellam()->mswFlasks : -1;
        seen->farThrewNothing = Flights(KRElementObject::kTypeFlask).size() <= seen->flightsBefore &&
                                seen->flasksAfterFar == seen->flasksBefore;
        PointAtScreen(ScreenOf(kPondAim));
    }));
    steps.push_back(Watch(
        "the arc over the pond; a click", 60, [] { return KREngine::mpEngine->mbPreviewShown != 0; },
        [] { PushClick(SDL_BUTTON_LEFT); }));
    steps.push_back(Watch(
        "the flask splashes", 300,
        [seen] {
            for (KRElementProjectile* flask : Flights(KRElementObject::kTypeFlask))
                seen->splashed = seen->splashed || flask->meAnimation == KRElementProjectile::kSplashAnimation;
            return seen->splashed;
        },
        [] {
            const QLGeoPoint2D at = KRGame::mpInstance->mradioAction2.mboxWidget.GetCenter();
            ClickScreen(at.x, at.y);
        }));
    steps.push_back(AfterFrames("the balloon armed; point at the yard", kDoubleClickPasses, [seen] {
        seen->balloonAction = KREngine::mpEngine->muwCurrentAction;
        PointAtScreen(ScreenOf(kYardAim));
    }));
    steps.push_back(Watch(
        "the ground track; a click", 60, [] { return KREngine::mpEngine->mbPreviewShown != 0; }, [] {}));
    steps.push_back(AfterFrames("the track drawn; a click", 2, [seen] {
        std::tie(seen->balloonDots, seen->balloonDotsShown) = PreviewDotsShown();
        PushClick(SDL_BUTTON_LEFT);
    }));
    steps.push_back(Watch(
        "the balloon rises", 300, [] { return !Flights(KRElementObject::kTypeBalloon).empty(); },
        [seen] {
            const std::vector<KRElementProjectile*> balloons = Flights(KRElementObject::kTypeBalloon);
            seen->balloonSeen = !balloons.empty();
            if (seen->balloonSeen) {
                const QLGeoVector3D& at = balloons[0]->mpSprite->mPosition3D;
                seen->balloonStart = QLGeoPoint2D(at.x, at.y);
            }
        }));
    steps.push_back(AfterFrames("the balloon drifts", 60, [seen] {
        const std::vector<KRElementProjectile*> balloons = Flights(KRElementObject::kTypeBalloon);
        if (balloons.empty()) return;
        const QLGeoVector3D& at = balloons[0]->mpSprite->mPosition3D;
        seen->balloonNow = QLGeoPoint2D(at.x, at.y);
    }));
}

void ExpectFlaskAndBalloonSeen(const Throws& seen) {
    EXPECT_EQ(seen.pointer, 162) << "the flask in reach";
    EXPECT_GT(seen.dots, 5u) << "the arc's dots on the screen";
    EXPECT_GE(seen.dotsShown * 2, seen.dots) << "most of the arc's dots read back in the preview's colour";
    EXPECT_TRUE(seen.flew);
    EXPECT_TRUE(seen.burst) << "the gas burst";
    EXPECT_EQ(seen.farPointer, 163) << "beyond 288.25";
    EXPECT_TRUE(seen.farThrewNothing) << seen.flasksBefore << " flasks before, " << seen.flasksAfterFar << " after";
    EXPECT_TRUE(seen.splashed) << "the pond";
    EXPECT_EQ(seen.balloonAction, 18) << "his second form";
    EXPECT_GT(seen.balloonDots, 5u) << "the ground track's dots on the screen";
    EXPECT_GE(seen.balloonDotsShown * 2, seen.balloonDots);
    ASSERT_TRUE(seen.balloonSeen);
    // The level's wind blows left and down the map.
    EXPECT_LT(seen.balloonNow.x, seen.balloonStart.x);
    EXPECT_GT(seen.balloonNow.y, seen.balloonStart.y);
}

// A Colt shot recorded with the clock and played from Quick Pellam: the
// recording keeps his bullets, the quick action fires one. Every wait is
// counted in frames.
struct QuickShot {
    bool recorded = false, marked = false, quickEnabled = false, fired = false;
    int bulletsRecorded = -1, bulletsBefore = -1, bulletsAfter = -1;
};

void AddQuickColtSteps(std::vector<Step>& steps, const std::shared_ptr<QuickShot>& seen) {
    const auto pellam = [] { return KREngine::mpEngine->mpPellam; };
    steps.push_back(AfterFrames("the Colt again: Action 1", 3, [] {
        const QLGeoPoint2D at = KRGame::mpInstance->mradioAction1.mboxWidget.GetCenter();
        ClickScreen(at.x, at.y);
    }));
    steps.push_back(AfterFrames("the clock", kDoubleClickPasses, [seen, pellam] {
        seen->bulletsBefore = pellam() != nullptr ? pellam()->GetLoadedBullets() : -1;
        const QLGeoPoint2D at = KRGame::mpInstance->mbuttonClock.mboxWidget.GetCenter();
        ClickScreen(at.x, at.y);
    }));
    steps.push_back(AfterFrames("recording: a shot at the yard", kDoubleClickPasses, [] {
        PointAtScreen(ScreenOf(kYardAim));
        PushClick(SDL_BUTTON_LEFT);
    }));
    steps.push_back(AfterFrames("recorded; Quick Pellam", kDoubleClickPasses, [seen, pellam] {
        KRGame& game = *KRGame::mpInstance;
        seen->recorded = pellam() != nullptr && pellam()->HasQuickAction();
        for (const KRtitbitInfo& titbit : KREngine::mpEngine->mTitbits.mlistTitbits)
            seen->marked = seen->marked || (titbit.mpCharacter == pellam() && titbit.mulKind == KRtitbitQuickAction);
        seen->bulletsRecorded = pellam() != nullptr ? pellam()->GetLoadedBullets() : -1;
        seen->quickEnabled = game.mbuttonQuickPellam.mbEnabled;
        const QLGeoPoint2D at = game.mbuttonQuickPellam.mboxWidget.GetCenter();
        ClickScreen(at.x, at.y);
    }));
    const auto fired = [seen, pellam] {
        return pellam() != nullptr && pellam()->GetLoadedBullets() < seen->bulletsRecorded;
    };
    steps.push_back(Watch("the recorded shot fires", 200, fired, [seen, fired, pellam] {
        seen->fired = fired();
        seen->bulletsAfter = pellam() != nullptr ? pellam()->GetLoadedBullets() : -1;
    }));
}

void ExpectQuickColtSeen(const QuickShot& seen) {
    EXPECT_TRUE(seen.recorded) << "the clock recorded the shot as his quick action";
    EXPECT_TRUE(seen.marked) << "its marker";
    EXPECT_EQ(seen.bulletsRecorded, seen.bulletsBefore) << "recording fires nothing";
    EXPECT_TRUE(seen.quickEnabled);
    EXPECT_TRUE(seen.fired) << seen.bulletsRecorded << " bullets before Quick Pellam, " << seen.bulletsAfter << " after";
}

// "Level_01" opens with its intro: the camera travels across the yard and
// Pellam's lines show while a click on him does nothing; after it a click
// selects him, and his Colt shatters the bottle on the fence post. (The
// briefing form the menu key opens comes with the menus.)
// The action buttons whose pictures show on the screen: within each
// button's box, most of the pixels its picture paints are on the screen as
// painted (the upper panel lays its own picture over the buttons, which
// show only through its holes).
int ActionButtonsShown() {
    KRGame& game = *KRGame::mpInstance;
    QLDrawManager* draw = QLDrawManager::mpDrawManager;
    QLResourceManager* resources = QLResourceManager::mpResourceManager;
    int width = 0;
    const std::vector<uint16_t> screen = ScreenPixels(width);
    int shown = 0;
    for (auto* button : {&game.mradioAction1, &game.mradioAction2, &game.mradioAction3, &game.mradioAction4,
                         &game.mradioAction5}) {
        uint32_t surface = 0;
        QLDrawViewport view;
        if (resources == nullptr ||
            !resources->GetSurfaceForResource(button->mRenderer.mulResource, button->mRenderer.mCurrentID, surface) ||
            surface == 0 || !draw->GetSurfaceViewport(surface, view, QLDrawManager::kLockRead))
            continue;
        const int x0 = static_cast<int>(button->mboxWidget.GetMin().x), y0 = static_cast<int>(button->mboxWidget.GetMin().y);
        int painted = 0, same = 0;
        for (int y = 0; y < view.musHeight; ++y)
            for (int x = 0; x < view.musWidth; ++x) {
                const uint16_t pixel = view.mpPixels[y * (view.mulPitch / 2) + x];
                const int sx = x0 + x, sy = y0 + y;
                if (pixel == 0x07C0 || sx < 0 || sy < 0 || sx >= width || static_cast<size_t>(sy) * width + sx >= screen.size())
                    continue;
                ++painted;
                same += screen[static_cast<size_t>(sy) * width + sx] == pixel;
            }
        draw->ReleaseSurfaceViewport(view);
        if (painted > 0 && same * 10 >= painted * 8) ++shown;
    }
    return shown;
}

TEST_F(OuterLoopTest, TheFarmyardOpensWithItsIntro) {
    Campaign(1, {{"Level_01", "e1.bik", Episode::kDemoLevel}});
    Profile(1, 0, 0);
    struct Intro {
        bool lockedAtStart = false, lines = false, clicked = false, selectedWhileLocked = false;
        bool ended = false, found = false, selectedAtEnd = false, selectedAfter = false, briefingForm = false;
        // "Game saved" after the level's own saves: its restart point, the
        // skip data at the intro's end.
        bool savedShownAtStart = true, savedShownAfterIntro = true;
        // His panel shows his five skills' buttons.
        int buttonsShown = 0;
        QLGeoPoint2D start;
        float farthest = 0.0f;
    };
    auto seen = std::make_shared<Intro>();
    const auto pellamSelected = [] {
        KREngine& engine = *KREngine::mpEngine;
        return engine.mpPellam != nullptr && engine.mlistSelection.Find(engine.mpPellam) >= 0;
    };
    std::vector<Step> steps = PlayFromMainMenu();
    // The view is put on Pellam as the intro begins, so that he shows
    // while the camera sets out.
    steps.push_back(InLevel("Level_01", "the intro starts", [seen] {
        KREngine& engine = *KREngine::mpEngine;
        seen->lockedAtStart = engine.mbUserLocked != 0;
        seen->savedShownAtStart = engine.mbSavedMessage != 0;
        if (engine.mpPellam != nullptr) engine.StateCenterOn(engine.mpPellam->mpSprite->mPositionMap);
        seen->start = engine.mpointView;
    }));
    steps.push_back(AfterFrames("a click on Pellam", 2, [seen] {
        QLGeoPoint2D at;
        if (!KREngine::mpEngine->mbUserLocked || !PellamOnScreen(at)) return;
        seen->clicked = true;
        ClickScreen(at.x, at.y);
    }));
    steps.push_back(AfterFrames("the click did nothing; the menu key", 10, [seen, pellamSelected] {
        seen->selectedWhileLocked = pellamSelected();
        PushKey(SDL_SCANCODE_ESCAPE);
    }));
    // During the cut-scene the menu key opens the briefing form, and closes
    // it again.
    steps.push_back(OnScreen("the briefing form; the menu key", kGameMenu, [seen] {
        seen->briefingForm = KREngine::mpEngine->mbCutScene != 0;
        PushKey(SDL_SCANCODE_ESCAPE);
    }));
    steps.push_back(Watch(
        "the camera travels and the lines show", 1500,
        [seen] {
            const KREngine& engine = *KREngine::mpEngine;
            seen->farthest = std::fmax(seen->farthest, std::hypot(engine.mpointView.x - seen->start.x,
                                                                  engine.mpointView.y - seen->start.y));
            seen->lines = seen->lines || (KRDialogue::mpDialogue != nullptr && KRDialogue::mpDialogue->mbPlaying);
            return seen->lines || engine.mbCutSceneEnded;
        },
        [] {}));
    // He is the level's one character: the intro gives back the selection
    // it took, and the player commands him with no click on him first.
    steps.push_back(Watch(
        "the intro ends; Pellam on the screen", 6000, [] { return KREngine::mpEngine->mbCutSceneEnded != 0; },
        [seen, pellamSelected] {
            seen->ended = KREngine::mpEngine->mbCutSceneEnded != 0 && KREngine::mpEngine->mbUserLocked == 0;
            QLGeoPoint2D at;
            seen->found = PellamOnScreen(at);
            seen->selectedAtEnd = pellamSelected();
        }));
    // His first button arms the Colt; over the bottle on the fence post the
    // pointer shows the shot, and clicks fire until the bottle shatters and
    // the lantern lights. He stands near enough for the night.
    struct Shot {
        uint16_t pointer = 0;
        int clicks = 0;
        bool shattered = false, twin = false, lit = false;
    };
    auto shot = std::make_shared<Shot>();
    const auto element = [](int index) -> KRElement* {
        return index < KRScript::marrayElement.Count() ? KRScript::marrayElement[index] : nullptr;
    };
    const auto bottle = [element] { return element(14); };
    // A click on the bottle walks him up to its fence post, not into it,
    // and its hint shows.
    struct BottleClick {
        uint16_t pointer = 0;
        bool clicked = false, hint = false;
        uint32_t hintIndex = 0;
        float fromPostFoot = 0.0f;
        QLGeoPoint2D postFoot;  // the lowest point of the post's picture
    };
    auto click = std::make_shared<BottleClick>();
    steps.push_back(AfterFrames("Pellam selected; the pointer on the bottle", 20, [bottle, click] {
        KRElement* target = bottle();
        if (target == nullptr || KREngine::mpEngine->mpPellam == nullptr) return;
        // The point of its picture deepest inside it, for the pointer's
        // rounding.
        const QLGeoPoint2D corner = target->mpSprite->mPositionSprite;
        KRElement* pellam = KRElementOf(KREngine::mpEngine->mpPellam);
        const auto on = [&](float x, float y) { return target->IsFocusable(QLGeoPoint2D(x, y), pellam, KRfocusClick); };
        int best = -1;
        QLGeoPoint2D aim;
        for (float y = corner.y; y < corner.y + 80; y += 1)
            for (float x = corner.x; x < corner.x + 20; x += 1) {
                if (!on(x, y)) continue;
                if (y > click->postFoot.y) click->postFoot = QLGeoPoint2D(x, y);
                int inside = 0;
                for (int dy = -4; dy <= 4; ++dy)
                    for (int dx = -4; dx <= 4; ++dx) inside += on(x + dx, y + dy);
                if (inside > best) best = inside, aim = QLGeoPoint2D(x, y);
            }
        if (best >= 0) PointAtScreen(ScreenOf(aim));
    }));
    steps.push_back(AfterFrames("the pointer shows the click; click", 3, [click] {
        click->pointer = KREngine::mpEngine->muwMousePointer;
        click->clicked = true;
        PushClick(SDL_BUTTON_LEFT);
    }));
    steps.push_back(Watch(
        "he walks to the post; the hint", 600,
        [] { return KREngine::mpEngine->mbHintShown != 0 && KREngine::mpEngine->muwHint == 2; },
        [click] {
            const KREngine& engine = *KREngine::mpEngine;
            click->hint = engine.mbHintShown != 0;
            click->hintIndex = engine.muwHint;
            if (engine.mpPellam == nullptr) return;
            const QLGeoPoint2D at = engine.mpPellam->mpSprite->mPositionMap;
            click->fromPostFoot = std::hypot(at.x - click->postFoot.x, at.y - click->postFoot.y);
        }));
    steps.push_back(AfterFrames("Pellam selected; Action 1", 20, [seen, pellamSelected] {
        seen->selectedAfter = pellamSelected();
        seen->savedShownAfterIntro = KREngine::mpEngine->mbSavedMessage != 0;
        seen->buttonsShown = ActionButtonsShown();
        const QLGeoPoint2D at = KRGame::mpInstance->mradioAction1.mboxWidget.GetCenter();
        ClickScreen(at.x, at.y);
    }));
    steps.push_back(AfterFrames("the Colt armed; point at the bottle", 3, [bottle] {
        KREngine& engine = *KREngine::mpEngine;
        if (engine.mpPellam == nullptr || bottle() == nullptr) return;
        KRSprite& sprite = *engine.mpPellam->mpSprite;
        sprite.SetPositionMap(QLGeoPoint2D(520.0f, 290.0f));
        sprite.ComputePositionAll();
        engine.StateCenterOn(bottle()->mpSprite->mPositionMap);
    }));
    steps.push_back(AfterFrames("the view on the bottle", 3,
                                [bottle] { PointAtScreen(ScreenOf(bottle()->mpSprite->mboxScreen.GetCenter())); }));
    steps.push_back(AfterFrames("the shot's pointer; a click", 3, [shot] {
        shot->pointer = KREngine::mpEngine->muwMousePointer;
        PushClick(SDL_BUTTON_LEFT);
        ++shot->clicks;
    }));
    for (int pull = 0; pull < 8; ++pull) {
        steps.push_back(Watch(
            "the bottle shatters", 40, [bottle] { return bottle() == nullptr || bottle()->mbInPlay == 0; },
            [bottle, shot] {
                if (bottle() == nullptr || bottle()->mbInPlay == 0) return;
                PointAtScreen(ScreenOf(bottle()->mpSprite->mboxScreen.GetCenter()));
                PushClick(SDL_BUTTON_LEFT);
                ++shot->clicks;
            }));
    }
    // With the Colt armed, his second button is the rifle: arming it raises
    // the rifle (command 118: his sniper stance); once it is up, a right
    // click leaves the mode and lowers it (command 119).
    struct Rifle {
        bool enabled = false, raised = false, disarmed = false, lowered = false;
    };
    auto rifle = std::make_shared<Rifle>();
    auto throws = std::make_shared<Throws>();
    const auto up = [] {
        const KREngine& engine = *KREngine::mpEngine;
        return engine.mpPellam != nullptr && engine.mpPellam->mulWeaponStance == KRElementActorPC::kStanceSniper &&
               engine.mpPellam->meActionState == KRactionStateAiming;
    };
    steps.push_back(AfterFrames("the rifle's button", 3, [rifle] {
        QLWidgetRadioButton<QLUIRendererAlphaConstant>& button = KRGame::mpInstance->mradioAction2;
        rifle->enabled = button.mbEnabled;
        const QLGeoPoint2D at = button.mboxWidget.GetCenter();
        ClickScreen(at.x, at.y);
    }));
    // The raise plays at his animation's pace: bounded in frames.
    steps.push_back(Watch("the rifle up; a right click", 200, up, [rifle, up] {
        rifle->raised = up();
        PointAtScreen(QLGeoPoint2D(500.0f, 300.0f));
        PushClick(SDL_BUTTON_RIGHT);
    }));
    const auto down = [] {
        const KREngine& engine = *KREngine::mpEngine;
        return engine.mpPellam != nullptr && engine.mpPellam->mulWeaponStance == KRElementActorPC::kStanceFirearm &&
               engine.mpPellam->meActionState == KRactionStateEmptyHanded && engine.mpPellam->GetCurrentAction() == 0;
    };
    steps.push_back(Watch("the rifle lowered", 200, down, [rifle, down] {
        rifle->disarmed = KREngine::mpEngine->muwCurrentAction == KRactionNone;
        rifle->lowered = down();
    }));
    AddFlaskAndBalloonSteps(steps, throws);
    auto quick = std::make_shared<QuickShot>();
    AddQuickColtSteps(steps, quick);
    steps.push_back(AfterFrames("shattered and lit; the menu key", 3, [shot, bottle, element] {
        shot->shattered = bottle() != nullptr && bottle()->mbInPlay == 0;
        shot->twin = element(15) != nullptr && element(15)->mbInPlay != 0;
        shot->lit = element(0) != nullptr && element(0)->mbInPlay != 0;
        PushKey(SDL_SCANCODE_ESCAPE);
    }));
    for (Step& step : QuitFromGameMenu()) steps.push_back(std::move(step));
    steps.push_back(QuitFromMainMenu());
    // The intro plays at its own pace, frame by frame.
    Run(1, std::move(steps), 80);
    EXPECT_EQ(shot->pointer, 113);
    EXPECT_TRUE(shot->shattered) << shot->clicks << " clicks";
    EXPECT_TRUE(shot->twin) << "the shattered bottle shows";
    EXPECT_TRUE(shot->lit) << "the lantern";
    EXPECT_TRUE(rifle->enabled) << "the rifle's button with the Colt armed";
    EXPECT_TRUE(rifle->raised) << "command 118 raised the rifle";
    EXPECT_TRUE(rifle->disarmed) << "the right click left the rifle's mode";
    EXPECT_TRUE(rifle->lowered) << "command 119 lowered the rifle";
    ExpectFlaskAndBalloonSeen(*throws);
    ExpectQuickColtSeen(*quick);
    EXPECT_TRUE(seen->lockedAtStart);
    EXPECT_FALSE(seen->savedShownAtStart) << "the restart point is saved silently";
    EXPECT_FALSE(seen->savedShownAfterIntro) << "the intro's skip data is saved silently";
    EXPECT_EQ(seen->buttonsShown, 5) << "his panel shows his skills' buttons";
    EXPECT_EQ(click->pointer, KRpointerCarry) << "the pointer over the bottle";
    EXPECT_TRUE(click->hint) << "the bottle's hint";
    EXPECT_EQ(click->hintIndex, 2u) << "the level's second hint";
    EXPECT_GE(click->fromPostFoot, 20.0f) << "he stands before the post, not in it";
    EXPECT_GT(seen->farthest, 300.0f) << "the camera travels to the lane";
    EXPECT_TRUE(seen->lines) << "Pellam's lines";
    EXPECT_TRUE(seen->clicked) << "Pellam on the screen during the intro";
    EXPECT_FALSE(seen->selectedWhileLocked);
    EXPECT_TRUE(seen->briefingForm);
    EXPECT_TRUE(seen->ended);
    EXPECT_TRUE(seen->found) << "the camera came back to Pellam";
    EXPECT_TRUE(seen->selectedAtEnd) << "the intro gives his selection back";
    EXPECT_TRUE(seen->selectedAfter);
}

// A level file missing or cut short: reported by name in the log, and the
// main menu comes again with a sentence naming the episode in its message
// box.
TEST_F(OuterLoopTest, AMissingOrDamagedLevelLeadsBackToTheMainMenu) {
    for (bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "missing" : "cut to half");
        TearDown();
        ASSERT_NO_FATAL_FAILURE(SetUp());
        mScript = Script();
        mLog.Clear();
        Campaign(1, {{"Level_00", "e0.bik"}});
        Profile(1, 0, 0);
        const fs::path level = mRoot / "data/levels/level_00.krd";
        if (missing) fs::remove(level);
        else fs::resize_file(level, fs::file_size(level) / 2);
        std::vector<Step> steps = PlayFromMainMenu();
        std::wstring shown;
        steps.push_back(OnScreen("the message box: OK", kConfirmation, [&] {
            shown = KRMenu::mpInstance->mwstrPendingMessage;
            PushKey(SDL_SCANCODE_RIGHT);
            PushKey(SDL_SCANCODE_RETURN);
        }));
        steps.push_back(QuitFromMainMenu());
        Run(1, std::move(steps));
        EXPECT_EQ(SeenCount("main"), 2u) << Trace();
        EXPECT_EQ(mLog.Count("The level \"Level_00\" could not be loaded"), 1u);
        EXPECT_EQ(shown, L"The level \"Episode 0\" could not be loaded: its file is missing or damaged.");
        if (missing) {
            EXPECT_EQ(mLog.Count("Unable to locate state file Data\\Levels\\Level_00.krd"), 1u);
        } else {
            EXPECT_NE(mLog.Count("Level_00.krd"), 0u) << testing::PrintToString(mLog.Lines());
        }
    }
}

TEST_F(OuterLoopTest, ClosingTheWindowDuringALevelEndsTheGameWithTheProfileSaved) {
    Campaign(1, {{"Level_00", "e0.bik"}, {"Level_01", "e1.bik"}});
    Profile(1, 0, 0);
    const std::string archive = ArchivePath(1);
    std::vector<Step> steps = PlayFromMainMenu();
    // The archive is taken away while the level runs: only the save after
    // the level can bring it back.
    steps.push_back(InLevel("Level_00", "level: close the window", [archive] {
        fs::remove(archive);
        Quit();
    }));
    Run(1, std::move(steps));

    EXPECT_EQ(Levels(), std::vector<std::string>{"Level_00"});
    EXPECT_EQ(SeenCount("main"), 1u) << "no menu after the window closed; " << Trace();
    EXPECT_TRUE(fs::exists(archive)) << "the profile was not saved after the level";
}

// Start-up's search prefixes, checked through QLFile's list.
TEST(LocalisationPathsTest, PrefixesFollowTheEditionAndLanguage) {
    struct Case {
        int32_t edition;
        int32_t language;
        std::vector<std::string> paths;
    };
    const std::vector<Case> cases = {
        {1, 1, {"localisation\\english\\", ""}},
        {1, 2, {"localisation\\french\\", "localisation\\english\\", ""}},
        {1, 5, {"localisation\\russian\\", "localisation\\english\\", ""}},
        {1, 9, {"localisation\\dutch\\", "localisation\\english\\", ""}},
        {1, 10, {"localisation\\english\\", ""}},
        {2, 1, {"demo\\", "localisation\\english\\", ""}},
        {2, 3, {"localisation_demo\\german\\", "localisation\\german\\", "demo\\", "localisation\\english\\", ""}},
        {2, 6, {"localisation_demo\\spanish\\", "localisation\\spanish\\", "demo\\", "localisation\\english\\", ""}},
        {2, 4, {"demo\\", "localisation\\english\\", ""}},
        {3, 2, {"localisation_addon\\english\\", "addon\\", "localisation\\english\\", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("edition " + std::to_string(c.edition) + ", language " + std::to_string(c.language));
        QLFile::mvectorAlternatePath.clear();
        VardelloAddLocalisationPaths(c.edition, c.language);
        std::vector<std::string> paths = QLFile::mvectorAlternatePath;
        // The list may keep its prefixes in a spelling of its own.
        std::vector<std::string> expected;
        for (const std::string& path : c.paths) {
            QLFile::mvectorAlternatePath.clear();
            QLFile::AddAlternatePath(path);
            expected.push_back(QLFile::mvectorAlternatePath.empty() ? path : QLFile::mvectorAlternatePath[0]);
        }
        EXPECT_EQ(paths, expected);
    }
    QLFile::mvectorAlternatePath.clear();
}

TEST(SavePrefixTest, DemoAndAddOnKeepTheirFilesApart) {
    const std::string saved = zarsdlfw_pref_path;
    zarsdlfw_pref_path = "/prefs/";
    EXPECT_EQ(VardelloSavePrefix(1), "/prefs/");
    EXPECT_EQ(VardelloSavePrefix(2), "/prefs/Demo_");
    EXPECT_EQ(VardelloSavePrefix(3), "/prefs/Addon_");
    zarsdlfw_pref_path = saved;
}

// "Level_02", the mill yard at night, opens from the campaign with its six
// guards (the gunner at the loft's gun and the lookout on the lane last):
// after its intro, the gate guard and the drunk by the campfire stand at their
// posts, drawn there (the frame changes where the gate guard and his cone stand when he
// is taken out of play), the patrollers in the yard and in the mill, the
// one in the mill hidden.
TEST_F(OuterLoopTest, TheMillYardOpensWithItsGuardsAtTheirPosts) {
    Campaign(1, {{"Level_02", "e2.bik", Episode::kDemoLevel}});
    Profile(1, 0, 0);
    struct Seen {
        std::vector<uint32_t> profiles;
        QLGeoPoint2D gate, drunk;
        bool millHidden = false, millInside = false;
        std::vector<uint16_t> with, without;
    };
    auto seen = std::make_shared<Seen>();
    const auto guard = [](uint32_t profile) -> KRElementActorNPCVillain* {
        for (KRElementActor* actor : KREngine::mpEngine->marrayActors)
            if (auto* villain = dynamic_cast<KRElementActorNPCVillain*>(actor); villain && villain->mulCharacterID == profile)
                return villain;
        return nullptr;
    };
    std::vector<Step> steps = PlayFromMainMenu();
    steps.push_back(InLevel("Level_02", "the guards", [seen] {
        for (KRElementActor* actor : KREngine::mpEngine->marrayActors)
            if (auto* villain = dynamic_cast<KRElementActorNPCVillain*>(actor)) seen->profiles.push_back(villain->mulCharacterID);
    }));
    // The level's intro first: the camera to the gate and back, the player
    // locked out meanwhile.
    steps.push_back(Watch("the intro ends", 6000, [] { return KREngine::mpEngine->mbCutSceneEnded != 0; }, [] {}));
    steps.push_back(AfterFrames("at their posts; the view on the gate guard", 40, [seen, guard] {
        KRElementActorNPCVillain* gate = guard(102);
        KRElementActorNPCVillain* drunk = guard(103);
        KRElementActorNPCVillain* mill = guard(104);
        if (gate == nullptr || drunk == nullptr || mill == nullptr) return;
        seen->gate = gate->mpSprite->mPositionMap;
        seen->drunk = drunk->mpSprite->mPositionMap;
        seen->millHidden = mill->mbShown == 0;
        seen->millInside = dynamic_cast<KRSectorBuilding*>(mill->mpSprite->mpSector) != nullptr;
        KREngine::mpEngine->StateCenterOn(seen->gate);
    }));
    steps.push_back(AfterFrames("the gate guard drawn", 3, [seen, guard] {
        int width = 0;
        seen->with = ScreenPixels(width);
        if (KRElementActorNPCVillain* gate = guard(102)) gate->mbInPlay = 0;
    }));
    steps.push_back(AfterFrames("without him; the menu key", 3, [seen, guard] {
        int width = 0;
        seen->without = ScreenPixels(width);
        if (KRElementActorNPCVillain* gate = guard(102)) gate->mbInPlay = 1;
        PushKey(SDL_SCANCODE_ESCAPE);
    }));
    for (Step& step : QuitFromGameMenu()) steps.push_back(std::move(step));
    steps.push_back(QuitFromMainMenu());
    Run(1, std::move(steps), 25);
    EXPECT_EQ(seen->profiles, (std::vector<uint32_t>{101, 102, 103, 104, 105, 106}));
    EXPECT_EQ(seen->gate, QLGeoPoint2D(1450, 920));
    // The drunk staggers a step now and then where he stands.
    EXPECT_LT(std::hypot(seen->drunk.x - 1070.0f, seen->drunk.y - 485.0f), 40.0f)
        << seen->drunk.x << "," << seen->drunk.y;
    EXPECT_TRUE(seen->millHidden);
    EXPECT_TRUE(seen->millInside);
    ASSERT_EQ(seen->with.size(), seen->without.size());
    size_t changed = 0;
    for (size_t i = 0; i < seen->with.size(); ++i) changed += seen->with[i] != seen->without[i];
    EXPECT_GT(changed, 150u) << "his figure";
    // His view cone, which the script shows, goes with him.
    EXPECT_LT(changed, 12000u) << "nothing else";
}

// The campaign the demo folder ships ("malvaro.cpg", its slides shown
// without delay) played whole in one process: the logo films and the main
// menu, the campaign map, then each episode's film and slides and its
// level. Each level plays 200 ticks without a warning and is won: the walls
// below the pass by its script's victory check once the lane's global is
// set, the farmyard, the mill yard and the railway yard through the
// console's "DORRIK" on the game's own console. The farmyard is lost first
// (Pellam struck down) and restarted from its restart point. At the end the
// main menu's summary says "Campaign finished" and the movie list holds
// every episode's film, the railway yard's included.
// A shipped campaign file's text, its slide shows made to pass without delay.
std::string WithoutSlideDelays(const fs::path& file) {
    std::string text;
    {
        std::ifstream in(file, std::ios::binary);
        EXPECT_TRUE(in) << file;
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string quick;
    size_t at = 0;
    for (size_t next; (next = text.find("slidedelay=", at)) != std::string::npos;) {
        const size_t end = text.find_first_of("\r\n", next);
        quick += text.substr(at, next - at) + "slidedelay=0";
        at = end == std::string::npos ? text.size() : end;
    }
    quick += text.substr(at);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << quick;
    return text;
}

TEST_F(OuterLoopTest, TheShippedCampaignPlaysFromTheMainMenuToItsEnd) {
    mDemoScript = false;
    const std::string text = WithoutSlideDelays(mRoot / "data/configuration/malvaro.cpg");
    for (const char* expected : {"level=Level_00", "level=Level_01", "level=Level_02", "level=Level_03",
                                 "cinematic=episode04.bik", "slide=Slides\\Episode04.pak"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    Profile(1, 0, 0);

    struct LevelSeen {
        std::string level;
        size_t warnings = 0;
        std::string lastWarning;
        uint32_t ticks = 0;
        bool consoleBound = false;
        std::string reply;
    };
    auto seen = std::make_shared<std::vector<LevelSeen>>();
    const auto warnings = [this] { return mLog.CountAtLeast(SDL_LOG_PRIORITY_WARN); };
    auto warningsAtStart = std::make_shared<size_t>(0);
    // The level runs and has played 200 ticks: `act` ends it.
    const auto after200 = [seen, warnings, warningsAtStart](const std::string& level,
                                                            std::function<void(LevelSeen&)> act) {
        return Step{"200 ticks in " + level,
                    [level](const Frame& f) {
                        return f.inLevel && !f.levelAnswered && f.level == level && KREngine::mpEngine != nullptr &&
                               KREngine::mpEngine->mulTick >= 200;
                    },
                    [seen, warnings, warningsAtStart, level, act = std::move(act)] {
                        gPlayedScript->MarkAnswered();
                        LevelSeen entry;
                        entry.level = level;
                        entry.ticks = KREngine::mpEngine->mulTick;
                        entry.warnings = warnings() - *warningsAtStart;
                        const std::vector<std::string> all = gPlayedScript->log->LinesAtLeast(SDL_LOG_PRIORITY_WARN);
                        if (entry.warnings != 0 && !all.empty()) entry.lastWarning = all.back();
                        act(entry);
                        seen->push_back(entry);
                    }};
    };
    // Marks the warnings logged so far, once a level's loop runs.
    const auto levelStarts = [warnings, warningsAtStart](const std::string& level) {
        return Step{"start of " + level, [level](const Frame& f) { return f.inLevel && f.level == level; },
                    [warnings, warningsAtStart] { *warningsAtStart = warnings(); }};
    };
    const auto dorrik = [](LevelSeen& entry) {
        KRConsole& console = KRGame::mpInstance->mConsole;
        entry.consoleBound = console.mpEngine == KREngine::mpEngine;
        for (char c : std::string("dorrik")) console.HandleCharacter(c);
        console.HandleCharacter('\r');
        entry.reply = console.mTranscript.empty() ? "" : console.mTranscript.back();
    };

    // A quick save in each level, loaded again from the load screen: the
    // episodes of the shipped campaign, its interlude third.
    const std::vector<std::pair<std::string, uint32_t>> saved = {
        {"Level_00", 0}, {"Level_01", 1}, {"Level_02", 3}, {"Level_03", 4}};
    std::vector<std::shared_ptr<SaveLoaded>> loads;
    for (size_t i = 0; i < saved.size(); ++i) loads.push_back(std::make_shared<SaveLoaded>());

    std::vector<Step> steps = PlayFromMainMenu();
    steps.push_back(levelStarts("Level_00"));
    AddQuickSaveAndLoadScreenSteps(steps, "Level_00", 0, loads[0]);
    steps.push_back(after200("Level_00", [](LevelSeen&) {
        // What the lane's zone does when Pellam steps in.
        KRScript::SetGlobal(0, 1);
        KRScript::ForceCheckVictory();
    }));
    steps.push_back(levelStarts("Level_01"));
    steps.push_back(after200("Level_01", [](LevelSeen&) { KRScript::InflictPain(KRScript::GetPellam(), 1000, false); }));
    steps.push_back(OnScreen("defeat: restart", kDebriefing, [] { Click(kDebriefingRestart); }));
    steps.push_back(levelStarts("Level_01"));
    AddQuickSaveAndLoadScreenSteps(steps, "Level_01", 1, loads[1]);
    steps.push_back(after200("Level_01", dorrik));
    steps.push_back(levelStarts("Level_02"));
    AddQuickSaveAndLoadScreenSteps(steps, "Level_02", 3, loads[2]);
    steps.push_back(after200("Level_02", dorrik));
    steps.push_back(levelStarts("Level_03"));
    AddQuickSaveAndLoadScreenSteps(steps, "Level_03", 4, loads[3]);
    steps.push_back(after200("Level_03", dorrik));
    std::wstring summary;
    size_t logAtMovies = 0;
    steps.push_back(OnScreen("main menu after the credits: the summary, then the movies", kMainMenu, [&] {
        const KRPlayerProfile* profile = KRPlayerProfileManager::mInstance.GetActiveProfile();
        summary = ProfileSummary(*profile);
        Click(kMainMovies);
    }));
    PlayEveryMovie(steps, 7, mLog, logAtMovies);
    steps.push_back(ClickOn("movies: back", kMovieMenu, kMoviesBack));
    steps.push_back(QuitFromMainMenu());
    Run(1, std::move(steps), 140);

    EXPECT_GE(FilmAsked("logo_halvorne.bik"), 0) << "the logo films at start-up";
    // Each level runs again after its save was loaded; Level_01 is also
    // restarted after its defeat.
    EXPECT_EQ(Levels(), (std::vector<std::string>{"Level_00", "Level_00", "Level_01", "Level_01", "Level_01",
                                                  "Level_02", "Level_02", "Level_03", "Level_03"}))
        << Trace();
    for (const char* film : {"episode01.bik", "episode02.bik", "interlude.bik", "episode03.bik", "episode04.bik"})
        EXPECT_GE(FilmAsked(film), 0) << film;
    EXPECT_LT(FilmAsked("episode03.bik"), FilmAsked("episode04.bik"));
    ASSERT_EQ(mScript.logAtLevel.size(), 9u) << Trace();
    EXPECT_LT(FilmAsked("episode04.bik"), static_cast<long>(mScript.logAtLevel[7])) << "the film before the level";
    EXPECT_EQ(SeenCount("debriefing"), 5u) << "four victories and the defeat; " << Trace();
    ASSERT_EQ(seen->size(), 5u);
    for (size_t i = 0; i < seen->size(); ++i) {
        const LevelSeen& entry = (*seen)[i];
        SCOPED_TRACE(entry.level);
        EXPECT_GE(entry.ticks, 200u);
        EXPECT_EQ(entry.warnings, 0u) << entry.lastWarning;
        if (i >= 2) {
            EXPECT_TRUE(entry.consoleBound) << "the game's console acts on the running level";
            EXPECT_EQ(entry.reply, "You Win !!");
        }
    }
    for (size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(saved[i].first);
        EXPECT_EQ(loads[i]->savedLevel, saved[i].first);
        EXPECT_EQ(loads[i]->listedEpisode, saved[i].second) << "the save is listed under its own episode";
        EXPECT_GE(loads[i]->loadedTick, loads[i]->savedTick) << "the load screen's row plays on from the save";
        EXPECT_GE(loads[i]->savedTick, 60u);
    }
    EXPECT_NE(summary.find(L"\nCampaign finished\n"), std::wstring::npos);
    std::vector<std::string> films;
    for (size_t i = logAtMovies; i < mLog.Lines().size(); ++i) {
        const std::string& line = mLog.Lines()[i];
        const size_t at = line.find("cinematic ");
        if (at != std::string::npos) films.push_back(line.substr(at + 10));
    }
    EXPECT_NE(std::find(films.begin(), films.end(), "episode04.bik"), films.end()) << "the movie list";
    EXPECT_FALSE(films.empty() || films.back() != "outro.bik") << "the closing film last";
}

}  // namespace

// A quick save damaged on the disk: the quick load falls back to the level's
// restart point, and a message box over the level names the quick save and
// says in the player's language that it is damaged, in the box's four lines of
// its font (the engine's technical reason stays in the log); its button
// closes it and the level goes on.
TEST_F(OuterLoopTest, ADamagedSaveFallsBackToTheRestartPointAndSaysWhy) {
    const uint8_t language = boot_language;
    struct Case {
        uint8_t language;  // boot index: 0 English, 1 French
        const wchar_t* notice;
    };
    for (const Case& c :
         {Case{0, L"The saved game \"Quick Save\" is damaged or cut short. The level starts again from its beginning."},
          Case{1, L"La partie sauvegard\u00e9e \u00ab\u00a0Sauvegarde rapide\u00a0\u00bb est ab\u00eem\u00e9e ou "
                  L"incompl\u00e8te. Le niveau reprend depuis son d\u00e9but."}}) {
        SCOPED_TRACE(c.language == 0 ? "English" : "French");
        TearDown();
        ASSERT_NO_FATAL_FAILURE(SetUp());
        mScript = Script();
        mLog.Clear();
        boot_language = c.language;
        Campaign(1, {{"Level_00", "e0.bik"}});
        Profile(1, 0, 0);
        std::wstring shown;
        std::vector<Step> steps = PlayFromMainMenu();
        steps.push_back(AfterFrames("the quick-save key", 5, [] { PushEvent(KeyDown(QuickSaveKey())); }));
        steps.push_back(KeyUpAfter(QuickSaveKey));
        steps.push_back(AfterFrames("the save cut short; the quick-load key", 3, [] {
            const std::string path = QuickSavePath();
            ASSERT_TRUE(fs::exists(path));
            fs::resize_file(path, fs::file_size(path) - 64);
            PushEvent(KeyDown(QuickLoadKey()));
        }));
        steps.push_back(KeyUpAfter(QuickLoadKey));
        steps.push_back(OnScreen("the message box: OK", kConfirmation, [&shown] {
            shown = KRMenu::mpInstance->mwstrShownMessage;
            PushKey(SDL_SCANCODE_RIGHT);
            PushKey(SDL_SCANCODE_RETURN);
        }));
        steps.push_back(AfterFrames("the level goes on: the menu key", 5, [] { PushKey(SDL_SCANCODE_ESCAPE); }));
        for (Step& step : QuitFromGameMenu()) steps.push_back(std::move(step));
        steps.push_back(QuitFromMainMenu());
        Run(1, std::move(steps), 45);
        boot_language = language;
        EXPECT_EQ(shown, c.notice);
        EXPECT_EQ(mLog.Count("QuickSave failed ! ('Profile_00_quicksave' is damaged or cut short)"), 1u);
        ExpectFitsTheMessageBox(shown);
        // The log tells where the game went, in this order, for a player's
        // report and for scripts/soak: each screen, the level's start and
        // end, the read with why it was made and its outcome, and the
        // fallback it gave way to.
        const std::vector<std::pair<std::string, std::string>> told = {
            {"On screen: the main menu.", ""},
            {"On screen: the campaign map.", ""},
            {"Loading the level \"Level_00\".", ""},
            {"The level \"Level_00\" is loaded.", ""},
            {"Play begins in the level \"Level_00\".", ""},
            {"Reading the saved game \"Profile_00_quicksave\" for quick load.", ""},
            {"The saved game \"Profile_00_quicksave\" was read in part.", ""},
            {"Reading the saved game \"Profile_00_Briefing_Restart\" for fallback.", ""},
            {"The saved game \"Profile_00_Briefing_Restart\" was read whole.", ""},
            {"The level starts again from its beginning.", ""},
            {"On screen: a box.", ""},
            {"Play goes on in the level \"Level_00\".", ""},
            {"On screen: the in-game menu.", ""},
            {"The level \"Level_00\" ends: back to the menus.", ""},
            {"On screen: the main menu.", ""},
        };
        const std::vector<std::string>& lines = mLog.Lines();
        auto at = lines.begin();
        for (const auto& sentence : told) {
            const std::string& start = sentence.first;
            const std::string& end = sentence.second;
            at = std::find_if(at, lines.end(), [&start, &end](const std::string& line) {
                return line.starts_with(start) && line.ends_with(end) && line.size() >= start.size() + end.size();
            });
            ASSERT_NE(at, lines.end()) << "not told in its place: " << start << "..." << end << "\n"
                                       << testing::PrintToString(lines);
            ++at;
        }
        // Each change of place is told once: the level going on after the
        // box too.
        const std::vector<std::string> information = mLog.LinesAt(SDL_LOG_PRIORITY_INFO);
        EXPECT_EQ(std::adjacent_find(information.begin(), information.end()), information.end())
            << testing::PrintToString(information);
        EXPECT_EQ(std::count(information.begin(), information.end(), "Play goes on in the level \"Level_00\"."), 1)
            << testing::PrintToString(information);
    }
}

// The campaign map's first button goes on from the newest save that can be
// read: an own save cut inside its thumbnail, whose time was never read, is
// passed over for the newest good one, and no box tells of a damaged save.
TEST_F(OuterLoopTest, PlayEpisodeGoesOnFromTheNewestReadableSave) {
    Campaign(1, {{"Level_00", "e0.bik"}});
    Profile(1, 0, 0);
    // A first game leaves a quick save to copy.
    std::string folder;
    std::vector<Step> steps = PlayFromMainMenu();
    steps.push_back(AfterFrames("the quick-save key", 5, [] { PushEvent(KeyDown(QuickSaveKey())); }));
    steps.push_back(KeyUpAfter(QuickSaveKey));
    steps.push_back(AfterFrames("saved: the menu key", 3, [&folder] {
        folder = KRPlayerProfileManager::mInstance.GetActiveProfile()->GetSaveGameDirectory();
        PushKey(SDL_SCANCODE_ESCAPE);
    }));
    for (Step& step : QuitFromGameMenu()) steps.push_back(std::move(step));
    steps.push_back(QuitFromMainMenu());
    Run(1, std::move(steps));
    Bytes save;
    ASSERT_TRUE(ReadFileBytes(folder + "quicksave", save));
    const size_t stamp = SavedGameStampOffset(save);
    ASSERT_GT(stamp, 0u);
    // Made on 5 June 2025 at `hour`:00.
    const auto madeAt = [&save, stamp](uint16_t hour) {
        Bytes bytes = save;
        const uint16_t fields[8] = {2025, 6, 4, 5, hour, 0, 0, 0};
        for (size_t i = 0; i < 8; ++i) {
            bytes[stamp + 2 * i] = static_cast<uint8_t>(fields[i] & 0xFF);
            bytes[stamp + 2 * i + 1] = static_cast<uint8_t>(fields[i] >> 8);
        }
        return bytes;
    };
    ASSERT_TRUE(WriteFileBytes(folder + "Save_000.dat", madeAt(11)));
    ASSERT_TRUE(WriteFileBytes(folder + "quicksave", madeAt(10)));
    ASSERT_TRUE(WriteFileBytes(folder + "Save_001.dat", Truncated(save, stamp / 2)));
    Profile(1, 0, 0, {{0, "Save_000.dat"}, {0, "Save_001.dat"}});

    mScript = Script();
    mLog.Clear();
    auto boxed = std::make_shared<bool>(false);
    mScript.watch = [boxed](const Frame& f) { *boxed = *boxed || f.sign == kConfirmation; };
    std::string chosen;
    steps = PlayFromMainMenu();
    steps.push_back(AfterFrames("the level goes on: the menu key", 5, [&chosen] {
        chosen = KRMenu::mpInstance->mstringSaveGameFile;
        PushKey(SDL_SCANCODE_ESCAPE);
    }));
    for (Step& step : QuitFromGameMenu()) steps.push_back(std::move(step));
    steps.push_back(QuitFromMainMenu());
    Run(1, std::move(steps));
    EXPECT_EQ(chosen, "Save_000.dat");
    EXPECT_FALSE(*boxed) << "a message box over the level";
    EXPECT_EQ(mLog.Count("Load failed"), 0u) << testing::PrintToString(mLog.Lines());
}

// The demo edition as it ships: "Level_00" won, its debriefing, then the
// interlude's slides and the demo's closing slide, and the program ends;
// from the victory to the end no long stretch of black screen.
TEST_F(OuterLoopTest, TheDemoEndsWithItsClosingSlideAfterTheFirstLevel) {
    mDemoScript = false;
    const std::string text = WithoutSlideDelays(mRoot / "data/configuration/demo.cpg");
    EXPECT_NE(text.find("slideexit=Slides\\DemoEnd.pak"), std::string::npos) << "the demo's own closing slide";
    Profile(2, 0, 0);
    struct Watched {
        bool won = false;
        int frames = 0, black = 0, longestBlack = 0;
    };
    auto watched = std::make_shared<Watched>();
    std::vector<Step> steps = PlayFromMainMenu();
    steps.push_back(InLevel("Level_00", "win", [watched] {
        // What the lane's zone does when Pellam steps in.
        KRScript::SetGlobal(0, 1);
        KRScript::ForceCheckVictory();
        watched->won = true;
    }));
    // Every frame from the victory's debriefing to the end.
    mScript.watch = [watched](const Frame& f) {
        if (!watched->won || f.sign == kDebriefing || f.inLevel) return;
        ++watched->frames;
        watched->black = f.probe == 0 ? watched->black + 1 : 0;
        watched->longestBlack = std::max(watched->longestBlack, watched->black);
    };
    Run(2, std::move(steps));
    EXPECT_EQ(Levels(), (std::vector<std::string>{"Level_00"})) << Trace();
    EXPECT_GE(FilmAsked("interlude.bik"), 0);
    EXPECT_GT(watched->frames, 0);
    EXPECT_LT(watched->longestBlack, 50) << "frames of black screen in a row";
}

// After the campaign was finished, an earlier episode loaded from the map's
// load screen becomes the current one: back on the map its marker stands
// there, and the first button plays it again.
TEST_F(OuterLoopTest, AnEarlierEpisodeLoadedAfterTheCampaignsEndBecomesTheCurrentOne) {
    Campaign(1, {{"Level_00", "e0.bik"}, {"Level_01", "e1.bik"}, {"Level_02", "e2.bik"}});
    Profile(1, 3, 3);
    // The load screen's list: a row of the list font's height each, from
    // design (20, 12); the episodes' starts first.
    QLFont font;
    const float row = font.LoadFromFile((mRoot / "data/interface/fonts/list_2.fnt").string())
                          ? static_cast<float>(font.GetHeight())
                          : 16.0f;
    uint32_t episodeOnMap = 99, currentOnMap = 99;
    std::vector<Step> steps = {ClickOn("main menu: play", kMainMenu, kMainPlay),
                               ClickOn("map: load", kCampaignMap, kLevelLoad),
                               ClickOn("load: the second episode's start", kLoadMenu, {100, 12 + row * 1.5f}),
                               ClickOn("load: load", kLoadMenu, kListAction)};
    for (Step& step : LeaveLevel("Level_01")) steps.push_back(std::move(step));
    steps.push_back(ClickOn("main menu: play", kMainMenu, kMainPlay));
    steps.push_back(OnScreen("map: where it stands; the first button", kCampaignMap, [&] {
        episodeOnMap = KRCampaign::mpCampaignManager->mulCurrentEpisode;
        currentOnMap = KRPlayerProfileManager::mInstance.GetActiveProfile()->mulCurrentLevel;
        Click(kMapFirst);
    }));
    for (Step& step : LeaveLevel("Level_01")) steps.push_back(std::move(step));
    steps.push_back(QuitFromMainMenu());
    Run(1, std::move(steps));
    EXPECT_EQ(Levels(), (std::vector<std::string>{"Level_01", "Level_01"})) << Trace();
    EXPECT_EQ(episodeOnMap, 1u) << "the marker's episode";
    EXPECT_EQ(currentOnMap, 1u);
}

namespace {

// --- each demo level saved in play, loaded from the campaign map and won ---

// The key set's slots: a skill's (5 + 1 to 5), crawling, the dialogue's
// next line.
constexpr uint16_t kSkillSlot = 5, kCrawlSlot = 14, kDialogueSlot = 29;

// What a saved game must give back of an element.
struct ElementState {
    uint16_t kind = 0;
    int shown = 0, active = 0, sector = -1, building = -1, layer = 0, life = 0;
    QLGeoPoint2D position;
    uint32_t aiState = 0, substate = 0;
    bool operator==(const ElementState& other) const {
        return kind == other.kind && shown == other.shown && active == other.active && sector == other.sector &&
               building == other.building && layer == other.layer && life == other.life &&
               position == other.position && aiState == other.aiState && substate == other.substate;
    }
};

// A sector by its serial number in the level's grid (-1: none).
int SectorNumber(const KRSector* sector) {
    if (sector == nullptr) return -1;
    const QLArray<KRSector*>& sectors = KREngine::mpEngine->mpFastFindGrid->mArraySectors;
    for (int i = 0; i < sectors.Count(); ++i)
        if (sectors[i] == sector) return i;
    return -2;
}

std::vector<ElementState> ElementStates() {
    std::vector<ElementState> states;
    const KREngine& engine = *KREngine::mpEngine;
    for (int i = 0; i < engine.marrayElements.Count(); ++i) {
        const KRElement& element = *engine.marrayElements[i];
        ElementState state;
        state.kind = element.muwKind;
        state.shown = element.mbShown;
        state.active = element.mbInPlay;
        if (const KRSprite* sprite = element.mpSprite) {
            state.sector = SectorNumber(sprite->mpSector);
            state.layer = sprite->muwLevel;
            state.position = sprite->mPositionMap;
        }
        if (const auto* human = dynamic_cast<const KRElementActorHuman*>(&element)) {
            state.building = SectorNumber(human->mpBuilding);
            state.life = human->mswLifePoints;
        }
        if (const auto* npc = dynamic_cast<const KRElementActorNPC*>(&element)) {
            state.aiState = npc->GetAIState();
            state.substate = npc->GetAISubstate();
        }
        states.push_back(state);
    }
    return states;
}

std::string StateText(const ElementState& s) {
    char text[200];
    std::snprintf(text, sizeof text, "kind %04x shown %d active %d sector %d building %d layer %d at %.2f,%.2f life %d AI %u/%u",
                  s.kind, s.shown, s.active, s.sector, s.building, s.layer, s.position.x, s.position.y, s.life,
                  s.aiState, s.substate);
    return text;
}

// The elements that differ, a line each: empty when all compare equal.
std::string Differences(const std::vector<ElementState>& saved, const std::vector<ElementState>& loaded) {
    std::string text;
    if (saved.size() != loaded.size())
        text += std::to_string(saved.size()) + " elements saved, " + std::to_string(loaded.size()) + " loaded\n";
    for (size_t i = 0; i < std::min(saved.size(), loaded.size()); ++i)
        if (!(saved[i] == loaded[i]))
            text += "element " + std::to_string(i) + ": " + StateText(saved[i]) + "\n   loaded: " + StateText(loaded[i]) + "\n";
    return text;
}

KRElementActorNPCVillain* Villain(uint32_t profile) {
    for (KRElementActor* actor : KREngine::mpEngine->marrayActors)
        if (auto* villain = dynamic_cast<KRElementActorNPCVillain*>(actor); villain && villain->mulCharacterID == profile)
            return villain;
    return nullptr;
}

KRElement* ScriptElement(int index) {
    return index < KRScript::marrayElement.Count() ? KRScript::marrayElement[index] : nullptr;
}

// A point of the element's figure that takes the focus of the mode for the
// character: where a player puts the pointer.
std::optional<QLGeoPoint2D> PointOn(KRElement* element, KRElementActorPC* who, KRfocus mode) {
    if (element == nullptr || element->mpSprite == nullptr || who == nullptr) return std::nullopt;
    const QLGeoPoint2D centre = element->mpSprite->mboxScreen.GetCenter();
    for (float dy = 0.0f; dy < 40.0f; dy += 2.0f)
        for (float sign : {1.0f, -1.0f})
            for (float dx = 0.0f; dx < 16.0f; dx += 2.0f)
                for (float side : {1.0f, -1.0f}) {
                    const QLGeoPoint2D at(centre.x + side * dx, centre.y + sign * dy);
                    if (element->IsFocusable(at, KRElementOf(who), mode)) return at;
                }
    return std::nullopt;
}

using MapTarget = std::function<std::optional<QLGeoPoint2D>()>;
MapTarget At(float x, float y) {
    return [x, y]() -> std::optional<QLGeoPoint2D> { return QLGeoPoint2D(x, y); };
}

// The player has the level: its intro over ("Level_00" has none), no
// lines, past the first ticks. The intro's lines are skipped with the
// dialogue key as a player skips them.
Step PlayerHasTheLevel(const std::string& level) {
    auto frames = std::make_shared<int>(0);
    return {"the intro over in " + level, [level, frames](const Frame& f) {
                if (!f.inLevel || f.level != level || KREngine::mpEngine == nullptr) return false;
                const KREngine& engine = *KREngine::mpEngine;
                const KRDialogue* dialogue = KRDialogue::mpDialogue;
                const bool talking = dialogue != nullptr && (dialogue->mbPlaying || dialogue->muwStartCountdown != 0);
                ++*frames;
                if (talking && *frames % 8 == 0) PushEvent(KeyDown(KeyOfSlot(kDialogueSlot)));
                if (*frames % 8 == 1) PushEvent(KeyEvent(SDL_KEYUP, KeyOfSlot(kDialogueSlot)));
                const bool introOver = engine.mbCutSceneEnded != 0 || level == "Level_00";
                return introOver && !talking && engine.mbUserLocked == 0 && engine.mbCutScene == 0 &&
                       engine.mulTick > 30 && *frames % 8 == 2;
            },
            [] { PointAtScreen(QLGeoPoint2D(512.0f, 300.0f)); }};
}

// The profile's key of a slot as a finger presses it in play: down on one
// frame, up on the next (one input record holding both would cancel them).
void AddKey(std::vector<Step>& steps, const std::string& what, uint16_t slot, int wait = 3) {
    steps.push_back(AfterFrames(what, wait, [slot] { PushEvent(KeyDown(KeyOfSlot(slot))); }));
    steps.push_back(AfterFrames("release " + what, 0, [slot] { PushEvent(KeyEvent(SDL_KEYUP, KeyOfSlot(slot))); }));
}

// A left click where the pointer stands, down and up on frames of their
// own, past the double click's passes since any click before (a portrait's
// included); twice makes a double click (a run).
void AddClick(std::vector<Step>& steps, const std::string& what, bool twice = false) {
    for (int i = 0; i < (twice ? 2 : 1); ++i) {
        steps.push_back(AfterFrames(what, i == 0 ? kDoubleClickPasses : 0, [] { PushEvent(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT)); }));
        steps.push_back(AfterFrames("release " + what, 0, [] { PushEvent(ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT)); }));
    }
}

void AddRightClick(std::vector<Step>& steps, const std::string& what) {
    steps.push_back(AfterFrames(what, 2, [] { PushEvent(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT)); }));
    steps.push_back(AfterFrames("release " + what, 0, [] { PushEvent(ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT)); }));
}

// A character's portrait on the display, clicked.
using Portrait = QLWidgetRadioButton<KRUIRendererCustom> KRGame::*;
Step SelectByPortrait(const std::string& what, Portrait portrait) {
    return AfterFrames(what, 3, [portrait] {
        const QLGeoPoint2D at = (KRGame::mpInstance->*portrait).mboxWidget.GetCenter();
        ClickScreen(at.x, at.y);
    });
}

// The view scrolled with the arrow keys until the map point stands clear of
// the screen's edges and the display, then the pointer moved onto it. At the
// map's edge, where the view stops, the point is taken where it shows.
Step AimAt(const std::string& what, MapTarget target, std::shared_ptr<bool> failed) {
    struct Aim {
        std::vector<SDL_Scancode> held;
        int frames = 0, still = 0;
        QLGeoPoint2D view;
    };
    auto aim = std::make_shared<Aim>();
    const auto hold = [aim](SDL_Scancode key, bool down) {
        const auto held = std::find(aim->held.begin(), aim->held.end(), key);
        if (down == (held != aim->held.end())) return;
        PushEvent(KeyEvent(down ? SDL_KEYDOWN : SDL_KEYUP, key));
        if (down) aim->held.push_back(key);
        else aim->held.erase(held);
    };
    const auto give = [aim, hold, failed](bool fail) {
        for (SDL_Scancode key : std::vector<SDL_Scancode>(aim->held)) hold(key, false);
        if (fail) {
            *failed = true;
            Quit();
        }
        return true;
    };
    return {what, [aim, hold, give, target](const Frame& f) {
                if (f.sign == kDebriefing) return give(true);
                if (!f.inLevel || KREngine::mpEngine == nullptr) return false;
                const KREngine& engine = *KREngine::mpEngine;
                ++aim->frames;
                const std::optional<QLGeoPoint2D> map = target();
                if (!map) return aim->frames > 300 ? give(true) : false;
                const QLGeoPoint2D at = ScreenOf(*map);
                const float w = engine.mvViewSize.x, h = engine.mvViewSize.y;
                const bool left = at.x < 160, right = at.x > w - 160, up = at.y < 120, down = at.y > h - 240;
                aim->still = engine.mpointView == aim->view ? aim->still + 1 : 0;
                aim->view = engine.mpointView;
                const bool stuck = aim->still > 8 && !aim->held.empty() && at.x > 20 && at.x < w - 20 && at.y > 20 &&
                                   at.y < h - 180;
                if ((left || right || up || down) && !stuck) {
                    hold(SDL_SCANCODE_LEFT, left);
                    hold(SDL_SCANCODE_RIGHT, right);
                    hold(SDL_SCANCODE_UP, up);
                    hold(SDL_SCANCODE_DOWN, down);
                    return aim->frames > 1500 ? give(true) : false;
                }
                if (!aim->held.empty()) {
                    give(false);
                    return false;
                }
                const QLGeoPoint2D cursor = QLThreadedInput::mpointPosition;
                if (std::fabs(cursor.x - at.x) > 1.5f || std::fabs(cursor.y - at.y) > 1.5f) {
                    PointAtScreen(at);
                    return aim->frames > 1800 ? give(true) : false;
                }
                return true;
            },
            nullptr};
}

// Waits for the level's state, at most `frames` frames; `missed` tells
// which wait ran out.
Step Until(const std::string& what, int frames, std::function<bool()> done, std::shared_ptr<std::string> missed) {
    auto played = std::make_shared<int>(0);
    const auto ready = [frames, done, played](const Frame& f) {
        // A debriefing: the level was lost (or won) before.
        if (f.sign == kDebriefing) return true;
        if (!f.inLevel) return false;
        return done() || ++*played > frames;
    };
    return {what, ready, [what, done, missed] {
        if (gPlayedScript->Now().sign != kDebriefing && done()) return;
        // Nothing after it can follow: the window is closed.
        if (missed->empty()) {
            *missed = what;
            if (gPlayedScript->Now().sign == kDebriefing) *missed += " (the level ended first)";
            else if (const KRPellam* pellam = ThePellam()) {
                const QLGeoPoint2D at = pellam->mpSprite->mPositionMap;
                *missed += " (Pellam at " + std::to_string(at.x) + "," + std::to_string(at.y) + ", life " +
                           std::to_string(pellam->mswLifePoints) + ")";
            }
        }
        Quit();
    }};
}

bool PellamStands() {
    const KRPellam* pellam = ThePellam();
    return pellam != nullptr && !Moving(*pellam);
}

// Near the point and standing.
bool PellamStandsNear(const QLGeoPoint2D& point, float reach) {
    const KRPellam* pellam = ThePellam();
    if (pellam == nullptr || Moving(*pellam)) return false;
    const QLGeoPoint2D at = pellam->mpSprite->mPositionMap;
    return std::hypot(at.x - point.x, at.y - point.y) < reach;
}

// The save, the way back to the campaign map and the load, seen.
struct SaveRoundTrip {
    uint32_t savedTick = 0, resumedTick = 0, loadedTick = 0;
    std::vector<ElementState> resumed, loaded;
    bool loadedFromMap = false, won = false, objectivesDone = false;
    std::shared_ptr<bool> aimFailed = std::make_shared<bool>(false);
    std::shared_ptr<std::string> missed = std::make_shared<std::string>();
};

// Saved as "Held" from the in-game menu, which stays; resumed, one frame of
// play (its state is the one to expect after the load, which also plays a
// frame before the script sees it); quit to the main menu, on to the
// campaign map, its load button, the save's row (after the one episode's
// start) and load.
void AddSaveQuitAndLoadSteps(std::vector<Step>& steps, const std::string& level,
                             const std::shared_ptr<SaveRoundTrip>& seen) {
    steps.push_back(AfterFrames("the menu key", 2, [] { PushKey(SDL_SCANCODE_ESCAPE); }));
    steps.push_back(OnScreen("menu: save", kGameMenu, [seen] {
        seen->savedTick = KREngine::mpEngine->mulTick;
        Click(kLevelSave);
    }));
    steps.push_back(OnScreen("save: type Held and Return", kSaveMenu, [] {
        PushEvent(KeyDown(SDL_SCANCODE_LSHIFT));
        PushKey(SDL_SCANCODE_H);
        PushEvent(KeyEvent(SDL_KEYUP, SDL_SCANCODE_LSHIFT));
        Type("eld");
        PushKey(SDL_SCANCODE_RETURN);
    }));
    steps.push_back(ClickOn("the menu stays: resume", kGameMenu, kLevelResume));
    steps.push_back(InLevel(level, "resumed: the state; the menu key", [seen] {
        seen->resumedTick = KREngine::mpEngine->mulTick;
        seen->resumed = ElementStates();
        PushKey(SDL_SCANCODE_ESCAPE);
    }));
    for (Step& step : QuitFromGameMenu()) steps.push_back(std::move(step));
    steps.push_back(ClickOn("main menu: play", kMainMenu, kMainPlay));
    steps.push_back(ClickOn("map: load", kCampaignMap, kLevelLoad));
    steps.push_back(OnScreen("load: the save's row", kLoadMenu, [] {
        QLFont font;
        const float h = font.LoadFromFile("Data\\interface\\Fonts\\list_2.fnt") ? font.GetHeight() : 1.0f;
        Click({100, 12 + h + h / 2});
    }));
    steps.push_back(OnScreenFor("load: the load button", kLoadMenu, 30, [] { Click(kListAction); }));
    steps.push_back(InLevel(level, "loaded: the state", [seen] {
        seen->loadedFromMap = gPlayedScript->trace.size() >= 2 && gPlayedScript->trace[gPlayedScript->trace.size() - 2] == "map";
        seen->loadedTick = KREngine::mpEngine->mulTick;
        seen->loaded = ElementStates();
        PointAtScreen(QLGeoPoint2D(512.0f, 300.0f));
    }));
}

// The victory's debriefing with every objective done; the campaign's last
// episode then leads to the main menu, which is left.
void AddVictorySteps(std::vector<Step>& steps, const std::shared_ptr<SaveRoundTrip>& seen, int frames) {
    auto played = std::make_shared<int>(0);
    steps.push_back({"the victory",
                     [played, frames](const Frame& f) {
                         *played += f.inLevel;
                         return f.sign == kDebriefing || *played > frames;
                     },
                     [seen] {
                         if (gPlayedScript->Now().sign == kDebriefing) return;
                         *seen->missed = "the victory";
                         Quit();
                     }});
    steps.push_back(OnScreen("the victory debriefing", kDebriefing, [seen] {
        const KRMenu& menu = *KRMenu::mpInstance;
        seen->won = true;
        seen->objectivesDone = menu.mlistSentences.Count() > 0;
        for (int i = 0; i < menu.mlistSentences.Count(); ++i)
            seen->objectivesDone = seen->objectivesDone && menu.mlistSentences[i]->mulDone != 0;
    }));
    steps.push_back(QuitFromMainMenu());
}

class SavedAndWonTest : public OuterLoopTest {
protected:
    // The demo level as the one episode of the campaign, from the main menu.
    std::vector<Step> Start(const std::string& level) {
        mDemoScript = false;
        Campaign(1, {{level, "e.bik", Episode::kDemoLevel}});
        Profile(1, 0, 0);
        std::vector<Step> steps = PlayFromMainMenu();
        steps.push_back(PlayerHasTheLevel(level));
        return steps;
    }

    // The play reached every step; the level loaded from the map gave back
    // every element as saved; each row the level played was in its sprites,
    // for the way each figure and object faced.
    void ExpectSavedAndLoaded(const SaveRoundTrip& seen) {
        EXPECT_TRUE(seen.missed->empty()) << "ran out waiting for: " << *seen.missed;
        EXPECT_FALSE(*seen.aimFailed) << "the view or the pointer never reached a target";
        EXPECT_TRUE(seen.loadedFromMap) << Trace();
        EXPECT_EQ(seen.resumedTick, seen.savedTick + 1);
        EXPECT_EQ(seen.loadedTick, seen.resumedTick);
        EXPECT_FALSE(seen.resumed.empty());
        EXPECT_EQ(Differences(seen.resumed, seen.loaded), "");
        for (const char* missing : {"non-existing animation", "has no row for direction"})
            EXPECT_EQ(mLog.Count(missing), 0u) << mLog.First(missing);
    }
    void ExpectWon(const SaveRoundTrip& seen) {
        ExpectSavedAndLoaded(seen);
        EXPECT_TRUE(seen.won) << Trace();
        EXPECT_TRUE(seen.objectivesDone);
    }
};

}  // namespace

// The walls below the pass: Pellam walks into the yard; saved there and
// loaded from the map, he walks through the high wall's door into the lane.
TEST_F(SavedAndWonTest, TheWallsBelowThePassLoadFromTheMapAsSavedAndAreWon) {
    auto seen = std::make_shared<SaveRoundTrip>();
    std::vector<Step> steps = Start("Level_00");
    steps.push_back(SelectByPortrait("select Pellam", &KRGame::mradioPellam));
    steps.push_back(AimAt("the yard", At(demo_level::kYard.x, demo_level::kYard.y), seen->aimFailed));
    AddClick(steps, "walk to the yard");
    steps.push_back(Until("in the yard", 1500, [] { return PellamStandsNear(demo_level::kYard, 40.0f); }, seen->missed));
    AddSaveQuitAndLoadSteps(steps, "Level_00", seen);
    steps.push_back(SelectByPortrait("select Pellam", &KRGame::mradioPellam));
    steps.push_back(AimAt("the lane", At(kInTheLane.x, kInTheLane.y), seen->aimFailed));
    AddClick(steps, "walk into the lane");
    AddVictorySteps(steps, seen, 2000);
    Run(1, std::move(steps), 120);
    ExpectWon(*seen);
}

// The farmyard: after its intro Pellam gathers the flask supply and the box
// of cartridges; saved and loaded from the map, he walks up to the bottle on
// the fence post, shoots it with his Colt and slips away to the shed past
// the lane.
TEST_F(SavedAndWonTest, TheFarmyardLoadsFromTheMapAsSavedAndIsWon) {
    auto seen = std::make_shared<SaveRoundTrip>();
    std::vector<Step> steps = Start("Level_01");
    const auto pellam = [] { return KREngine::mpEngine->mpPellam; };
    steps.push_back(SelectByPortrait("select Pellam", &KRGame::mradioPellam));
    // The level's elements in its script's order: the flask supply (5), the
    // box of cartridges (7), the bottle (14); the script's globals 0 and 1
    // tell each supply taken.
    const std::vector<std::pair<std::string, int>> supplies = {{"the flask supply", 5}, {"the box of cartridges", 7}};
    int global = 0;
    for (const auto& [what, index] : supplies) {
        const int element = index, taken = global++;
        steps.push_back(AimAt(what, [pellam, element] { return PointOn(ScriptElement(element), pellam(), KRfocusClick); },
                              seen->aimFailed));
        AddClick(steps, "take " + what);
        steps.push_back(Until(what + " taken", 1500, [taken] { return KRScript::GetGlobal(taken) != 0 && PellamStands(); },
                              seen->missed));
    }
    AddSaveQuitAndLoadSteps(steps, "Level_01", seen);
    const auto bottle = [] { return ScriptElement(14); };
    steps.push_back(SelectByPortrait("select Pellam", &KRGame::mradioPellam));
    steps.push_back(AimAt("the bottle", [pellam, bottle] { return PointOn(bottle(), pellam(), KRfocusClick); },
                          seen->aimFailed));
    AddClick(steps, "walk up to the bottle");
    steps.push_back(Until("at the fence post", 1500, [] { return KREngine::mpEngine->mbHintShown != 0 && PellamStands(); },
                          seen->missed));
    // The Colt, then a shot at the bottle until it shatters.
    AddKey(steps, "the Colt", kSkillSlot + 1);
    for (int shot = 0; shot < 6; ++shot) {
        steps.push_back(AimAt("the bottle in the sights",
                              [pellam, bottle]() -> std::optional<QLGeoPoint2D> {
                                  if (bottle() == nullptr || bottle()->mbInPlay == 0) return pellam()->mpSprite->mPositionMap;
                                  return PointOn(bottle(), pellam(), KRfocusGeneral);
                              },
                              seen->aimFailed));
        AddClick(steps, "fire");
        steps.push_back(Watch("the bottle shatters", 50, [bottle] { return bottle() == nullptr || bottle()->mbInPlay == 0; },
                              [] {}));
    }
    steps.push_back(Until("the bottle shattered", 1, [bottle] { return bottle() != nullptr && bottle()->mbInPlay == 0; },
                          seen->missed));
    AddRightClick(steps, "put the Colt down");
    steps.push_back(AimAt("the shed", At(1760.0f, 390.0f), seen->aimFailed));
    AddClick(steps, "walk to the shed", true);
    AddVictorySteps(steps, seen, 3000);
    Run(1, std::move(steps), 180);
    ExpectWon(*seen);
}

// The mill yard: after its intro Brannock crawls up behind the lookout and
// knocks him out; Pellam walks up the lane before the gate, which opens it,
// gets down and crawls in the dark through the gate and along the inside of
// the low front wall, behind the gate guard and below the patroller's round,
// up past the mill's corner onto its porch, which brings the mill patroller
// out, and back down to the rotten wall before he sees him. Saved once the
// patroller is out and loaded from the map, Pellam pulls the lever left of
// the mill, which brings the rotten wall down.
TEST_F(SavedAndWonTest, TheMillYardLoadsFromTheMapWithItsMillPatrollerOutAndIsWon) {
    auto seen = std::make_shared<SaveRoundTrip>();
    std::vector<Step> steps = Start("Level_02");
    const auto brannock = [] { return KREngine::mpEngine->mpBrannock; };
    steps.push_back(SelectByPortrait("select Brannock", &KRGame::mradioBrannock));
    AddKey(steps, "crawl", kCrawlSlot);
    AddKey(steps, "his fists", kSkillSlot + 2, 30);
    steps.push_back(AimAt("the lookout", [brannock] { return PointOn(Villain(106), brannock(), KRfocusGeneral); },
                          seen->aimFailed));
    AddClick(steps, "punch the lookout");
    steps.push_back(Until("the lookout down", 900, [] { return Villain(106) != nullptr && Villain(106)->mbUnconscious != 0; },
                          seen->missed));
    AddRightClick(steps, "put the fists down");
    steps.push_back(SelectByPortrait("select Pellam", &KRGame::mradioPellam));
    steps.push_back(AimAt("before the gate", At(1612.0f, 1004.0f), seen->aimFailed));
    AddClick(steps, "walk up the lane");
    steps.push_back(Until("the gate open", 1500, [] { return KRScript::GetGlobal(0) != 0 && PellamStands(); }, seen->missed));
    AddKey(steps, "crawl", kCrawlSlot);
    // Through the gate, the wall's inside and its bend, past the mill's
    // corner.
    const std::vector<QLGeoPoint2D> route = {{1480.0f, 975.0f}, {1200.0f, 1110.0f}, {800.0f, 910.0f},
                                             {480.0f, 750.0f},  {545.0f, 625.0f}};
    for (const QLGeoPoint2D& at : route) {
        steps.push_back(AimAt("the front wall", At(at.x, at.y), seen->aimFailed));
        AddClick(steps, "crawl on");
        steps.push_back(Until("along the front wall", 3000, [at] { return PellamStandsNear(at, 40.0f); }, seen->missed));
    }
    // Onto the porch, whose step rouses the mill patroller inside. The
    // pointer waits on the way back while Pellam crawls up, and the click
    // comes as the patroller stirs, before he is out of the door.
    const auto patroller = [] { return Villain(104); };
    steps.push_back(AimAt("the porch", At(690.0f, 545.0f), seen->aimFailed));
    AddClick(steps, "crawl onto the porch");
    const QLGeoPoint2D byTheWall(480.0f, 750.0f);
    steps.push_back(AimAt("the way back", At(byTheWall.x, byTheWall.y), seen->aimFailed));
    steps.push_back(Until("the mill patroller roused", 3000, [patroller] {
        return patroller() != nullptr && (patroller()->mulAIState != 2 || patroller()->mpBuilding == nullptr);
    }, seen->missed));
    steps.push_back(AfterFrames("crawl back down", 0, [] { PushEvent(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT)); }));
    steps.push_back(AfterFrames("release", 0, [] { PushEvent(ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT)); }));
    steps.push_back(Until("by the rotten wall, the mill patroller out", 3000, [byTheWall, patroller] {
        return PellamStandsNear(byTheWall, 40.0f) && patroller() != nullptr && patroller()->mbShown != 0 &&
               patroller()->mpBuilding == nullptr;
    }, seen->missed));
    AddSaveQuitAndLoadSteps(steps, "Level_02", seen);
    const auto pellam = [] { return KREngine::mpEngine->mpPellam; };
    const auto lever = []() -> KRElement* {
        for (KRElement* element : KREngine::mpEngine->marrayElements)
            if (dynamic_cast<KRElementTarget*>(element) != nullptr) return element;
        return nullptr;
    };
    steps.push_back(SelectByPortrait("select Pellam", &KRGame::mradioPellam));
    steps.push_back(AimAt("the lever", [pellam, lever] { return PointOn(lever(), pellam(), KRfocusClick); }, seen->aimFailed));
    AddClick(steps, "pull the lever");
    AddVictorySteps(steps, seen, 1500);
    Run(1, std::move(steps), 360);
    ExpectWon(*seen);
}

// The railway yard: after its intro Pellam walks past the lookout stretch,
// which brings the section boss's two outlaws out of his house; saved once
// both are out and loaded from the map, Pellam runs on along the track, up
// the platform's steps to its east end.
TEST_F(SavedAndWonTest, TheRailwayYardLoadsFromTheMapWithItsOutlawsOutAndIsWon) {
    auto seen = std::make_shared<SaveRoundTrip>();
    std::vector<Step> steps = Start("Level_03");
    const auto outlawsOut = [] {
        for (uint32_t profile : {101u, 102u}) {
            const KRElementActorNPCVillain* outlaw = Villain(profile);
            if (outlaw == nullptr || outlaw->mbShown == 0 || outlaw->mpBuilding != nullptr) return false;
        }
        return true;
    };
    steps.push_back(SelectByPortrait("select Pellam", &KRGame::mradioPellam));
    steps.push_back(AimAt("past the lookout stretch", At(720.0f, 1000.0f), seen->aimFailed));
    AddClick(steps, "walk past it");
    steps.push_back(Until("the outlaws out", 2500, [outlawsOut] { return outlawsOut() && PellamStands(); }, seen->missed));
    AddSaveQuitAndLoadSteps(steps, "Level_03", seen);
    steps.push_back(SelectByPortrait("select Pellam", &KRGame::mradioPellam));
    steps.push_back(AimAt("the platform's east end", At(1520.0f, 1000.0f), seen->aimFailed));
    AddClick(steps, "run onto the platform", true);
    AddVictorySteps(steps, seen, 3000);
    Run(1, std::move(steps), 90);
    ExpectWon(*seen);
}

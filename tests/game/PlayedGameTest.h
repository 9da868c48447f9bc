// The fixture of the played tests that start the whole game: VardelloWinMain
// in a fresh working folder holding a copy of the demo data with a campaign,
// a map picture, slide shows and a profile archive of each test's own, played
// in lockstep (PlayedLockstep.h). A script run from the shell's per-frame
// hook waits for a screen (a menu screen by the menu's own record of it;
// between screens, a slide show by its colour at screen pixel (4, H/2)) or
// for the level's loop, then clicks, types or presses keys as a player would.
#pragma once

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CampaignTestSupport.h"
#include "CampaignWriter.h"
#include "FolderCopy.h"
#include "MenuPoints.h"
#include "MenuTestSupport.h"
#include "PictureSixteenWriter.h"
#include "PlayedLockstep.h"
#include "ProfileWriter.h"
#include "ScbAssembler.h"
#include "ScbWriter.h"
#include "SlideShowWriter.h"
#include "engine/QLDrawManager.h"
#include "engine/QLFile.h"
#include "game/VardelloWinMain.h"
#include "game/commands/KRKeyConfig.h"
#include "game/menus/KRMenu.h"
#include "game/session/KRGame.h"
#include "game/session/KRPlayerProfile.h"
#include "game/session/KRPlayerProfileManager.h"
#include "platform/RMIX.h"
#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_boot.h"
#include "ui/fonts/QLFont.h"
#include "ui/fonts/QLFontRenderer.h"
#include "ui/input/QLInput.h"

namespace played {

// What a frame shows: a menu screen, or between screens the colour of
// screen pixel (4, H/2), which tells the fixture's slide shows apart.
using Sign = uint32_t;
constexpr Sign ScreenSign(KRMenuScreen screen) { return 0x10000u + screen; }
constexpr Sign kMainMenu = ScreenSign(KRMenuScreenMainMenu);
constexpr Sign kPlayerMenu = ScreenSign(KRMenuScreenPlayerMenu);
constexpr Sign kMovieMenu = ScreenSign(KRMenuScreenMovieMenu);
constexpr Sign kCampaignMap = ScreenSign(KRMenuScreenCampaignMap);
constexpr Sign kConfirmation = ScreenSign(KRMenuScreenConfirmation);
constexpr Sign kGameMenu = ScreenSign(KRMenuScreenGameMenu);
constexpr Sign kLoadMenu = ScreenSign(KRMenuScreenLoadMenu);
constexpr Sign kSaveMenu = ScreenSign(KRMenuScreenSaveMenu);
constexpr Sign kDebriefing = ScreenSign(KRMenuScreenDebriefing);
constexpr Sign kPause = ScreenSign(KRMenuScreenPause);
constexpr Sign kWinSlide = 0xF800;
constexpr Sign kExitSlide = 0x001F;
// The colour of the fixture's map picture at the probe.
constexpr uint16_t kMapColour = 0x3A07;

// Frames a screen must stay up before the script acts: its build flips
// once before it empties the input queue.
constexpr int kSettledFrames = 4;

// The key set's slots of the quick save and the quick load.
constexpr uint16_t kQuickSaveSlot = 27;
constexpr uint16_t kQuickLoadSlot = 28;

// What the script watches and has seen.
struct Frame {
    Sign sign = 0;
    uint16_t screen = KRMenuScreenNone;  // the menu's screen
    uint16_t probe = 0;                  // screen pixel (4, H/2)
    int settled = 0;                     // frames the sign has held its value
    int boxes = 0;                       // message boxes that came up
    bool inLevel = false;                // a level's loop runs
    bool levelAnswered = false;          // the script has acted in this level
    std::string level;                   // the running level's name
    int levelFrames = 0;                 // frames drawn in the running level
    int levelsEntered = 0;               // levels whose loop has started, the running one too
};

// One step: waits until `ready` holds, then `act` pushes the player's input.
struct Step {
    std::string what;
    std::function<bool(const Frame&)> ready;
    std::function<void()> act;
};

class Script;
inline Script* gPlayedScript = nullptr;

class Script {
public:
    std::vector<Step> steps;
    size_t next = 0;
    // Screens and levels in the order they came up: "main", "players",
    // "map", "win slide", "exit slide", "level Level_00".
    std::vector<std::string> trace;
    // Log lines written before each level came up.
    std::vector<size_t> logAtLevel;
    const LogCapture* log = nullptr;
    // Sees every frame, whatever step is next.
    std::function<void(const Frame&)> watch;

    void OnFrame() {
        Observe();
        if (watch) watch(mFrame);
        if (next < steps.size() && steps[next].ready(mFrame)) {
            Step& step = steps[next++];
            if (step.act) step.act();
        } else if (mFrame.sign == kDebriefing && mFrame.settled % 20 == kSettledFrames) {
            // A victory's debriefing ends with any key; a defeat's waits
            // for the step that answers it.
            PushEvents(Tap(SDL_SCANCODE_SPACE));
        }
    }

    void MarkAnswered() { mFrame.levelAnswered = true; }
    std::string Pending() const { return next < steps.size() ? steps[next].what : "nothing"; }
    const Frame& Now() const { return mFrame; }

private:
    void Observe() {
        const uint16_t probe = Probe();
        const uint16_t screen =
            KRMenu::mpInstance != nullptr ? KRMenu::mpInstance->muwScreen : uint16_t{KRMenuScreenNone};
        const Sign sign = screen != KRMenuScreenNone ? ScreenSign(static_cast<KRMenuScreen>(screen)) : probe;
        mFrame.settled = sign == mFrame.sign ? mFrame.settled + 1 : 0;
        if (sign != mFrame.sign) {
            const char* name = sign == kMainMenu      ? "main"
                               : sign == kPlayerMenu  ? "players"
                               : sign == kMovieMenu   ? "movies"
                               : sign == kCampaignMap ? "map"
                               : sign == kDebriefing  ? "debriefing"
                               : sign == kWinSlide    ? "win slide"
                               : sign == kExitSlide   ? "exit slide"
                                                      : nullptr;
            if (name != nullptr) trace.push_back(name);
            if (sign == kConfirmation) ++mFrame.boxes;
        }
        mFrame.sign = sign;
        mFrame.screen = screen;
        mFrame.probe = probe;
        // A level's loop runs from its play-time recording on; the menu
        // it opens stops the recording, and a new level starts stopped.
        KRGame* game = KRGame::mpInstance;
        const bool running = game != nullptr && game->mulPlayTimeStart != 0xFFFFFFFF;
        if (running && !mFrame.inLevel) {
            mFrame.levelAnswered = false;
            mFrame.level = game->mstrLevelName;
            trace.push_back("level " + game->mstrLevelName);
            logAtLevel.push_back(log != nullptr ? log->Size() : 0);
        }
        if (game == nullptr) {
            mFrame.levelAnswered = false;
            mEntered.clear();
        }
        if (running && game->mstrLevelName != mEntered) {
            mEntered = game->mstrLevelName;
            ++mFrame.levelsEntered;
        }
        mFrame.levelFrames = running ? mFrame.levelFrames + 1 : 0;
        mFrame.inLevel = running;
    }

    static uint16_t Probe() {
        QLDrawManager* draw = QLDrawManager::mpDrawManager;
        if (draw == nullptr) return 0;
        QLDrawViewport view;
        if (!draw->GetSurfaceViewport(0, view, QLDrawManager::kLockRead)) return 0;
        const uint16_t pixel = view.GetPixel(4, static_cast<uint16_t>(view.musHeight / 2));
        draw->ReleaseSurfaceViewport(view);
        return pixel;
    }

    Frame mFrame;
    std::string mEntered;  // the level counted last in levelsEntered
};

inline void OnFrame() {
    if (gPlayedScript != nullptr) gPlayedScript->OnFrame();
}

inline void PushKey(SDL_Scancode scancode) { PushEvents(Tap(scancode)); }

// A left click at a design point: the cursor is first pushed into the
// top-left corner, where the cursor and the screen's own pointer agree,
// then moved (motion is scaled by the mouse factor) by the active
// profile's view offset and the point.
inline void Click(DesignPoint point) {
    QLGeoVector2D offset(192.0f, 80.0f);
    if (const KRPlayerProfile* profile = KRPlayerProfileManager::mInstance.PeekActiveProfile())
        offset = profile->mGraphicConfig.mvectorOffset;
    PushEvent(MotionEvent(-20000, -20000));
    PushEvent(MotionEvent(static_cast<int>(std::lround((point.x + offset.x) / vardello_mouse_factor)),
                          static_cast<int>(std::lround((point.y + offset.y) / vardello_mouse_factor))));
    PushEvent(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
    PushEvent(ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT));
}

// The message box's one button. The keys choose a button only while the
// pointer is on none, so the pointer goes into the corner first.
inline void CloseTheBox() {
    PushEvent(MotionEvent(-20000, -20000));
    PushKey(SDL_SCANCODE_RIGHT);
    PushKey(SDL_SCANCODE_RETURN);
}

// The key the active profile's key set gives a slot.
inline SDL_Scancode KeyOfSlot(uint16_t slot) {
    const KRKeyConfig* keys = KRPlayerProfileManager::mInstance.GetActiveKeyConfig();
    return static_cast<SDL_Scancode>(keys != nullptr ? dik_to_sdlscan[(*keys)[slot] & 0xFF] : 0);
}
inline SDL_Scancode QuickSaveKey() { return KeyOfSlot(kQuickSaveSlot); }
inline SDL_Scancode QuickLoadKey() { return KeyOfSlot(kQuickLoadSlot); }

// Where the active profile's quick save goes.
inline std::string QuickSavePath() {
    const KRPlayerProfile* profile = KRPlayerProfileManager::mInstance.PeekActiveProfile();
    return profile != nullptr ? profile->GetSaveGameDirectory() + "quicksave" : std::string();
}

// --- step builders ---

inline Step OnScreen(const std::string& what, Sign sign, std::function<void()> act) {
    return {what, [sign](const Frame& f) { return f.sign == sign && f.settled >= kSettledFrames; }, std::move(act)};
}

// Once the screen has held `frames` frames.
inline Step OnScreenFor(const std::string& what, Sign sign, int frames, std::function<void()> act) {
    return {what, [sign, frames](const Frame& f) { return f.sign == sign && f.settled >= frames; }, std::move(act)};
}

inline Step ClickOn(const std::string& what, Sign sign, DesignPoint point) {
    return OnScreen(what, sign, [point] { Click(point); });
}

// The level's loop runs and the script has not acted in it yet: `act` does.
inline Step InLevel(const std::string& level, const std::string& what, std::function<void()> act) {
    return {what + " in " + level,
            [level](const Frame& f) { return f.inLevel && !f.levelAnswered && f.level == level; },
            [act = std::move(act)] {
                gPlayedScript->MarkAnswered();
                act();
            }};
}

// The running level has drawn `frames` frames since the step before, in
// the loop of the `entered`-th level started (0: any).
inline Step AfterFrames(const std::string& what, int frames, std::function<void()> act, int entered = 0) {
    auto start = std::make_shared<int>(-1);
    return {what,
            [start, frames, entered](const Frame& f) {
                if (!f.inLevel || (entered != 0 && f.levelsEntered != entered)) return false;
                if (*start < 0) *start = f.levelFrames;
                return f.levelFrames - *start >= frames;
            },
            std::move(act)};
}

// The game reads a slot's key from the keyboard's state: pressed after
// `afterFrames` frames, held for two frames, then released.
inline std::vector<Step> PressSlotKey(const std::string& what, uint16_t slot, int afterFrames,
                                      std::function<void()> before = {}) {
    return {AfterFrames(what, afterFrames,
                        [slot, before = std::move(before)] {
                            if (before) before();
                            PushEvent(KeyDown(KeyOfSlot(slot)));
                        }),
            AfterFrames("release the key", 2, [slot] { PushEvent(KeyEvent(SDL_KEYUP, KeyOfSlot(slot))); })};
}

// Quit on the in-game menu, and quit again once it asks.
inline std::vector<Step> QuitFromGameMenu() {
    return {ClickOn("menu: quit", kGameMenu, kLevelQuit),
            OnScreenFor("menu: really quit", kGameMenu, 25, [] { Click(kLevelQuit); })};
}

// From the main menu through the campaign map's first button, which goes
// on from the newest save of the current episode or starts it.
inline std::vector<Step> PlayFromMainMenu() {
    return {ClickOn("main menu: play", kMainMenu, kMainPlay), ClickOn("map: first button", kCampaignMap, kMapFirst)};
}

inline Step QuitFromMainMenu() { return ClickOn("main menu: quit", kMainMenu, kMainQuit); }

inline void Append(std::vector<Step>& steps, std::vector<Step> more) {
    for (Step& step : more) steps.push_back(std::move(step));
}

// Out of the level and the game: the menu key, then quit on the in-game
// menu and on the main menu.
inline void LeaveTheGame(std::vector<Step>& steps) {
    steps.push_back(AfterFrames("the menu key", 3, [] { PushKey(SDL_SCANCODE_ESCAPE); }));
    Append(steps, QuitFromGameMenu());
    steps.push_back(QuitFromMainMenu());
}

// The steps of the parts, in order.
inline std::vector<Step> Joined(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> steps;
    for (const std::vector<Step>& part : parts)
        for (const Step& step : part) steps.push_back(step);
    return steps;
}

// A text laid out in the message box's text area, 248 x 81, in its font:
// every line within it, no word wider than it.
inline void ExpectFitsTheMessageBox(const std::wstring& text) {
    QLFont font;
    ASSERT_TRUE(font.LoadFromFile("Data\\Interface\\Fonts\\entries_1.fnt"));
    QLFontRenderer renderer(&font, 0);
    const unsigned lines =
        renderer.Render_b(text, 0, QLGeoBoundingBox2D(0.0f, 0.0f, 248.0f, 81.0f), QLFontRenderer::AlignCenter, 0);
    EXPECT_LE(lines * font.GetHeight(), 81u) << lines << " lines";
    std::wistringstream words(text);
    for (std::wstring word; words >> word;) EXPECT_LE(renderer.GetWidth(word), 248u) << word;
}

struct Episode {
    std::string level;  // empty: an episode without a level
    std::string film;
    // What the level's script answers to the victory check: 0 goes on (the
    // player leaves with the menu key), 1 won, 2 lost; kDemoLevel plays
    // the demo level as it ships, its own script included.
    int verdict = 0;
    static constexpr int kDemoLevel = -1;
};

// A level script whose victory check answers `verdict` from the first tick
// and that plays no intro; the demo level's lane zone keeps a class that
// does nothing.
inline std::string VerdictScript(int verdict) {
    const std::string answer = "    begin 0 4\n    seti T0 " + std::to_string(verdict) + "\n    retval T0\n";
    const std::string zero = "    begin 0 4\n    seti T0 0\n    retval T0\n";
    return ".class StartUp\n.function Initialize params 1 retval 4 temp 4\n" + zero +
           ".function Briefing params 0 retval 4 temp 4\n" + zero +
           ".function CheckVictoryCondition params 1 retval 4 temp 4\n" + answer +
           ".class Lane\n.function Initialize retval 4 temp 4\n" + zero;
}

}  // namespace played

class PlayedGameTest : public DataFolderTest {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(RMIX_init(nullptr, nullptr, nullptr), 0) << "SDL_AUDIODRIVER=dummy?"; }
    static void TearDownTestSuite() { RMIX_exit(); }

    void SetUp() override {
        DataFolderTest::SetUp();
        mLockstep.emplace();
        // Start-up adds the search prefixes itself.
        QLFile::mvectorAlternatePath.clear();
        CopyFolderTree(VARDELLO_DEMO_DATA, mRoot);
        // No film exists: the log then names every film the loop asks for.
        std::filesystem::remove_all(mRoot / "data/cinematics");
        // Test programs side by side on one display take the focus from
        // each other; a focus change would push Escape into the menus.
        SDL_SetEventFilter(NoFocusChanges, nullptr);
        mBootMode = vardello_boot_mode;
        mLanguage = boot_language;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        active = 1;
        zarsdlfw_quit = 0;

        const PictureSixteenWriter map =
            MarkedPicture(64, 48, PictureSixteenWriter::Rgb565(40, 80, 40), played::kMapColour);
        std::string error;
        ASSERT_TRUE(map.WriteTo((mRoot / "data/interface/maps/pass.16").string(), PictureSixteenWriter::kRaw, &error))
            << error;
        ASSERT_TRUE(Slides("data/interface/win.pak", played::kWinSlide));
        ASSERT_TRUE(Slides("data/interface/exit.pak", played::kExitSlide));
    }

    void TearDown() override {
        zarsdlfw_frame_hook = nullptr;
        played::gPlayedScript = nullptr;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        zarsdlfw_quit = 0;
        active = 1;
        vardello_boot_mode = mBootMode;
        boot_language = mLanguage;
        SDL_SetEventFilter(nullptr, nullptr);
        mLockstep.reset();
        DataFolderTest::TearDown();
    }

    // A slide show of one picture in a solid colour, tall enough to cover
    // the probe.
    static bool Slides(const std::string& path, uint16_t colour) {
        SlideShowWriter slides;
        return slides.Add(SolidPicture(16, 1024, colour), PictureSixteenWriter::kRaw) && slides.WriteTo(path);
    }

    // The campaign of the edition (1 the full game, 2 the demo): every
    // episode on the one map; films that do not exist (their names reach
    // the log when they are asked for); the victory and exit slides shown
    // without delay.
    void Campaign(int32_t edition, const std::vector<played::Episode>& episodes) {
        CampaignWriter campaign;
        int number = 0;
        for (const played::Episode& episode : episodes) {
            campaign.Section("Episode" + std::to_string(number)).Key("title", "Episode " + std::to_string(number));
            ++number;
            if (!episode.level.empty()) {
                campaign.Key("level", episode.level);
                ASSERT_TRUE(Level(episode.level, episode.verdict)) << episode.level;
            }
            campaign.Key("cinematic", episode.film).Key("map", "pass.16");
        }
        campaign.Section("Final")
            .Key("title", "The end")
            .Key("outro", "outro.bik")
            .Key("credits", "credits.bik")
            .Key("slidewin", "win.pak")
            .Key("slideexit", "exit.pak")
            .Key("slidedelay", "0");
        const char* file = edition == 2 ? "data/configuration/demo.cpg" : "data/configuration/malvaro.cpg";
        ASSERT_TRUE(campaign.WriteTo((mRoot / file).string()));
    }

    // A test level: the demo level's file under the name, with a script
    // that answers the victory check with `verdict`.
    bool Level(const std::string& name, int verdict) const {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        const std::filesystem::path levels = mRoot / "data/levels";
        // The demo level keeps its own script, which never ends it.
        if (lower == "level_00" && verdict == 0 && mDemoScript) return true;
        if (verdict == played::Episode::kDemoLevel) return true;
        std::error_code error;
        for (const char* extension : {".krd", ".stf"}) {
            if (lower == "level_00") break;
            std::filesystem::copy_file(levels / (std::string("level_00") + extension), levels / (lower + extension),
                                       std::filesystem::copy_options::overwrite_existing, error);
            if (error) return false;
        }
        ScbWriter writer;
        std::string message;
        return ScbAssembler::Assemble(played::VerdictScript(verdict), writer, &message) &&
               writer.WriteTo((levels / (lower + ".scb")).string(), &message);
    }

    // One profile, active, at the given campaign position, with its own
    // saves (level, file name) listed.
    void Profile(int32_t edition, uint32_t currentLevel, uint32_t levelReached,
                 const std::vector<std::pair<uint32_t, std::string>>& saves = {}) {
        ProfileArchive archive;
        ProfileRecord record;
        record.currentLevel = currentLevel;
        record.levelReached = levelReached;
        record.saves = saves;
        record.nextSaveNumber = static_cast<uint32_t>(saves.size());
        record.name = ProfileRecord::Units("Cade Brannock");
        record.keys = KeySetRecord::Preset(1);
        archive.profiles.push_back(record);
        archive.nextProfileNumber = 1;
        archive.active = 0;
        ASSERT_TRUE(WriteFileBytes(ArchivePath(edition), archive.Build()));
    }

    std::string ArchivePath(int32_t edition) const {
        return mPrefPath + (edition == 2 ? "Demo_" : edition == 3 ? "Addon_" : "") + "Profiles";
    }

    // Runs the game of the edition with the script; every step must have
    // been taken within `seconds` of played time, as many frames on any
    // machine. A run is given about twice what it plays, so that a game
    // that stops making progress fails soon; the default covers the short
    // runs through the menus and the saves.
    void Run(int32_t edition, std::vector<played::Step> steps, int seconds = 12) {
        vardello_boot_mode = edition;
        mScript.steps = std::move(steps);
        mScript.next = 0;
        mScript.log = &mLog;
        played::gPlayedScript = &mScript;
        zarsdlfw_frame_hook = played::OnFrame;
        PlayedTimeLimit limit(seconds);
        const uint16_t result = VardelloWinMain();
        const double played = limit.Played();
        const bool ended = limit.Cancel();
        zarsdlfw_frame_hook = nullptr;
        played::gPlayedScript = nullptr;
        EXPECT_EQ(result, 0);
        EXPECT_FALSE(ended) << "the game did not end in " << played << " s of play; waiting for: " << mScript.Pending()
                            << "\n" << Trace();
        EXPECT_EQ(mScript.next, mScript.steps.size()) << "waiting for: " << mScript.Pending() << "\n" << Trace();
    }

    std::string Trace() const {
        std::string text = "seen:";
        for (const std::string& entry : mScript.trace) text += " [" + entry + "]";
        return text;
    }

    std::vector<std::string> Levels() const {
        std::vector<std::string> levels;
        for (const std::string& entry : mScript.trace)
            if (entry.rfind("level ", 0) == 0) levels.push_back(entry.substr(6));
        return levels;
    }

    bool Seen(const std::string& entry) const {
        return std::find(mScript.trace.begin(), mScript.trace.end(), entry) != mScript.trace.end();
    }
    size_t SeenCount(const std::string& entry) const {
        return static_cast<size_t>(std::count(mScript.trace.begin(), mScript.trace.end(), entry));
    }

    // Index of the first log line naming the film, or -1.
    long FilmAsked(const std::string& film) const {
        for (size_t i = 0; i < mLog.Lines().size(); ++i)
            if (mLog.Lines()[i].find("cinematic " + film) != std::string::npos) return static_cast<long>(i);
        return -1;
    }
    size_t FilmCount(const std::string& film) const { return mLog.Count("cinematic " + film); }

    LogCapture mLog;
    played::Script mScript;
    int32_t mBootMode = 0;
    uint8_t mLanguage = 0;
    // Level_00 at verdict 0 keeps the demo's own script.
    bool mDemoScript = true;
    std::optional<PlayedLockstep> mLockstep;
};

// Shared pieces of the tests that play the whole game as a player does:
// VardelloWinMain in a working folder holding a copy of the demo data with
// a campaign and a profile archive of the test's own, and a script, run
// from the shell's per-frame hook, that waits for a menu screen or for a
// level's frames and then presses keys or clicks as a player would.
#pragma once

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CampaignTestSupport.h"
#include "CampaignWriter.h"
#include "FolderCopy.h"
#include "MenuTestSupport.h"
#include "PictureSixteenWriter.h"
#include "ProfileWriter.h"
#include "ScbAssembler.h"
#include "ScbWriter.h"
#include "game/VardelloWinMain.h"
#include "game/menus/KRMenu.h"
#include "game/session/KRGame.h"
#include "game/session/KRPlayerProfileManager.h"
#include "platform/RMIX.h"
#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_boot.h"
#include "ui/input/QLInput.h"

// What the script sees of a frame.
struct PlayedFrame {
    uint16_t screen = KRMenuScreenNone;  // the menu's screen; none while a level plays
    int settled = 0;                     // frames the screen has held
    bool inLevel = false;                // a level's loop runs (its play time is recorded)
    std::string level;                   // the running level's name
    int levelFrames = 0;                 // frames drawn in the running level
    int levelsEntered = 0;               // levels whose loop has started, the running one too
};

// One step: waits until `ready` holds, then `act` gives the player's input.
struct PlayedStep {
    std::string what;
    std::function<bool(const PlayedFrame&)> ready;
    std::function<void()> act;
};

class PlayedScript {
public:
    std::vector<PlayedStep> steps;
    size_t next = 0;

    void OnFrame() {
        Observe();
        if (next < steps.size() && steps[next].ready(mFrame)) {
            PlayedStep& step = steps[next++];
            if (step.act) step.act();
        }
    }
    std::string Pending() const { return next < steps.size() ? steps[next].what : "nothing"; }

private:
    void Observe() {
        const uint16_t screen =
            KRMenu::mpInstance != nullptr ? KRMenu::mpInstance->muwScreen : uint16_t{KRMenuScreenNone};
        mFrame.settled = screen == mFrame.screen ? mFrame.settled + 1 : 0;
        mFrame.screen = screen;
        // A menu or a message box over the level stops its play time.
        const KRGame* game = KRGame::mpInstance;
        const bool running = game != nullptr && game->mulPlayTimeStart != 0xFFFFFFFF;
        if (game == nullptr) mFrame.level.clear();
        if (running && game->mstrLevelName != mFrame.level) {
            mFrame.level = game->mstrLevelName;
            ++mFrame.levelsEntered;
        }
        mFrame.levelFrames = running ? mFrame.levelFrames + 1 : 0;
        mFrame.inLevel = running;
    }

    PlayedFrame mFrame;
};

inline PlayedScript* gPlayedScript = nullptr;

inline void OnPlayedFrame() {
    if (gPlayedScript != nullptr) gPlayedScript->OnFrame();
}

// Design-space centres (640 x 480 layout) of the buttons the steps use.
struct PlayedPoint {
    float x, y;
};
constexpr PlayedPoint kPlayedMainPlay{543, 312};
constexpr PlayedPoint kPlayedMainQuit{543, 452};
constexpr PlayedPoint kPlayedMapFirst{543, 277};
constexpr PlayedPoint kPlayedLevelQuit{543, 452};
// Frames a screen holds before the script acts: its build flips once
// before it empties the input queue.
constexpr int kPlayedSettledFrames = 4;

// A left click at a design point: the cursor is first pushed into the
// top-left corner, where the cursor and the screen's own pointer agree,
// then moved (motion is scaled by the mouse factor).
inline void PlayedClick(PlayedPoint point) {
    QLGeoVector2D offset(192.0f, 80.0f);
    if (KRPlayerProfile* profile = KRPlayerProfileManager::mInstance.GetActiveProfile())
        offset = profile->mGraphicConfig.mvectorOffset;
    PushEvent(MotionEvent(-20000, -20000));
    PushEvent(MotionEvent(static_cast<int>(std::lround((point.x + offset.x) / vardello_mouse_factor)),
                          static_cast<int>(std::lround((point.y + offset.y) / vardello_mouse_factor))));
    PushEvent(ButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
    PushEvent(ButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT));
}

// The key the active profile's key set gives a slot.
inline SDL_Scancode KeyOfPlayedSlot(uint16_t slot) {
    const KRKeyConfig* keys = KRPlayerProfileManager::mInstance.GetActiveKeyConfig();
    return static_cast<SDL_Scancode>(keys != nullptr ? dik_to_sdlscan[(*keys)[slot] & 0xFF] : 0);
}

inline PlayedStep OnPlayedScreen(const std::string& what, KRMenuScreen screen, std::function<void()> act) {
    return {what,
            [screen](const PlayedFrame& f) { return f.screen == screen && f.settled >= kPlayedSettledFrames; },
            std::move(act)};
}

// The running level has drawn `frames` frames since the step before, in
// the loop of the `entered`-th level started (0: any).
inline PlayedStep AfterLevelFrames(const std::string& what, int frames, std::function<void()> act,
                                   int entered = 0) {
    auto start = std::make_shared<int>(-1);
    return {what,
            [start, frames, entered](const PlayedFrame& f) {
                if (!f.inLevel || (entered != 0 && f.levelsEntered != entered)) return false;
                if (*start < 0) *start = f.levelFrames;
                return f.levelFrames - *start >= frames;
            },
            std::move(act)};
}

// The game reads a slot's key from the keyboard's state: pressed, held for
// two frames, then released.
inline std::vector<PlayedStep> PressSlotKey(const std::string& what, uint16_t slot, int afterFrames,
                                            std::function<void()> before = {}) {
    return {AfterLevelFrames(what, afterFrames,
                             [slot, before = std::move(before)] {
                                 if (before) before();
                                 PushEvent(KeyDown(KeyOfPlayedSlot(slot)));
                             }),
            AfterLevelFrames("release the key", 2, [slot] { PushEvent(KeyEvent(SDL_KEYUP, KeyOfPlayedSlot(slot))); })};
}

// From the main menu through the campaign map's first button, which goes
// on from the newest save of the current episode or starts it.
inline std::vector<PlayedStep> PlayFromTheMainMenu() {
    return {OnPlayedScreen("main menu: play", KRMenuScreenMainMenu, [] { PlayedClick(kPlayedMainPlay); }),
            OnPlayedScreen("map: first button", KRMenuScreenCampaignMap, [] { PlayedClick(kPlayedMapFirst); })};
}

// The menu key over the level, quit on the in-game menu and again once it
// asks: the main menu comes back.
inline std::vector<PlayedStep> LeaveTheLevel() {
    return {AfterLevelFrames("level: the menu key", 1, [] { PushEvents(Tap(SDL_SCANCODE_ESCAPE)); }),
            OnPlayedScreen("menu: quit", KRMenuScreenGameMenu, [] { PlayedClick(kPlayedLevelQuit); }),
            {"menu: really quit",
             [](const PlayedFrame& f) { return f.screen == KRMenuScreenGameMenu && f.settled >= 25; },
             [] { PlayedClick(kPlayedLevelQuit); }}};
}

inline PlayedStep QuitFromTheMainMenu() {
    return OnPlayedScreen("main menu: quit", KRMenuScreenMainMenu, [] { PlayedClick(kPlayedMainQuit); });
}

// The fixture: a copy of the demo data without its films, a campaign of
// the test's levels on one map, and a profile archive.
class PlayedGameTest : public DataFolderTest {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(RMIX_init(nullptr, nullptr, nullptr), 0) << "SDL_AUDIODRIVER=dummy?"; }
    static void TearDownTestSuite() { RMIX_exit(); }

    void SetUp() override {
        DataFolderTest::SetUp();
        // Start-up adds the search prefixes itself.
        QLFile::mvectorAlternatePath.clear();
        CopyFolderTree(VARDELLO_DEMO_DATA, mRoot);
        // No film exists: the loop goes on past each.
        std::filesystem::remove_all(mRoot / "data/cinematics");
        // Test programs side by side on one display take the focus from
        // each other; a focus change would push Escape into the menus.
        SDL_SetEventFilter(NoFocusChanges, nullptr);
        mBootMode = vardello_boot_mode;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        active = 1;
        zarsdlfw_quit = 0;
        const PictureSixteenWriter map = SolidPicture(64, 48, PictureSixteenWriter::Rgb565(40, 80, 40));
        std::string error;
        ASSERT_TRUE(map.WriteTo((mRoot / "data/interface/maps/pass.16").string(), PictureSixteenWriter::kRaw, &error))
            << error;
    }

    void TearDown() override {
        zarsdlfw_frame_hook = nullptr;
        gPlayedScript = nullptr;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        zarsdlfw_quit = 0;
        active = 1;
        vardello_boot_mode = mBootMode;
        SDL_SetEventFilter(nullptr, nullptr);
        DataFolderTest::TearDown();
    }

    // The full edition's campaign, an episode a level, each level the demo
    // level's file under its name with a script that never ends it.
    void Campaign(const std::vector<std::string>& levels) {
        CampaignWriter campaign;
        for (size_t i = 0; i < levels.size(); ++i) {
            campaign.Section("Episode" + std::to_string(i))
                .Key("title", "Episode " + std::to_string(i))
                .Key("level", levels[i])
                .Key("cinematic", "e" + std::to_string(i) + ".bik")
                .Key("map", "pass.16");
            ASSERT_TRUE(Level(levels[i])) << levels[i];
        }
        campaign.Section("Final").Key("title", "The end");
        ASSERT_TRUE(campaign.WriteTo((mRoot / "data/configuration/malvaro.cpg").string()));
    }

    // One profile, active, at the given campaign position.
    void Profile(uint32_t currentLevel, uint32_t levelReached) {
        ProfileArchive archive;
        ProfileRecord record;
        record.currentLevel = currentLevel;
        record.levelReached = levelReached;
        record.name = ProfileRecord::Units("Cade Brannock");
        record.keys = KeySetRecord::Preset(1);
        archive.profiles.push_back(record);
        archive.nextProfileNumber = 1;
        archive.active = 0;
        ASSERT_TRUE(WriteFileBytes(mPrefPath + "Profiles", archive.Build()));
    }

    // Runs the full edition with the steps; every step must have been taken
    // within `seconds`.
    void Run(std::vector<PlayedStep> steps, int seconds = 150) {
        vardello_boot_mode = 1;
        mScript = PlayedScript();
        mScript.steps = std::move(steps);
        gPlayedScript = &mScript;
        zarsdlfw_frame_hook = OnPlayedFrame;
        // Levels load whole; a loaded machine needs the margin.
        Watchdog watchdog(seconds, /*setQuitFlag=*/true);
        const uint16_t result = VardelloWinMain();
        const bool fired = watchdog.Cancel();
        zarsdlfw_frame_hook = nullptr;
        gPlayedScript = nullptr;
        EXPECT_EQ(result, 0);
        EXPECT_FALSE(fired) << "the game did not end; waiting for: " << mScript.Pending();
        EXPECT_EQ(mScript.next, mScript.steps.size()) << "waiting for: " << mScript.Pending();
    }

    LogCapture mLog;
    PlayedScript mScript;
    int32_t mBootMode = 0;

private:
    // The demo level's file under `name`, with a script whose victory check
    // always answers 0; its lane zone keeps a class that does nothing.
    bool Level(const std::string& name) const {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        const std::filesystem::path levels = mRoot / "data/levels";
        std::error_code error;
        for (const char* extension : {".krd", ".stf"}) {
            if (lower == "level_00") break;
            std::filesystem::copy_file(levels / (std::string("level_00") + extension), levels / (lower + extension),
                                       std::filesystem::copy_options::overwrite_existing, error);
            if (error) return false;
        }
        const std::string zero = "    begin 0 4\n    seti T0 0\n    retval T0\n";
        const std::string script = ".class StartUp\n.function Initialize params 1 retval 4 temp 4\n" + zero +
                                   ".function Briefing params 0 retval 4 temp 4\n" + zero +
                                   ".function CheckVictoryCondition params 1 retval 4 temp 4\n" + zero +
                                   ".class Lane\n.function Initialize retval 4 temp 4\n" + zero;
        ScbWriter writer;
        std::string message;
        return ScbAssembler::Assemble(script, writer, &message) &&
               writer.WriteTo((levels / (lower + ".scb")).string(), &message);
    }
};

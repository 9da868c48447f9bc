// Saves that cannot be loaded, played as a player meets them: the game
// started whole (VardelloWinMain) on a copy of the demo data whose farmyard
// runs a script that neither plays an intro nor ends the level, a campaign of
// that one episode and a profile archive of the test's own. A script run
// from the shell's per-frame hook waits for a menu screen (the menu's own
// record of it) or for the level's loop, then clicks and presses keys.
#include <SDL.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CampaignWriter.h"
#include "SavedGameDamage.h"
#include "ScbAssembler.h"
#include "ScbWriter.h"
#include "game/VardelloWinMain.h"
#include "game/commands/KRKeyConfig.h"
#include "game/menus/KRMenu.h"
#include "game/session/KRGame.h"
#include "game/session/KRPlayerProfile.h"
#include "game/session/KRPlayerProfileManager.h"
#include "platform/zarsdlfw.h"
#include "ui/input/QLInput.h"
#include "WholeGameTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Design-space centres (640 x 480) of the buttons the script clicks.
struct Spot {
    float x, y;
};
constexpr Spot kMainPlay{543, 312}, kMainQuit{543, 452};
constexpr Spot kMapPlayEpisode{543, 277};
constexpr Spot kMenuLoad{543, 312}, kMenuSave{543, 347}, kMenuQuit{543, 452};
constexpr Spot kListBack{543, 452};

// One step of the script: once `ready` holds, `act` gives the player's input.
struct Step {
    std::string what;
    std::function<bool()> ready;
    std::function<void()> act;
};

// What the frames have shown so far.
struct Seen {
    uint16_t screen = KRMenuScreenNone;
    int held = 0;         // frames the screen has stayed up
    int levelFrames = 0;  // frames of the level's loop in a row
    int boxes = 0;        // message boxes that came up
};

struct Player {
    std::vector<Step> steps;
    size_t next = 0;
    Seen seen;
    std::string trace;  // the screens that came up, for a failure's message

    void OnFrame() {
        const KRMenu* menu = KRMenu::mpInstance;
        const uint16_t screen = menu != nullptr ? menu->muwScreen : uint16_t{KRMenuScreenNone};
        if (screen == KRMenuScreenConfirmation && seen.screen != screen) ++seen.boxes;
        if (screen != seen.screen) trace += " " + std::to_string(screen);
        seen.held = screen == seen.screen ? seen.held + 1 : 0;
        seen.screen = screen;
        // The level's loop runs while its play time is recorded.
        const KRGame* game = KRGame::mpInstance;
        const bool playing = game != nullptr && game->mulPlayTimeStart != 0xFFFFFFFF && screen == KRMenuScreenNone;
        seen.levelFrames = playing ? seen.levelFrames + 1 : 0;
        if (next < steps.size() && steps[next].ready()) steps[next++].act();
    }
    std::string Waiting() const { return (next < steps.size() ? steps[next].what : "nothing") + "; screens" + trace; }
};

Player* gPlayer = nullptr;

void Click(Spot spot) { ClickDesignPoint(spot.x, spot.y); }

Step On(KRMenuScreen screen, const std::string& what, std::function<void()> act, int frames = 4) {
    return {what, [screen, frames] { return gPlayer->seen.screen == screen && gPlayer->seen.held >= frames; },
            std::move(act)};
}
Step ClickOn(KRMenuScreen screen, const std::string& what, Spot spot, int frames = 4) {
    return On(screen, what, [spot] { Click(spot); }, frames);
}
// Once the level's loop has run `frames` frames in a row.
Step InLevel(const std::string& what, int frames, std::function<void()> act) {
    return {what, [frames] { return gPlayer->seen.levelFrames >= frames; }, std::move(act)};
}

// The message box's one button.
void CloseTheBox() {
    PushEvents(Tap(SDL_SCANCODE_RIGHT));
    PushEvents(Tap(SDL_SCANCODE_RETURN));
}

// The text of the message box that shows: over a level, or the main
// menu's notice.
std::wstring BoxText() {
    const KRMenu* menu = KRMenu::mpInstance;
    if (menu == nullptr) return {};
    return menu->mwstrShownMessage.empty() ? menu->mwstrPendingMessage : menu->mwstrShownMessage;
}

std::vector<std::wstring> ShownRows() {
    std::vector<std::wstring> rows;
    if (const KRMenu* menu = KRMenu::mpInstance; menu != nullptr && menu->mpShownRows != nullptr)
        for (const std::wstring& row : *menu->mpShownRows) rows.push_back(row);
    return rows;
}

std::vector<Step> Joined(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> steps;
    for (const std::vector<Step>& part : parts)
        for (const Step& step : part) steps.push_back(step);
    return steps;
}

std::vector<Step> PlayEpisode() {
    return {ClickOn(KRMenuScreenMainMenu, "main menu: play", kMainPlay),
            ClickOn(KRMenuScreenCampaignMap, "map: play episode", kMapPlayEpisode)};
}
// The menu key once the level has run `frames` frames; `first` sees the
// level before.
Step MenuKey(int frames = 5, std::function<void()> first = [] {}) {
    return InLevel("level: the menu key", frames, [first] {
        first();
        PushEvents(Tap(SDL_SCANCODE_ESCAPE));
    });
}
// Quit on the in-game menu; the second click confirms.
std::vector<Step> QuitFromTheMenu() {
    return {ClickOn(KRMenuScreenGameMenu, "menu: quit", kMenuQuit),
            ClickOn(KRMenuScreenGameMenu, "menu: really quit", kMenuQuit, 25)};
}
// From the in-game menu, the load or save screen: its rows, then back.
std::vector<Step> ListRows(Spot button, KRMenuScreen screen, std::vector<std::wstring>& rows) {
    return {ClickOn(KRMenuScreenGameMenu, "menu: the list's button", button),
            On(screen, "the list: its rows; back", [&rows] {
                rows = ShownRows();
                Click(kListBack);
            })};
}
Step QuitTheGame() { return ClickOn(KRMenuScreenMainMenu, "main menu: quit", kMainQuit); }

// The key the active profile binds to the quick save.
SDL_Scancode QuickSaveKey() {
    const KRKeyConfig* keys = KRPlayerProfileManager::mInstance.GetActiveKeyConfig();
    return static_cast<SDL_Scancode>(keys != nullptr ? dik_to_sdlscan[(*keys)[27] & 0xFF] : 0);
}

// The farmyard's script for these tests: every function answers 0, so no
// intro plays and the level never ends by itself; its lane zone keeps its
// class.
std::string QuietScript() {
    std::string text;
    const auto function = [&text](const std::string& head) {
        text += ".function " + head + " retval 4 temp 4\n    begin 0 4\n    seti T0 0\n    retval T0\n";
    };
    text += ".class StartUp\n";
    for (const char* head : {"Initialize params 1", "Briefing params 0", "CheckVictoryCondition params 1"})
        function(head);
    text += ".class Lane\n";
    function("Initialize");
    return text;
}

void AppendUnit(Bytes& bytes, uint16_t unit) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
}

// A copy of a saved game made on 5 June 2025 at `hour`:00 under `title`.
Bytes Remade(const Bytes& save, uint16_t hour, const std::string& title) {
    const size_t stamp = SavedGameStampOffset(save);
    const size_t titleAt = stamp + 16;
    const size_t units = save[titleAt] | (size_t{save[titleAt + 1]} << 8);
    Bytes bytes(save.begin(), save.begin() + static_cast<long>(stamp));
    const uint16_t fields[8] = {2025, 6, 4, 5, hour, 0, 0, 0};
    for (const uint16_t field : fields) AppendUnit(bytes, field);
    AppendUnit(bytes, static_cast<uint16_t>(title.size()));
    for (const char c : title) AppendUnit(bytes, static_cast<uint16_t>(c));
    bytes.insert(bytes.end(), save.begin() + static_cast<long>(titleAt + 2 + 2 * units), save.end());
    return bytes;
}

class FailedSavesPlayedTest : public WholeGameTest {
protected:
    // The farmyard as the one episode, in both languages (the French
    // campaign is read in the English one's place), playing its quiet
    // script.
    void SetUp() override {
        WholeGameTest::SetUp();
        for (const auto& [folder, title] : {std::pair{"", "The Farmyard"}, {"localisation/french/", "La Basse-cour"}}) {
            CampaignWriter campaign;
            campaign.Section("Episode01")
                .Key("title", title)
                .Key("level", "Level_00")
                .Key("cinematic", "episode01.bik")
                .Key("map", "Vardello.16");
            ASSERT_TRUE(campaign.WriteTo((mRoot / folder / "data/configuration/malvaro.cpg").string()));
        }
        ScbWriter script;
        std::string message;
        ASSERT_TRUE(ScbAssembler::Assemble(QuietScript(), script, &message)) << message;
        ASSERT_TRUE(script.WriteTo((mRoot / "data/levels/level_00.scb").string(), &message)) << message;
    }

    void TearDown() override {
        gPlayer = nullptr;
        WholeGameTest::TearDown();
    }

    // The one profile, at the first episode, listing its own saves.
    void Profile(const std::vector<std::string>& saves) {
        std::vector<std::pair<uint32_t, std::string>> listed;
        for (const std::string& save : saves) listed.emplace_back(0, save);
        WriteOneProfile(1, 0, 0, listed);
    }
    // Where the profile's saves go.
    std::string Folder() const { return mPrefPath + "Profile_00_"; }

    // Plays the full game in `language` (0 English, 1 French); every step
    // must have been taken within the time.
    void Play(uint8_t language, std::vector<Step> steps) {
        vardello_boot_mode = 1;
        boot_language = language;
        mPlayer = Player{std::move(steps), 0, Seen{}, {}};
        gPlayer = &mPlayer;
        zarsdlfw_frame_hook = [] {
            if (gPlayer != nullptr) gPlayer->OnFrame();
        };
        Watchdog watchdog(150, /*setQuitFlag=*/true);
        EXPECT_EQ(VardelloWinMain(), 0);
        EXPECT_FALSE(watchdog.Cancel()) << "the game did not end; waiting for: " << mPlayer.Waiting() << "\n"
                                        << testing::PrintToString(mLog.Lines());
        zarsdlfw_frame_hook = nullptr;
        gPlayer = nullptr;
        EXPECT_EQ(mPlayer.next, mPlayer.steps.size()) << "waiting for: " << mPlayer.Waiting();
    }

    // A quick save of the farmyard made in play, the same for every test.
    const Bytes& FarmyardSave() {
        static Bytes save;
        if (!save.empty()) return save;
        Profile({});
        Play(0, Joined({PlayEpisode(),
                        {InLevel("level: the quick-save key", 5, [] { PushEvent(KeyDown(QuickSaveKey())); }),
                         InLevel("level: the key let go", 7, [] { PushEvent(KeyEvent(SDL_KEYUP, QuickSaveKey())); })},
                        {MenuKey(12)}, QuitFromTheMenu(), {QuitTheGame()}}));
        EXPECT_TRUE(ReadFileBytes(Folder() + "quicksave", save));
        fs::remove(Folder() + "quicksave");
        return save;
    }

    Player mPlayer;
    LogCapture mLog;
};

}  // namespace

// A good quick save made at 10:00, a good own save at 11:00 and an own save
// at 12:00 cut in its body: "Play episode" tries the 12:00 save, then goes
// on from the 11:00 one with a box naming both by their titles, in the
// player's language. The save and load lists then show the 12:00 save as
// damaged in its place, and a second "Play episode" in the same run goes
// straight to the 11:00 save.
TEST_F(FailedSavesPlayedTest, PlayEpisodeGoesOnFromTheNewestGoodSaveOfTheLevel) {
    const Bytes& save = FarmyardSave();
    ASSERT_GT(SavedGameStampOffset(save), 0u);
    struct Case {
        uint8_t language;
        const wchar_t* notice;
        const wchar_t* damaged;
    };
    for (const Case& c :
         {Case{0,
               L"The saved game \"On the roof\" is damaged or cut short. The game goes on from the saved game "
               L"\"By the gate\".",
               L"Damaged"},
          Case{1,
               L"La partie sauvegard\u00e9e \u00ab\u00a0On the roof\u00a0\u00bb est ab\u00eem\u00e9e ou "
               L"incompl\u00e8te. La partie reprend depuis \u00ab\u00a0By the gate\u00a0\u00bb.",
               L"Endommag\u00e9e"}}) {
        SCOPED_TRACE(c.language == 0 ? "English" : "French");
        TearDown();
        SetUp();
        ASSERT_TRUE(WriteFileBytes(Folder() + "quicksave", Remade(save, 10, "Quick Save")));
        ASSERT_TRUE(WriteFileBytes(Folder() + "Save_000.dat", Remade(save, 11, "By the gate")));
        const Bytes roof = Remade(save, 12, "On the roof");
        ASSERT_TRUE(WriteFileBytes(Folder() + "Save_001.dat", Truncated(roof, roof.size() - 64)));
        Profile({"Save_000.dat", "Save_001.dat"});
        mLog.Clear();

        std::wstring notice;
        std::vector<std::wstring> saveRows, loadRows;
        std::string second;
        Play(c.language, Joined({PlayEpisode(),
                                 {On(KRMenuScreenConfirmation, "the box over the level: OK",
                                     [&] {
                                         notice = BoxText();
                                         CloseTheBox();
                                     }),
                                  MenuKey()},
                                 ListRows(kMenuSave, KRMenuScreenSaveMenu, saveRows),
                                 ListRows(kMenuLoad, KRMenuScreenLoadMenu, loadRows), QuitFromTheMenu(),
                                 PlayEpisode(),
                                 {MenuKey(5, [&] { second = KRMenu::mpInstance->mstringSaveGameFile; })},
                                 QuitFromTheMenu(), {QuitTheGame()}}));
        EXPECT_EQ(notice, c.notice);
        ExpectFitsTheMessageBox(notice);
        const std::wstring roofRow = std::wstring(L"On the roof|") + c.damaged;
        EXPECT_EQ(saveRows, (std::vector<std::wstring>{roofRow, L"By the gate|05/06/2025 11:00:00"}));
        EXPECT_EQ(loadRows, (std::vector<std::wstring>{L"Episode01", L"Quick Save|05/06/2025 10:00:00", roofRow,
                                                       L"By the gate|05/06/2025 11:00:00"}));
        EXPECT_EQ(second, "Save_000.dat");
        EXPECT_EQ(mPlayer.seen.boxes, 1) << "a box over the second game";
        EXPECT_EQ(mLog.Count("Load failed ! ('Save_001.dat' is damaged or cut short)"), 1u)
            << testing::PrintToString(mLog.Lines());
        EXPECT_EQ(mLog.Count("Load failed"), 1u) << testing::PrintToString(mLog.Lines());
    }
}

// When nothing can be loaded, the game goes back to the main menu, whose box
// says why in one sentence of the player's language naming the episode or
// the save, within the box; the technical line stays in the log. The
// restart point cannot be written where a folder of its name stands.
TEST_F(FailedSavesPlayedTest, TheMainMenuSaysWhyNothingCouldBeLoadedInThePlayersLanguage) {
    const Bytes& save = FarmyardSave();
    struct Case {
        const char* what;
        uint8_t language;
        bool levelMissing;
        const wchar_t* box;
        const char* logged;
    };
    const char* const missingLevel = "Unable to locate state file Data\\Levels\\Level_00.krd";
    const char* const nothingRead = "The saved game \"Save_000.dat\" could not be loaded, nor the level's restart point";
    for (const Case& c : {
             Case{"no level, English", 0, true,
                  L"The level \"The Farmyard\" could not be loaded: its file is missing or damaged.", missingLevel},
             Case{"no level, French", 1, true,
                  L"Le niveau \u00ab\u00a0La Basse-cour\u00a0\u00bb n'a pas pu \u00eatre charg\u00e9\u00a0: son "
                  L"fichier manque ou est ab\u00eem\u00e9.",
                  missingLevel},
             Case{"nothing read, English", 0, false,
                  L"The saved game \"On the roof\" could not be loaded, and the level could not be started again "
                  L"from its beginning.",
                  nothingRead},
             Case{"nothing read, French", 1, false,
                  L"La partie sauvegard\u00e9e \u00ab\u00a0On the roof\u00a0\u00bb n'a pas pu \u00eatre "
                  L"charg\u00e9e, et le niveau n'a pas pu reprendre depuis son d\u00e9but.",
                  nothingRead},
         }) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        mLog.Clear();
        if (c.levelMissing) {
            ASSERT_TRUE(fs::remove(mRoot / "data/levels/level_00.krd"));
            Profile({});
        } else {
            const Bytes roof = Remade(save, 12, "On the roof");
            ASSERT_TRUE(WriteFileBytes(Folder() + "Save_000.dat", Truncated(roof, roof.size() - 64)));
            ASSERT_TRUE(fs::create_directories(Folder() + "Briefing_Restart"));
            Profile({"Save_000.dat"});
        }
        std::wstring box;
        Play(c.language, Joined({PlayEpisode(),
                                 {On(KRMenuScreenConfirmation, "the main menu's box: OK",
                                     [&] {
                                         box = BoxText();
                                         CloseTheBox();
                                     }),
                                  QuitTheGame()}}));
        EXPECT_EQ(box, c.box);
        ExpectFitsTheMessageBox(box);
        EXPECT_EQ(mLog.Count(c.logged), 1u) << testing::PrintToString(mLog.Lines());
    }
}

// An own save of the running episode cut in its header: the save screen
// lists it as the load screen does, by its file's name and "Damaged", not
// as a row with no title and no time.
TEST_F(FailedSavesPlayedTest, TheSaveScreenListsASaveWithACutHeaderAsDamaged) {
    const Bytes& save = FarmyardSave();
    ASSERT_TRUE(WriteFileBytes(Folder() + "Save_000.dat", Truncated(save, SavedGameStampOffset(save) / 2)));
    Profile({"Save_000.dat"});
    std::vector<std::wstring> rows;
    Play(0, Joined({PlayEpisode(), {MenuKey()}, ListRows(kMenuSave, KRMenuScreenSaveMenu, rows), QuitFromTheMenu(),
                    {QuitTheGame()}}));
    EXPECT_EQ(rows, (std::vector<std::wstring>{L"Save_000.dat|Damaged"}));
}

// Reads started while the farmyard's intro speaks, played as a player
// starts them through the whole game (PlayedGameTest.h): the briefing's
// restart, whole and cut in its body, its skip, a load from the in-game
// list and the quick-load key over another level's quick save. Each read
// replaces or keeps the scene; either way the intro plays to its end and
// the player takes over, and nothing tells the dialogue's command through
// what the read freed (the sanitized build stops at such a call).
#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "FileBytes.h"
#include "PlayedGameTest.h"
#include "ScbAssembler.h"
#include "ScbWriter.h"
#include "game/level/KRDialogue.h"
#include "game/level/KREngine.h"
#include "game/session/KRGame.h"
#include "game/session/KRPlayerProfile.h"
#include "ui/fonts/QLFont.h"

namespace {

using namespace played;

// The intro's dialogue speaks its first line.
bool FirstLine(const Frame& f) {
    const KRDialogue* dialogue = KRDialogue::mpDialogue;
    return f.inLevel && dialogue != nullptr && dialogue->mbPlaying && dialogue->muwLine == 0;
}

bool Speaking() { return KRDialogue::mpDialogue != nullptr && KRDialogue::mpDialogue->mbPlaying; }

// The intro over: the player has the level.
bool PlayerHasControl() {
    const KREngine* engine = KREngine::mpEngine;
    return engine != nullptr && engine->mbUserLocked == 0 && engine->mbCutScene == 0 && engine->mbCutSceneEnded != 0 &&
           !Speaking();
}

// What one read during the intro was followed by.
struct AfterRead {
    bool read = false;     // the read was started
    bool spoke = false;    // a line was spoken after it
    bool control = false;  // then the intro ended with the player in control
};

// A save's bytes under another level's name.
Bytes OfAnotherLevel(const Bytes& save, const std::string& level) {
    // The magic and the version, then the name: a u16 count and its bytes.
    constexpr size_t kName = 8;
    if (save.size() < kName + 2) return {};
    const size_t units = save[kName] | (size_t{save[kName + 1]} << 8);
    Bytes bytes(save.begin(), save.begin() + kName);
    const uint16_t n = static_cast<uint16_t>(level.size() + 1);
    bytes.push_back(static_cast<uint8_t>(n & 0xFF));
    bytes.push_back(static_cast<uint8_t>(n >> 8));
    bytes.insert(bytes.end(), level.begin(), level.end());
    bytes.push_back(0);
    bytes.insert(bytes.end(), save.begin() + static_cast<long>(kName + 2 + units), save.end());
    return bytes;
}

std::string SourceText(const std::string& name) {
    std::ifstream in(std::string(VARDELLO_DEMO_SOURCES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The farmyard's script with an intro that is only Pellam's lines, spoken
// while the player keeps the level: no briefing, nobody locked out.
std::string ConversationScript() {
    std::string script = SourceText("level_01.scb.txt");
    const size_t from = script.find(".function Briefing");
    const size_t to = script.find(".function", from + 1);
    if (from == std::string::npos || to == std::string::npos) return {};
    script.replace(from, to - from,
                   ".function Briefing params 0 retval 4 temp 8\n    begin 0 8\n    nativecall 75\n    seti T0 0\n"
                   "    nativeparam T0\n    nativecall 88\n    nativecall 76\n    seti T0 0\n    retval T0\n");
    return script + SourceText("level_01_patrols.scb.txt");
}

class DialogueReadsPlayedTest : public PlayedGameTest {
protected:
    // The farmyard as it ships, its intro and script too, as the one
    // episode of the full game.
    void SetUp() override {
        PlayedGameTest::SetUp();
        Campaign(1, {{"Level_01", "e1.bik", Episode::kDemoLevel}});
        Profile(1, 0, 0);
    }

    // `read` starts the read; IntroEnds then waits for a line spoken and
    // the intro's end.
    static Step Read(const std::string& what, std::function<bool(const Frame&)> ready, std::function<void()> read,
              const std::shared_ptr<AfterRead>& seen) {
        return {what, std::move(ready), [read = std::move(read), seen] {
                    seen->read = true;
                    read();
                }};
    }
    static Step IntroEnds(const std::string& what, const std::shared_ptr<AfterRead>& seen) {
        return {what + ": the intro ends, the player has the level",
                [seen](const Frame& f) {
                    if (!f.inLevel || f.sign == kConfirmation) return false;
                    if (Speaking()) seen->spoke = true;
                    return seen->spoke && PlayerHasControl();
                },
                [seen] { seen->control = true; }};
    }

    // The menu key during the first line; on the briefing's menu, `button`.
    static std::vector<Step> BriefingMenu(const std::string& what, DesignPoint button, std::function<void()> before = {}) {
        return {{what + ": the menu key on the first line", FirstLine, [] { PushKey(SDL_SCANCODE_ESCAPE); }},
                OnScreen(what + ": the briefing's menu", kGameMenu, [button, before = std::move(before)] {
                    if (before) before();
                    Click(button);
                })};
    }

    // The menu key once the player has the level, "Restart": the intro
    // begins again.
    static std::vector<Step> Restart(const std::string& what) {
        return {AfterFrames(what + ": the menu key", 3, [] { PushKey(SDL_SCANCODE_ESCAPE); }),
                ClickOn(what + ": restart", kGameMenu, kLevelRestart)};
    }

    static void Expect(const AfterRead& seen, const std::string& what) {
        EXPECT_TRUE(seen.read) << what;
        EXPECT_TRUE(seen.spoke) << what << ": the intro spoke after the read";
        EXPECT_TRUE(seen.control) << what << ": the intro ended and the player took over";
    }
};

// On the intro's first line: "Restart briefing" (the level's first intro,
// then once more after "Restart", the briefing cut in its body, which gives
// way to the restart point with a box that says so); the quick-load key
// over another level's quick save, refused with a box while the intro goes
// on; a load from the in-game list (the episode's start, its first row);
// "Skip briefing". After each, the intro speaks and ends, and the player
// has the level.
TEST_F(DialogueReadsPlayedTest, EveryReadDuringTheIntroLetsItEnd) {
    auto restarted = std::make_shared<AfterRead>();
    auto halfRead = std::make_shared<AfterRead>();
    auto listed = std::make_shared<AfterRead>();
    auto skipped = std::make_shared<AfterRead>();
    auto halfReadBox = std::make_shared<std::wstring>();
    auto cut = std::make_shared<bool>(false);

    std::vector<Step> steps = PlayFromMainMenu();
    for (Step& step : BriefingMenu("the first intro", kLevelRestart, [restarted] { restarted->read = true; }))
        steps.push_back(std::move(step));
    steps.push_back(IntroEnds("restart briefing", restarted));

    for (Step& step : Restart("restarted")) steps.push_back(std::move(step));
    // The briefing's save, cut in the middle of its body.
    for (Step& step : BriefingMenu("the briefing cut", kLevelRestart, [halfRead, cut] {
             halfRead->read = true;
             const std::string briefing = SavedGamePath(GetBriefingDirectory() + "Current");
             std::error_code error;
             const auto size = std::filesystem::file_size(briefing, error);
             if (!error) std::filesystem::resize_file(briefing, size / 2, error);
             *cut = !error && size > 0;
         }))
        steps.push_back(std::move(step));
    steps.push_back(OnScreen("the box of the restart: OK", kConfirmation, [halfReadBox] {
        *halfReadBox = KRMenu::mpInstance->mwstrShownMessage;
        CloseTheBox();
    }));
    steps.push_back(IntroEnds("the half-read briefing", halfRead));


    for (Step& step : Restart("restarted")) steps.push_back(std::move(step));
    for (Step& step : BriefingMenu("the list", kLevelLoad)) steps.push_back(std::move(step));
    steps.push_back(OnScreen("load: the episode's start", kLoadMenu, [] {
        QLFont font;
        const float h = font.LoadFromFile("Data\\interface\\Fonts\\list_2.fnt") ? font.GetHeight() : 1.0f;
        Click({100, 12 + h / 2});
    }));
    steps.push_back(OnScreenFor("load: the load button", kLoadMenu, 30, [listed] {
        listed->read = true;
        Click(kListAction);
    }));
    steps.push_back(IntroEnds("loaded from the list", listed));

    for (Step& step : Restart("restarted")) steps.push_back(std::move(step));
    for (Step& step : BriefingMenu("the skip", kLevelSave, [skipped] { skipped->read = true; }))
        steps.push_back(std::move(step));
    // The skip data is the intro's end: nothing more is said.
    steps.push_back({"skipped: the player has the level",
                     [](const Frame& f) { return f.inLevel && f.sign != kGameMenu && PlayerHasControl(); },
                     [skipped] { skipped->spoke = skipped->control = true; }});
    steps.push_back(AfterFrames("the menu key", 3, [] { PushKey(SDL_SCANCODE_ESCAPE); }));
    for (Step& step : QuitFromGameMenu()) steps.push_back(std::move(step));
    steps.push_back(QuitFromMainMenu());
    Run(1, std::move(steps), 70);

    Expect(*restarted, "restart briefing");
    ASSERT_TRUE(*cut) << "the briefing's save cut";
    Expect(*halfRead, "the half-read briefing");
    EXPECT_EQ(*halfReadBox, L"The level starts again from its beginning.");
    Expect(*listed, "loaded from the list");
    Expect(*skipped, "skip briefing");
}

// A conversation the player may interrupt: on its first line the
// quick-load key over another level's quick save is refused with a box,
// and the conversation goes on to its last line and ends.
TEST_F(DialogueReadsPlayedTest, AQuickSaveOfAnotherLevelLeavesTheConversationSpeaking) {
    std::string error;
    ScbWriter writer;
    ASSERT_TRUE(ScbAssembler::Assemble(ConversationScript(), writer, &error)) << error;
    ASSERT_TRUE(writer.WriteTo((mRoot / "data/levels/level_01.scb").string(), &error)) << error;
    auto box = std::make_shared<std::wstring>();
    auto lineAtRead = std::make_shared<int>(-1);
    auto lastLine = std::make_shared<int>(-1);
    auto ended = std::make_shared<bool>(false);
    std::vector<Step> steps = PlayFromMainMenu();
    steps.push_back({"the quick-load key on the first line",
                     [](const Frame& f) { return FirstLine(f) && KREngine::mpEngine->mbUserLocked == 0; },
                     [lineAtRead] {
                         *lineAtRead = KRDialogue::mpDialogue->muwLine;
                         Bytes restart;
                         if (ReadFileBytes(SavedGamePath(KRGame::RestartPointName()), restart))
                             WriteFileBytes(QuickSavePath(), OfAnotherLevel(restart, "Level_00"));
                         PushEvent(KeyDown(QuickLoadKey()));
                     }});
    steps.push_back(AfterFrames("the key let go", 2, [] { PushEvent(KeyEvent(SDL_KEYUP, QuickLoadKey())); }));
    steps.push_back(OnScreen("the box of the other level: OK", kConfirmation, [box] {
        *box = KRMenu::mpInstance->mwstrShownMessage;
        CloseTheBox();
    }));
    steps.push_back({"the conversation ends",
                     [lastLine](const Frame& f) {
                         if (!f.inLevel || f.sign == kConfirmation) return false;
                         if (Speaking()) *lastLine = std::max<int>(*lastLine, KRDialogue::mpDialogue->muwLine);
                         return !Speaking() && KRDialogue::mpDialogue->muwStartCountdown == 0;
                     },
                     [ended] { *ended = true; }});
    steps.push_back(AfterFrames("the menu key", 3, [] { PushKey(SDL_SCANCODE_ESCAPE); }));
    for (Step& step : QuitFromGameMenu()) steps.push_back(std::move(step));
    steps.push_back(QuitFromMainMenu());
    Run(1, std::move(steps), 20);

    EXPECT_EQ(*lineAtRead, 0);
    EXPECT_EQ(*box, L"The saved game \"Quick Save\" belongs to another level and was not loaded.");
    EXPECT_TRUE(*ended);
    EXPECT_EQ(*lastLine, 1) << "Pellam's second line spoken after the refused read";
}

}  // namespace

// Saves loaded as a player loads them, through the whole game: the
// quick-load key over a level the quick save does not belong to, and a
// save taken up from the campaign map with the selection marks as they
// were saved.
#include <SDL.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <system_error>
#include <string>
#include <vector>

#include "DrawnAcross.h"
#include "PlayedGameTest.h"
#include "game/characters/KRElementActorPC.h"
#include "game/commands/KRGameInputTranslator.h"
#include "game/level/KRElement.h"
#include "game/level/KREngine.h"
#include "game/session/KRGame.h"
#include "game/session/KRPlayerProfileManager.h"
#include "game/villain/KRElementActorNPCVillain.h"

namespace {

using namespace played;

// The key slots of the selection marks and Pellam's portrait.
constexpr uint16_t kMarksSlot = 20;
constexpr uint16_t kPellamSlot = 2;
// The locker's look without the marks.
constexpr uint32_t kLockerPlain = 54;

// What the level holds: its tick, its elements by creation number, the
// selection by creation number.
struct LevelSeen {
    uint32_t tick = 0;
    std::vector<uint32_t> elements;
    std::vector<uint32_t> selection;
};

LevelSeen SeeLevel() {
    LevelSeen seen;
    const KREngine* engine = KREngine::mpEngine;
    if (engine == nullptr) return seen;
    seen.tick = engine->mulTick;
    for (const KRElement* element : engine->marrayElements)
        if (element != nullptr) seen.elements.push_back(element->mulCreationID);
    for (const KRElement* element : engine->mlistSelection) seen.selection.push_back(element->mulCreationID);
    return seen;
}

// A refused quick load left the level going on: later ticks, the same
// elements, Pellam still the one selected.
void ExpectTheLevelWentOnAsItWas(const LevelSeen& before, const LevelSeen& after) {
    EXPECT_GT(after.tick, before.tick) << "the level goes on, not from its start";
    EXPECT_FALSE(before.elements.empty());
    EXPECT_EQ(after.elements, before.elements);
    ASSERT_EQ(before.selection.size(), 1u) << "Pellam selected";
    EXPECT_EQ(after.selection, before.selection);
}

// The level is past its start: nobody is locked out.
bool Playable(const Frame& f) {
    const KREngine* engine = KREngine::mpEngine;
    return f.inLevel && engine != nullptr && engine->mbUserLocked == 0 && engine->mbCutScene == 0;
}

// The menu key over the level, quit on the in-game menu and again once it
// asks: the main menu comes back.
std::vector<Step> LeaveTheLevel() {
    std::vector<Step> steps = {AfterFrames("level: the menu key", 1, [] { PushKey(SDL_SCANCODE_ESCAPE); })};
    for (Step& step : QuitFromGameMenu()) steps.push_back(std::move(step));
    return steps;
}

// The full edition's campaign of the levels, each playing a script that
// neither plays an intro nor ends it, in both languages (the French game
// reads its campaign in the English one's place).
class QuickLoadPlayedTest : public PlayedGameTest {
protected:
    void QuietCampaign(const std::vector<std::string>& levels) {
        mDemoScript = false;
        std::vector<Episode> episodes;
        for (size_t i = 0; i < levels.size(); ++i) episodes.push_back({levels[i], "e" + std::to_string(i) + ".bik"});
        Campaign(1, episodes);
        const std::filesystem::path campaign = "data/configuration/malvaro.cpg";
        ASSERT_TRUE(std::filesystem::copy_file(mRoot / campaign, mRoot / "localisation/french" / campaign,
                                               std::filesystem::copy_options::overwrite_existing));
    }
};

// Quick-saved in "Level_00", the quick-load key pressed 80 frames into
// "Level_01" before a quick save there, in a French game: the box says the
// quick save, named in French, belongs to another level, and "Level_01"
// goes on from where it was, with its elements and its selection, not from
// its start.
TEST_F(QuickLoadPlayedTest, TheQuickSaveOfAnotherLevelLeavesTheLevelRunning) {
    boot_language = 1;
    ASSERT_NO_FATAL_FAILURE(QuietCampaign({"Level_00", "Level_01"}));
    Profile(1, 0, 0);
    std::vector<Step> steps = PlayFromMainMenu();
    steps.push_back({"Level_00 plays", Playable, {}});
    for (Step& step : PressSlotKey("the quick-save key", kQuickSaveSlot, 5)) steps.push_back(std::move(step));
    auto saved = std::make_shared<bool>(false);
    steps.push_back(AfterFrames("saved", 3, [saved] { *saved = QLFile::Exists(QuickSavePath()); }));
    for (Step& step : LeaveTheLevel()) steps.push_back(std::move(step));
    steps.push_back(QuitFromMainMenu());
    Run(1, std::move(steps));
    ASSERT_TRUE(*saved) << "no quick save in Level_00";

    // The player has won the first episode: the map goes on with the second.
    Profile(1, 1, 1);
    mScript = Script();
    mLog.Clear();
    auto before = std::make_shared<LevelSeen>();
    auto after = std::make_shared<LevelSeen>();
    auto shown = std::make_shared<std::wstring>();
    auto level = std::make_shared<std::string>();
    steps = PlayFromMainMenu();
    steps.push_back({"Level_01 plays", Playable, {}});
    for (Step& step : PressSlotKey("Pellam's portrait key", kPellamSlot, 1)) steps.push_back(std::move(step));
    for (Step& step :
         PressSlotKey("80 frames on: the quick-load key", kQuickLoadSlot, 77, [before] { *before = SeeLevel(); }))
        steps.push_back(std::move(step));
    steps.push_back(OnScreen("the message box: OK", kConfirmation, [shown] {
        *shown = KRMenu::mpInstance->mwstrShownMessage;
        CloseTheBox();
    }));
    steps.push_back(AfterFrames("five frames on", 5, [after, level] {
        *after = SeeLevel();
        *level = KRGame::mpInstance->mstrLevelName;
    }));
    for (Step& step : LeaveTheLevel()) steps.push_back(std::move(step));
    steps.push_back(QuitFromMainMenu());
    Run(1, std::move(steps));

    EXPECT_EQ(*shown, L"La partie sauvegard\u00e9e \u00ab\u00a0Sauvegarde rapide\u00a0\u00bb appartient \u00e0 un "
                      L"autre niveau et n'a pas \u00e9t\u00e9 charg\u00e9e.");
    EXPECT_EQ(*level, "Level_01");
    EXPECT_GE(before->tick, 80u);
    ExpectTheLevelWentOnAsItWas(*before, *after);
    EXPECT_EQ(mLog.Count("QuickSave failed ! ('Profile_00_quicksave' belongs to another level)"), 1u);
}

// Saved with the selection marks off, the game taken up from the campaign
// map comes back with them off: the key translator has them as saved, and
// the locker shows its plain look.
TEST_F(QuickLoadPlayedTest, TheMapLoadsASaveWithItsSelectionMarks) {
    QuietCampaign({"Level_00"});
    Profile(1, 0, 0);
    auto off = std::make_shared<uint32_t>(0);
    auto loaded = std::make_shared<std::string>();
    auto marks = std::make_shared<int>(-1);
    auto look = std::make_shared<uint32_t>(0);
    std::vector<Step> steps = PlayFromMainMenu();
    steps.push_back({"Level_00 plays", Playable, {}});
    for (Step& step : PressSlotKey("the marks key", kMarksSlot, 5)) steps.push_back(std::move(step));
    for (Step& step : PressSlotKey("the quick-save key", kQuickSaveSlot, 3, [off] {
             *off = KRGame::mpInstance->mtoggleLocker.mRenderer.mulResource;
         }))
        steps.push_back(std::move(step));
    steps.push_back(AfterFrames("saved", 3, {}));
    for (Step& step : LeaveTheLevel()) steps.push_back(std::move(step));
    for (Step& step : PlayFromMainMenu()) steps.push_back(std::move(step));
    steps.push_back(AfterFrames(
        "loaded from the map: five frames on", 5,
        [loaded, marks, look] {
            *loaded = KRMenu::mpInstance->mstringSaveGameFile;
            *marks = KRGameInputTranslator::mpInstance->mRawInput.mubKey20Toggle;
            *look = KRGame::mpInstance->mtoggleLocker.mRenderer.mulResource;
        },
        2));
    for (Step& step : LeaveTheLevel()) steps.push_back(std::move(step));
    steps.push_back(QuitFromMainMenu());
    Run(1, std::move(steps));

    ASSERT_EQ(*off, kLockerPlain) << "the marks key hid the marks";
    EXPECT_EQ(*loaded, "quicksave");
    EXPECT_EQ(*marks, 0) << "the marks as saved";
    EXPECT_EQ(*look, kLockerPlain);
}

// A quick save cut short inside its header is refused before anything of
// it is read: the quick-load key leaves the level going on, and the box
// says only that the save is damaged, naming it in the player's language
// (French) as when its header can be read.
TEST_F(QuickLoadPlayedTest, AQuickSaveCutInItsHeaderLeavesTheLevelRunning) {
    boot_language = 1;
    ASSERT_NO_FATAL_FAILURE(QuietCampaign({"Level_00"}));
    Profile(1, 0, 0);
    auto before = std::make_shared<LevelSeen>();
    auto after = std::make_shared<LevelSeen>();
    auto shown = std::make_shared<std::wstring>();
    auto cut = std::make_shared<bool>(false);
    std::vector<Step> steps = PlayFromMainMenu();
    steps.push_back({"Level_00 plays", Playable, {}});
    for (Step& step : PressSlotKey("Pellam's portrait key", kPellamSlot, 1)) steps.push_back(std::move(step));
    for (Step& step : PressSlotKey("the quick-save key", kQuickSaveSlot, 5)) steps.push_back(std::move(step));
    steps.push_back(AfterFrames("the quick save cut to 40 bytes", 3, [cut] {
        std::error_code error;
        std::filesystem::resize_file(QuickSavePath(), 40, error);
        *cut = !error;
    }));
    for (Step& step :
         PressSlotKey("20 frames on: the quick-load key", kQuickLoadSlot, 20, [before] { *before = SeeLevel(); }))
        steps.push_back(std::move(step));
    steps.push_back(OnScreen("the message box: OK", kConfirmation, [shown] {
        *shown = KRMenu::mpInstance->mwstrShownMessage;
        CloseTheBox();
    }));
    steps.push_back(AfterFrames("five frames on", 5, [after] { *after = SeeLevel(); }));
    for (Step& step : LeaveTheLevel()) steps.push_back(std::move(step));
    steps.push_back(QuitFromMainMenu());
    Run(1, std::move(steps));

    ASSERT_TRUE(*cut);
    EXPECT_EQ(*shown, L"La partie sauvegard\u00e9e \u00ab\u00a0Sauvegarde rapide\u00a0\u00bb est ab\u00eem\u00e9e ou "
                      L"incompl\u00e8te.");
    ExpectTheLevelWentOnAsItWas(*before, *after);
    EXPECT_EQ(mLog.Count("QuickSave failed ! ('Profile_00_quicksave' is damaged or cut short)"), 1u);
}

// A saved game of the railway yard the game wrote when it drew a knifed
// outlaw facing north end on, so that he looked upright at his post while
// the game took him for a body. Loaded from the campaign map's load list
// (the log says so), the outlaw Brannock stabbed by the platform's east
// steps is dead, his fall played out, and drawn lying across the view.
TEST_F(QuickLoadPlayedTest, TheKnifedOutlawOfAnOldSaveLiesOnTheGround) {
    Campaign(1, {{"Level_03", "e.bik", Episode::kDemoLevel}});
    Profile(1, 0, 0, {{0, "Save_000.dat"}});
    ASSERT_TRUE(std::filesystem::copy_file(VARDELLO_SAVED_GAMES "/level03-knife-victim-upright.dat",
                                           mPrefPath + "Profile_00_Save_000.dat"));
    struct Outlaw {
        float x = 0;
        int16_t life = 0;
        uint32_t posture = 0;
        bool body = false, fallen = false, across = false;
    };
    auto east = std::make_shared<Outlaw>();
    auto loaded = std::make_shared<std::string>();
    std::vector<Step> steps = {
        ClickOn("main menu: play", kMainMenu, kMainPlay), ClickOn("map: load", kCampaignMap, kLevelLoad),
        OnScreen("load: the save's row", kLoadMenu,
                 [] {
                     QLFont font;
                     const float h = font.LoadFromFile("Data\\interface\\Fonts\\list_2.fnt") ? font.GetHeight() : 1.0f;
                     Click({100, 12 + h + h / 2});
                 }),
        OnScreenFor("load: the load button", kLoadMenu, 30, [] { Click(kListAction); }),
        AfterFrames("loaded: five frames drawn; the outlaw furthest east", 5, [east, loaded] {
            *loaded = KRMenu::mpInstance->mstringSaveGameFile;
            for (KRElementActor* actor : KREngine::mpEngine->marrayActors) {
                const auto* outlaw = dynamic_cast<const KRElementActorNPCVillain*>(actor);
                if (outlaw == nullptr || outlaw->GetMapPoint().x <= east->x) continue;
                *east = {outlaw->GetMapPoint().x, outlaw->mswLifePoints, outlaw->GetPosture(), outlaw->LiesAsABody(),
                         outlaw->meIdleAnimation == 210, DrawnAcross(outlaw)};
            }
        })};
    for (Step& step : LeaveTheLevel()) steps.push_back(std::move(step));
    steps.push_back(QuitFromMainMenu());
    Run(1, std::move(steps));

    ASSERT_EQ(*loaded, "Save_000.dat");
    EXPECT_EQ(mLog.Count("Reading the saved game \"Profile_00_Save_000.dat\" for campaign map list."), 1u)
        << testing::PrintToString(mLog.LinesAt(SDL_LOG_PRIORITY_INFO));
    EXPECT_GT(east->x, 1500.0f) << "by the platform's east steps";
    EXPECT_LE(east->life, 0);
    EXPECT_EQ(east->posture, 14u) << "dead";
    EXPECT_TRUE(east->body);
    EXPECT_TRUE(east->fallen) << "his fall played out";
    EXPECT_TRUE(east->across) << "drawn lying, not upright";
}

}  // namespace

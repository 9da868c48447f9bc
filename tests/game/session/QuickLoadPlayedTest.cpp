// Saves loaded as a player loads them, through the whole game: the
// quick-load key over a level the quick save does not belong to, and a
// save taken up from the campaign map with the selection marks as they
// were saved.
#include <SDL.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PlayedGameSupport.h"
#include "game/characters/KRElementActorPC.h"
#include "game/commands/KRGameInputTranslator.h"
#include "game/level/KRElement.h"
#include "game/level/KREngine.h"
#include "game/session/KRGame.h"
#include "game/session/KRPlayerProfileManager.h"

namespace {

// The key slots of the selection marks, Pellam's portrait, the quick save
// and the quick load.
constexpr uint16_t kMarksSlot = 20;
constexpr uint16_t kPellamSlot = 2;
constexpr uint16_t kQuickSaveSlot = 27;
constexpr uint16_t kQuickLoadSlot = 28;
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

// The level is past its start: nobody is locked out.
bool Playable(const PlayedFrame& f) {
    const KREngine* engine = KREngine::mpEngine;
    return f.inLevel && engine != nullptr && engine->mbUserLocked == 0 && engine->mbCutScene == 0;
}

std::string QuickSavePath() {
    const KRPlayerProfile* profile = KRPlayerProfileManager::mInstance.GetActiveProfile();
    return profile != nullptr ? profile->GetSaveGameDirectory() + "quicksave" : std::string();
}

class QuickLoadPlayedTest : public PlayedGameTest {};

// Quick-saved in "Level_00", the quick-load key pressed 80 frames into
// "Level_01" before a quick save there: the box says the quick save
// belongs to another level, and "Level_01" goes on from where it was, with
// its elements and its selection, not from its start.
TEST_F(QuickLoadPlayedTest, TheQuickSaveOfAnotherLevelLeavesTheLevelRunning) {
    Campaign({"Level_00", "Level_01"});
    Profile(0, 0);
    std::vector<PlayedStep> steps = PlayFromTheMainMenu();
    steps.push_back({"Level_00 plays", Playable, {}});
    for (PlayedStep& step : PressSlotKey("the quick-save key", kQuickSaveSlot, 5)) steps.push_back(std::move(step));
    auto saved = std::make_shared<bool>(false);
    steps.push_back(AfterLevelFrames("saved", 3, [saved] { *saved = QLFile::Exists(QuickSavePath()); }));
    for (PlayedStep& step : LeaveTheLevel()) steps.push_back(std::move(step));
    steps.push_back(QuitFromTheMainMenu());
    Run(std::move(steps));
    ASSERT_TRUE(*saved) << "no quick save in Level_00";

    // The player has won the first episode: the map goes on with the second.
    Profile(1, 1);
    mLog.Clear();
    auto before = std::make_shared<LevelSeen>();
    auto after = std::make_shared<LevelSeen>();
    auto shown = std::make_shared<std::wstring>();
    auto level = std::make_shared<std::string>();
    steps = PlayFromTheMainMenu();
    steps.push_back({"Level_01 plays", Playable, {}});
    for (PlayedStep& step : PressSlotKey("Pellam's portrait key", kPellamSlot, 1)) steps.push_back(std::move(step));
    for (PlayedStep& step :
         PressSlotKey("80 frames on: the quick-load key", kQuickLoadSlot, 77, [before] { *before = SeeLevel(); }))
        steps.push_back(std::move(step));
    steps.push_back(OnPlayedScreen("the message box: OK", KRMenuScreenConfirmation, [shown] {
        *shown = KRMenu::mpInstance->mwstrShownMessage;
        PushEvents(Tap(SDL_SCANCODE_RIGHT));
        PushEvents(Tap(SDL_SCANCODE_RETURN));
    }));
    steps.push_back(AfterLevelFrames("five frames on", 5, [after, level] {
        *after = SeeLevel();
        *level = KRGame::mpInstance->mstrLevelName;
    }));
    for (PlayedStep& step : LeaveTheLevel()) steps.push_back(std::move(step));
    steps.push_back(QuitFromTheMainMenu());
    Run(std::move(steps));

    EXPECT_EQ(*shown, L"The saved game \"quicksave\" belongs to another level and was not loaded.");
    EXPECT_EQ(*level, "Level_01");
    EXPECT_GE(before->tick, 80u);
    EXPECT_GT(after->tick, before->tick) << "the level goes on, not from its start";
    EXPECT_FALSE(before->elements.empty());
    EXPECT_EQ(after->elements, before->elements);
    ASSERT_EQ(before->selection.size(), 1u) << "Pellam selected";
    EXPECT_EQ(after->selection, before->selection);
    EXPECT_EQ(mLog.Count("QuickSave failed ! ('quicksave' belongs to another level)"), 1u);
}

// Saved with the selection marks off, the game taken up from the campaign
// map comes back with them off: the key translator has them as saved, and
// the locker shows its plain look.
TEST_F(QuickLoadPlayedTest, TheMapLoadsASaveWithItsSelectionMarks) {
    Campaign({"Level_00"});
    Profile(0, 0);
    auto off = std::make_shared<uint32_t>(0);
    auto loaded = std::make_shared<std::string>();
    auto marks = std::make_shared<int>(-1);
    auto look = std::make_shared<uint32_t>(0);
    std::vector<PlayedStep> steps = PlayFromTheMainMenu();
    steps.push_back({"Level_00 plays", Playable, {}});
    for (PlayedStep& step : PressSlotKey("the marks key", kMarksSlot, 5)) steps.push_back(std::move(step));
    for (PlayedStep& step : PressSlotKey("the quick-save key", kQuickSaveSlot, 3, [off] {
             *off = KRGame::mpInstance->mtoggleLocker.mRenderer.mulResource;
         }))
        steps.push_back(std::move(step));
    steps.push_back(AfterLevelFrames("saved", 3, {}));
    for (PlayedStep& step : LeaveTheLevel()) steps.push_back(std::move(step));
    for (PlayedStep& step : PlayFromTheMainMenu()) steps.push_back(std::move(step));
    steps.push_back(AfterLevelFrames(
        "loaded from the map: five frames on", 5,
        [loaded, marks, look] {
            *loaded = KRMenu::mpInstance->mstringSaveGameFile;
            *marks = KRGameInputTranslator::mpInstance->mRawInput.mubKey20Toggle;
            *look = KRGame::mpInstance->mtoggleLocker.mRenderer.mulResource;
        },
        2));
    for (PlayedStep& step : LeaveTheLevel()) steps.push_back(std::move(step));
    steps.push_back(QuitFromTheMainMenu());
    Run(std::move(steps));

    ASSERT_EQ(*off, kLockerPlain) << "the marks key hid the marks";
    EXPECT_EQ(*loaded, "quicksave");
    EXPECT_EQ(*marks, 0) << "the marks as saved";
    EXPECT_EQ(*look, kLockerPlain);
}

}  // namespace

// "Level_01"'s intro played by the game loop on a copy of the demo data:
// the player is locked out while the camera travels and Pellam speaks,
// the cut-scene's start is saved, and the squad is his again after; so
// too "Level_02"'s, over the mill yard's gate; a
// cut-scene end with skip data in generation mode ends the loop; an intro
// played through once can be skipped from the briefing menu.
#include <gtest/gtest.h>

#include <cmath>

#include "CampaignTestSupport.h"
#include "KRGameTestSupport.h"
#include "engine/QLFile.h"
#include "game/KRglobalOptions.h"
#include "game/level/KRDialogue.h"
#include "game/level/KREngine.h"
#include "game/session/KRGame.h"
#include "game/session/KRGameMenuInterface.h"
#include "game/session/KRPlayerProfile.h"
#include "platform/zarsdlfw.h"

namespace {

const std::string kFarmyardSkipData = "Data\\Levels\\Briefing\\Level_01_Intro";

// What the frames of the intro showed.
struct IntroSeen {
    int frames = 0;
    bool lockedAtStart = false, cutScene = false, dialogue = false, ended = false, unlockedAtEnd = false;
    float farthest = 0.0f;
    QLGeoPoint2D start;
};
IntroSeen gSeen;

void WatchIntro() {
    KREngine& engine = *KREngine::mpEngine;
    if (gSeen.frames++ == 0) {
        gSeen.start = engine.mpointView;
        gSeen.lockedAtStart = engine.mbUserLocked != 0;
    }
    gSeen.cutScene = gSeen.cutScene || engine.mbCutScene != 0;
    gSeen.dialogue = gSeen.dialogue || (KRDialogue::mpDialogue != nullptr && KRDialogue::mpDialogue->mbPlaying);
    gSeen.farthest = std::fmax(gSeen.farthest, std::hypot(engine.mpointView.x - gSeen.start.x,
                                                          engine.mpointView.y - gSeen.start.y));
    if (engine.mbCutSceneEnded && !gSeen.ended) {
        gSeen.ended = true;
        gSeen.unlockedAtEnd = engine.mbUserLocked == 0 && engine.mbCutScene == 0;
        zarsdlfw_quit = 1;
    }
}

class KRGameIntroTest : public KRGameTest {
protected:
    void SetUp() override {
        KRGameTest::SetUp();
        gSeen = IntroSeen{};
    }
    void TearDown() override {
        zarsdlfw_quit = 0;
        KRGameTest::TearDown();
    }
};

TEST_F(KRGameIntroTest, TheFarmyardOpensWithPellamsIntro) {
    KRGame& game = Game("Level_01");
    ASSERT_TRUE(game.mbLevelLoaded);
    zarsdlfw_frame_hook = WatchIntro;
    Watchdog watchdog(90, true);
    EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(watchdog.Cancel()) << "the intro did not end";
    EXPECT_TRUE(gSeen.lockedAtStart);
    EXPECT_TRUE(gSeen.cutScene);
    EXPECT_TRUE(gSeen.dialogue) << "Pellam's lines";
    EXPECT_GT(gSeen.farthest, 300.0f) << "the camera travels to the lane";
    EXPECT_TRUE(gSeen.ended);
    EXPECT_TRUE(gSeen.unlockedAtEnd);
    EXPECT_TRUE(QLFile::Exists(KRGame::SaveFolder() + "Briefing_Current")) << "the cut-scene's start is saved";
    KREngine& engine = *game.mpEngine;
    engine.StateSelectActor(2);
    ASSERT_EQ(engine.mlistSelection.Count(), 1);
    EXPECT_EQ(engine.mlistSelection[0], engine.mpPellam);
}

// "Level_02" opens with its intro too: locked out while the camera travels
// to the barred gate and Brannock and Pellam speak, the view back where
// the level opened, on Brannock, and the squad the player's again.
TEST_F(KRGameIntroTest, TheMillYardOpensWithTheGatesIntro) {
    KRGame& game = Game("Level_02");
    ASSERT_TRUE(game.mbLevelLoaded);
    zarsdlfw_frame_hook = WatchIntro;
    Watchdog watchdog(90, true);
    EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(watchdog.Cancel()) << "the intro did not end";
    EXPECT_TRUE(gSeen.lockedAtStart);
    EXPECT_TRUE(gSeen.cutScene);
    EXPECT_TRUE(gSeen.dialogue) << "Brannock's and Pellam's lines";
    EXPECT_GT(gSeen.farthest, 200.0f) << "the camera travels to the gate";
    EXPECT_TRUE(gSeen.ended);
    EXPECT_TRUE(gSeen.unlockedAtEnd);
    KREngine& engine = *game.mpEngine;
    EXPECT_LT(std::hypot(engine.mpointView.x - gSeen.start.x, engine.mpointView.y - gSeen.start.y), 2.0f)
        << "the camera back on Brannock";
    engine.StateSelectActor(1);
    ASSERT_EQ(engine.mlistSelection.Count(), 1);
    EXPECT_EQ(engine.mlistSelection[0], engine.mpBrannock);
}

// Nothing sets the generation option: a run given it stops at the
// cut-scene's end, the name cleared, the skip data written into the data
// folder (where the game ships it) and the path finder left running.
TEST_F(KRGameIntroTest, GeneratingSkipDataEndsTheLoopAtTheCutScenesEnd) {
    KRGame& game = Game("Level_01");
    ASSERT_TRUE(game.mbLevelLoaded);
    ASSERT_EQ(game.mpEngine->mstrSavedText, kFarmyardSkipData) << "named by the level's script";
    gGlobalOptions.mbGenerateSkipData = 1;
    zarsdlfw_frame_hook = [] {
        // The loop leaves by itself at the end.
        ++gSeen.frames;
    };
    Watchdog watchdog(90, true);
    EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(watchdog.Cancel());
    EXPECT_EQ(game.mpEngine->mbCutSceneEnded, 1);
    EXPECT_TRUE(game.mpEngine->mstrSavedText.empty());
    EXPECT_TRUE(WorkerRuns());
    EXPECT_TRUE(QLFile::Exists(kFarmyardSkipData));
    EXPECT_FALSE(QLFile::Exists(KRGame::SaveFolder() + SkipDataSaveName(kFarmyardSkipData)));
}

// The briefing menu: notes its kind and whether its skip button can be
// pressed (the briefing form enables it when the skip data is found),
// asks to skip once, then leaves.
class IntroSkipMenu : public KRGameMenuInterface {
public:
    bool DisplayGameMenu(KRInGameMenuCode code, KRrawInput*, bool) override {
        codes.push_back(code);
        const KREngine* engine = KREngine::mpEngine;
        skipEnabled.push_back(engine != nullptr && !FindSkipData(engine->mstrSavedText).empty());
        if (codes.size() > 1) return false;
        request = KRMenuRequestSkipBriefing;
        return true;
    }
    bool DisplayDebriefing(bool) override { return false; }
    uint16_t DisplayPauseMenu() override { return 0; }
    bool SerializeObjectives(QLFile&) override { return true; }
    bool TakeSaveTitle(std::wstring&) override { return false; }
    bool GetLoadRequest(std::string&) const override { return false; }
    void ClearLoadRequest() override {}
    uint16_t GetRequest(uint16_t& level, std::string& file) const override {
        level = 0;
        file.clear();
        return request;
    }
    void ClearRequest() override { request = KRMenuRequestNone; }

    std::vector<KRInGameMenuCode> codes;
    std::vector<bool> skipEnabled;
    uint16_t request = KRMenuRequestNone;
};

// What a run that opens the menu during the intro saw.
struct SkipSeen {
    IntroSkipMenu* menu = nullptr;
    int frames = 0;
    bool asked = false, recorded = false;
    QLGeoPoint2D start, atMenu, after;
    bool lockedAfter = true, cutSceneAfter = true, dialogueAfter = true, endedAfter = false;
    std::string nameAfter;
};
SkipSeen gSkip;

// The menu key once the cut-scene's camera is well on its way; the frame after the
// menu, what the skip left, then the window closes.
void AskToSkipTheIntro() {
    KREngine& engine = *KREngine::mpEngine;
    if (gSkip.frames++ == 0) gSkip.start = engine.mpointView;
    if (!gSkip.asked && engine.mbCutScene != 0 &&
        std::hypot(engine.mpointView.x - gSkip.start.x, engine.mpointView.y - gSkip.start.y) > 100.0f) {
        gSkip.asked = true;
        gSkip.atMenu = engine.mpointView;
        PushEvents(Tap(SDL_SCANCODE_ESCAPE));
    } else if (gSkip.menu->codes.size() == 1 && !gSkip.recorded) {
        gSkip.recorded = true;
        gSkip.after = engine.mpointView;
        gSkip.lockedAfter = engine.mbUserLocked != 0;
        gSkip.cutSceneAfter = engine.mbCutScene != 0;
        gSkip.endedAfter = engine.mbCutSceneEnded != 0;
        gSkip.dialogueAfter = KRDialogue::mpDialogue != nullptr && KRDialogue::mpDialogue->mbPlaying;
        gSkip.nameAfter = engine.mstrSavedText;
        zarsdlfw_quit = 1;
    }
}

class KRGameIntroSkipTest : public KRGameIntroTest {
protected:
    void SetUp() override {
        KRGameIntroTest::SetUp();
        gSkip = SkipSeen{};
        gSkip.menu = &mSkipMenu;
    }
    IntroSkipMenu mSkipMenu;
};

// Played through once, the farmyard's intro leaves its end as skip data
// in the profile's save folder (the data folder may be read-only); the
// next time, the briefing menu's skip is offered and lands where the
// intro ends: the squad the player's, no line spoken, the camera back.
TEST_F(KRGameIntroSkipTest, APlayedIntroIsSkippedToItsEndNextTime) {
    static QLGeoPoint2D endView;
    {
        KRGame& game = Game("Level_01");
        ASSERT_TRUE(game.mbLevelLoaded);
        ASSERT_EQ(game.mpEngine->mstrSavedText, kFarmyardSkipData);
        EXPECT_TRUE(FindSkipData(kFarmyardSkipData).empty()) << "nothing shipped, nothing played yet";
        zarsdlfw_frame_hook = [] {
            KREngine& engine = *KREngine::mpEngine;
            // The end is saved at the input pass after the tick that ends it.
            if (engine.mbCutSceneEnded && engine.mstrSavedText.empty()) {
                endView = engine.mpointView;
                zarsdlfw_quit = 1;
            }
        };
        Watchdog watchdog(90, true);
        EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
        EXPECT_FALSE(watchdog.Cancel()) << "the intro did not end";
        zarsdlfw_quit = 0;
    }
    const std::string own = KRGame::SaveFolder() + SkipDataSaveName(kFarmyardSkipData);
    EXPECT_TRUE(QLFile::Exists(own));
    EXPECT_EQ(FindSkipData(kFarmyardSkipData), own);
    EXPECT_FALSE(QLFile::Exists(kFarmyardSkipData)) << "the data folder is left alone";

    // One level at a time, as the outer loop plays them.
    mGame.reset();
    mLog.Clear();
    KRGame& game = Game("Level_01");
    ASSERT_TRUE(game.mbLevelLoaded);
    zarsdlfw_frame_hook = AskToSkipTheIntro;
    Watchdog watchdog(90, true);
    EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(watchdog.Cancel());
    ASSERT_TRUE(gSkip.asked) << "the camera never left Pellam";
    ASSERT_EQ(mSkipMenu.codes.size(), 1u);
    EXPECT_EQ(mSkipMenu.codes[0], KRInGameMenuCodeBriefing);
    EXPECT_TRUE(mSkipMenu.skipEnabled[0]);
    ASSERT_TRUE(gSkip.recorded);
    EXPECT_FALSE(gSkip.lockedAfter);
    EXPECT_FALSE(gSkip.cutSceneAfter);
    EXPECT_TRUE(gSkip.endedAfter);
    EXPECT_FALSE(gSkip.dialogueAfter);
    EXPECT_TRUE(gSkip.nameAfter.empty()) << "past the intro, nothing more to skip";
    EXPECT_LT(std::hypot(gSkip.after.x - endView.x, gSkip.after.y - endView.y), 2.0f) << "where the intro ends";
    EXPECT_GT(std::hypot(gSkip.atMenu.x - endView.x, gSkip.atMenu.y - endView.y), 50.0f);
    EXPECT_EQ(mLog.Count("No skip data"), 0u);
    EXPECT_EQ(mLog.Count("STRENG VERBOTEN"), 0u) << testing::PrintToString(mLog.Lines());
}

// Never played through, the mill yard's intro offers no skip: the button
// stays off, and a skip asked all the same is reported and the intro
// goes on.
TEST_F(KRGameIntroSkipTest, AnIntroWithoutSkipDataCannotBeSkipped) {
    KRGame& game = Game("Level_02");
    ASSERT_TRUE(game.mbLevelLoaded);
    ASSERT_EQ(game.mpEngine->mstrSavedText, "Data\\Levels\\Briefing\\Level_02_Intro")
        << testing::PrintToString(mLog.Lines());
    zarsdlfw_frame_hook = AskToSkipTheIntro;
    Watchdog watchdog(90, true);
    EXPECT_EQ(game.GameLoop(), KRGame::kToMenus);
    EXPECT_FALSE(watchdog.Cancel());
    ASSERT_EQ(mSkipMenu.codes.size(), 1u);
    EXPECT_EQ(mSkipMenu.codes[0], KRInGameMenuCodeBriefing);
    EXPECT_FALSE(mSkipMenu.skipEnabled[0]);
    EXPECT_EQ(mLog.Count("No skip data found, name was Data\\Levels\\Briefing\\Level_02_Intro"), 1u);
    ASSERT_TRUE(gSkip.recorded);
    EXPECT_TRUE(gSkip.lockedAfter) << "the intro goes on";
    EXPECT_TRUE(gSkip.cutSceneAfter);
}

}  // namespace

// "Level_01"'s intro played by the game loop on a copy of the demo data:
// the player is locked out while the camera travels and Pellam speaks,
// the cut-scene's start is saved, and the squad is his again after; so
// too "Level_02"'s, over the mill yard's gate; a
// cut-scene end with skip data in generation mode ends the loop.
#include <gtest/gtest.h>

#include <cmath>

#include "CampaignTestSupport.h"
#include "KRGameTestSupport.h"
#include "engine/QLFile.h"
#include "game/KRglobalOptions.h"
#include "game/level/KRDialogue.h"
#include "game/level/KREngine.h"
#include "game/session/KRGame.h"
#include "platform/zarsdlfw.h"

namespace {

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

// Nothing sets the generation option or the skip-data name yet: a run
// given both stops at the cut-scene's end, the name cleared and the path
// finder left running for the save that would follow.
TEST_F(KRGameIntroTest, GeneratingSkipDataEndsTheLoopAtTheCutScenesEnd) {
    KRGame& game = Game("Level_01");
    ASSERT_TRUE(game.mbLevelLoaded);
    game.mpEngine->mstrSavedText = "Intro_Skip";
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
}

}  // namespace

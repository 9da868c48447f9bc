// The debriefings and the briefing's restore over the demo level ("Level_00") with the demo data's fonts and pictures
// at 1024 x 768, driven through pushed SDL events from the shell's
// per-frame hook once the screen asked for has held a few frames.
#include <SDL.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../session/KRGameTestSupport.h"
#include "LogCapture.h"
#include "MenuTestSupport.h"
#include "game/commands/KRGameInputTranslator.h"
#include "game/level/KRDialogue.h"
#include "game/level/KREngine.h"
#include "game/menus/KRMenu.h"
#include "game/session/KRCustomSaveGame.h"
#include "game/session/KRGame.h"
#include "game/session/KRPlayerProfileManager.h"
#include "platform/zarsdlfw.h"
#include "ui/input/QLKeyCodes.h"
#include "ui/input/QLThreadedInput.h"

namespace {

namespace fs = std::filesystem;


struct Action {
    KRMenuScreen screen;
    std::function<void()> act;
};

class MenuSavesTest : public KRGameTest {
protected:
    void SetUp() override {
        KRGameTest::SetUp();
        gGlobalOptions.mstrSavePrefix = zarsdlfw_get_pref_path();
        mFactor = vardello_mouse_factor;
        vardello_mouse_factor = 1.0f;
        Game();
        ASSERT_TRUE(mGame->mbLevelLoaded);
        mMenu.emplace(&mInput);
        mMenu->mpDrawManager = &mManager;
        mMenu->mpResourceManager = &*mResources;
        mMenu->mpCampaignManager = nullptr;
        mProfile->mulCurrentLevel = 0;
        gTest = this;
        zarsdlfw_frame_hook = [] { gTest->Frame(); };
    }
    void TearDown() override {
        zarsdlfw_frame_hook = nullptr;
        gTest = nullptr;
        vardello_mouse_factor = mFactor;
        KRGameTest::TearDown();
    }

    // Each action waits for its screen to hold 4 frames, then acts.
    void Script(std::vector<Action> actions) {
        mActions = std::move(actions);
        mNext = 0;
        mHeld = 0;
        mShown = KRMenuScreenNone;
    }
    void Frame() {
        const auto screen =
            static_cast<KRMenuScreen>(KRMenu::mpInstance != nullptr ? KRMenu::mpInstance->muwScreen : 0);
        mHeld = screen == mShown ? mHeld + 1 : 0;
        mShown = screen;
        if (mNext >= mActions.size()) {
            if (++mIdle == 300) PushEvent(QuitEvent());
            return;
        }
        if (screen != mActions[mNext].screen || mHeld < 4) return;
        mHeld = 0;
        mIdle = 0;
        mActions[mNext++].act();
    }
    bool AllRan() const { return mNext == mActions.size(); }

    static std::function<void()> Keys(std::vector<SDL_Scancode> keys) {
        return [keys] {
            for (SDL_Scancode key : keys) PushEvents(Tap(key));
        };
    }
    // As the game loop leaves it before the menu: the pointer on, no
    // dialogue holding the save back.
    template <typename Screen>
    bool RunScreen(Screen&& screen) {
        QLThreadedInput::SetMouseEnabled(true);
        if (KRDialogue::mpDialogue != nullptr) KRDialogue::mpDialogue->SkipDialogue();
        return RunModal(std::forward<Screen>(screen), 120);
    }

    static inline MenuSavesTest* gTest = nullptr;
    std::vector<Action> mActions;
    size_t mNext = 0;
    int mHeld = 0, mIdle = 0;
    KRMenuScreen mShown = KRMenuScreenNone;
    float mFactor = 1.0f;
};

// A briefing never saved in this level cannot be restored.
TEST_F(MenuSavesTest, RestoringABriefingNeverSavedAnswersFalse) {
    EXPECT_FALSE(mGame->mpEngine->RestoreBriefing());
    EXPECT_TRUE(mGame->mpEngine->SaveStateBeforeBriefing());
    EXPECT_TRUE(mGame->mpEngine->RestoreBriefing());
}

// A victory whose condition text the level never chose reports it and ends
// with any key; on the defeat screen the quick-load key, with a quick save,
// asks for it in the profile's level.
TEST_F(MenuSavesTest, TheDebriefingsEndByKeyOrByTheQuickLoad) {
    mGame->mpEngine->mulVictoryDefeatText = 0xFFFF;
    {
        LogCapture log;
        Script({{KRMenuScreenDebriefing, Keys({SDL_SCANCODE_SPACE})}});
        EXPECT_TRUE(RunScreen([this] { return mMenu->DisplayDebriefing(true); }));
        EXPECT_EQ(log.Count("Index is out of range for victory condition"), 1u);
    }
    ASSERT_TRUE(mGame->mpEngine->Serialize("quicksave", nullptr, true));
    KRGameInputTranslator::mpInstance->mauwKeys[28] = kKeyP;
    mProfile->mulCurrentLevel = 0;
    mMenu->muwRequest = KRMenuRequestNone;
    Script({{KRMenuScreenDebriefing, Keys({SDL_SCANCODE_P})}});
    EXPECT_TRUE(RunScreen([this] { return mMenu->DisplayDebriefing(false); }));
    EXPECT_EQ(mMenu->muwRequest, KRMenuRequestLoadGame);
    EXPECT_EQ(mMenu->mstringSaveGameFile, "quicksave");
    EXPECT_EQ(mMenu->muwRequestedLevel, 0);
}

}  // namespace

// The game object on a copy of the demo data ("Level_00"), with the
// active profile, its key preset 0, a 1024 x 768 screen, the game's three
// resource files and the sound; each test builds its game with Game().
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "CampaignTestSupport.h"
#include "FolderCopy.h"
#include "LogCapture.h"
#include "MenuTestSupport.h"
#include "engine/QLResourceManager.h"
#include "game/KRglobalOptions.h"
#include "game/VardelloWinMain.h"
#include "game/level/KRManagerFactory.h"
#include "game/menus/KRMenu.h"
#include "game/session/KRGame.h"
#include "game/session/KRPlayerProfileManager.h"
#include "game/sound/KRSound.h"
#include "game/spatial/KRPathFinder.h"
#include "platform/RMIX.h"
#include "platform/zarsdlfw.h"

class KRGameTest : public ScreenFolderTest {
protected:
    // The screen the game opens for a new profile; the pointer is kept on it.
    KRGameTest() : ScreenFolderTest(1024, 768) {}

    static void SetUpTestSuite() { ASSERT_EQ(RMIX_init(nullptr, nullptr, nullptr), 0) << "SDL_AUDIODRIVER=dummy?"; }
    static void TearDownTestSuite() { RMIX_exit(); }

    void SetUp() override {
        ScreenFolderTest::SetUp();
        mOptions = gGlobalOptions;
        gGlobalOptions.SetDefaults();
        CopyFolderTree(VARDELLO_DEMO_DATA, mRoot);
        VardelloRegisterEngineCreators();
        KRPlayerProfileManager& profiles = KRPlayerProfileManager::mInstance;
        ASSERT_TRUE(profiles.Load());
        mProfile = profiles.GetActiveProfile();
        ASSERT_NE(mProfile, nullptr);
        mProfile->mKeyConfig.SetToPreset(0);
        Resolution(1024, 768);
        mResources.emplace();
        mResources->AttachResourceFile("Data\\Interface\\default.res");
        mResources->AttachResourceFile("Data\\Interface\\Texts.res");
        // The speakers' wave table, as the game attaches it: the levels'
        // exclamation lists index it.
        mResources->AttachResourceFile("Data\\Sounds\\Expressions\\Expressions.res");
        mSound.emplace(0);
        std::string error;
        mSound->Initialize(error);
    }

    void TearDown() override {
        zarsdlfw_frame_hook = nullptr;
        mGame.reset();
        mMenu.reset();
        mSound.reset();
        mResources.reset();
        KRManagerFactory::UnregisterAll();
        gGlobalOptions = mOptions;
        ScreenFolderTest::TearDown();
    }

    // The profile's resolution and the screen switched to it, as the
    // options screen switches it.
    void Resolution(uint16_t width, uint16_t height) {
        mProfile->mGraphicConfig.mvectorResolution = QLGeoVector2D(width, height);
        mManager.SwitchScreen(width, height);
    }

    KRGame& Game(const std::string& level = "Level_00") {
        // As the outer loop sets it: the level's script reads its strings by it.
        gGlobalOptions.mstrLevelName = level;
        mGame = std::make_unique<KRGame>(level, &mInput, &*mSound, &*mResources);
        return *mGame;
    }

    // The path finder's worker runs.
    static bool WorkerRuns() { return KRPathFinder::mubStatus.load() != 0; }

    KRglobalOptions mOptions;
    KRPlayerProfile* mProfile = nullptr;
    std::optional<QLResourceManager> mResources;
    std::optional<KRSound> mSound;
    std::optional<KRMenu> mMenu;
    std::unique_ptr<KRGame> mGame;
    LogCapture mLog;
};


// The game object of one demo level for the benchmarks: the interface
// resources, the sound on SDL's dummy driver (when the mixer starts) and the
// level, torn down with everything they registered. The caller sets the
// current folder and the global options' defaults first; the shell must
// have started.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/QLDrawManager.h"
#include "engine/QLFile.h"
#include "engine/QLResourceManager.h"
#include "game/KRglobalOptions.h"
#include "game/VardelloWinMain.h"
#include "game/level/KRElementFactory.h"
#include "game/level/KRManagerFactory.h"
#include "game/session/KRGame.h"
#include "game/session/KRPlayerProfileManager.h"
#include "game/sound/KRSound.h"
#include "geometry/QLGeoVector2D.h"
#include "platform/RMIX.h"
#include "platform/zarsdlfw.h"
#include "ui/input/QLThreadedInput.h"

struct BenchDemoGame {
    BenchDemoGame() {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        mbMixer = RMIX_init(nullptr, nullptr, nullptr) == 0;
    }
    ~BenchDemoGame() {
        mpGame.reset();
        mpSound.reset();
        mpResources.reset();
        KRManagerFactory::UnregisterAll();
        KRElementFactory::Unregister(0x1001);
        KRElementFactory::Unregister(0x0002);
        QLFile::CloseAllArchives();
        QLFile::mvectorAlternatePath.clear();
        if (mbMixer) RMIX_exit();
    }
    BenchDemoGame(const BenchDemoGame&) = delete;
    BenchDemoGame& operator=(const BenchDemoGame&) = delete;

    // Opens the screen and loads the level as the game starts one: the
    // level's name in the global options (its script reads its strings by
    // it), the active profile (whose settings the characters' speech and
    // the keys read), its saves in the shell's preferences folder, and the
    // interface's resource files. Without a profile no game is made.
    void Start(const char* level, int width, int height) {
        gGlobalOptions.mstrLevelName = level;
        gGlobalOptions.mstrSavePrefix = zarsdlfw_get_pref_path();
        KRPlayerProfileManager& profiles = KRPlayerProfileManager::mInstance;
        if (!profiles.Load() || profiles.GetActiveProfile() == nullptr) return;
        KRPlayerProfile& profile = *profiles.GetActiveProfile();
        profile.mKeyConfig.SetToPreset(0);
        profile.mGraphicConfig.mvectorResolution =
            QLGeoVector2D(static_cast<float>(width), static_cast<float>(height));
        mManager.OpenScreen(width, height, 1);
        mpResources = std::make_unique<QLResourceManager>();
        VardelloAttachInterfaceResources(*mpResources);
        if (mbMixer) {
            mpSound = std::make_unique<KRSound>(0);
            std::string error;
            mpSound->Initialize(error);
        }
        mpGame = std::make_unique<KRGame>(level, &mInput, mpSound.get(), mpResources.get());
    }

    // The game made and its level loaded.
    bool Loaded() const { return mpGame != nullptr && mpGame->mbLevelLoaded; }

    bool mbMixer = false;
    QLDrawManager mManager;
    std::unique_ptr<QLResourceManager> mpResources;
    std::unique_ptr<KRSound> mpSound;
    QLThreadedInput mInput;
    std::unique_ptr<KRGame> mpGame;
};

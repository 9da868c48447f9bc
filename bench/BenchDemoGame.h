// The game object of one demo level for the benchmarks: the interface
// resources, the sound on SDL's dummy driver (when the mixer starts) and the
// level, torn down with everything they registered. The caller sets the
// current folder and the global options first.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/QLDrawManager.h"
#include "engine/QLFile.h"
#include "engine/QLResourceManager.h"
#include "game/level/KRElementFactory.h"
#include "game/level/KRManagerFactory.h"
#include "game/session/KRGame.h"
#include "game/sound/KRSound.h"
#include "platform/RMIX.h"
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

    // Opens the screen and loads the level.
    void Start(const char* level, int width, int height) {
        mManager.OpenScreen(width, height, 1);
        mpResources = std::make_unique<QLResourceManager>();
        for (const char* name : {"Data\\Interface\\default.res", "Data\\Interface\\Texts.res"})
            mpResources->AttachResourceFile(name);
        if (mbMixer) {
            mpSound = std::make_unique<KRSound>(0);
            std::string error;
            mpSound->Initialize(error);
        }
        mpGame = std::make_unique<KRGame>(level, &mInput, mpSound.get(), mpResources.get());
    }

    bool mbMixer = false;
    QLDrawManager mManager;
    std::unique_ptr<QLResourceManager> mpResources;
    std::unique_ptr<KRSound> mpSound;
    QLThreadedInput mInput;
    std::unique_ptr<KRGame> mpGame;
};

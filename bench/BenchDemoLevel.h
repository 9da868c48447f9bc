// A demo level loaded whole for the benchmarks: a copy of the demo data in
// a scratch folder (the current folder while it lives), the active
// profile (whose save folder takes the saves), the interface resources and
// the sound on SDL's dummy driver. The shell must have started first.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <unistd.h>

#include "BenchDemoGame.h"
#include "engine/QLFile.h"
#include "game/KRglobalOptions.h"
#include "game/VardelloWinMain.h"
#include "game/level/KREngine.h"
#include "game/level/KRrawInput.h"
#include "game/session/KRGame.h"

struct BenchDemoLevel {
    // `tag` names the scratch folder; `demoData` is the built demo folder.
    BenchDemoLevel(const char* tag, const char* demoData, const char* level) {
        namespace fs = std::filesystem;
        mGame.emplace();
        mFolder = fs::temp_directory_path() / (std::string("vardello-") + tag + "-" + std::to_string(getpid()));
        fs::create_directories(mFolder);
        fs::copy(demoData, mFolder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::current_path(mFolder);
        QLFile::AddAlternatePath("");
        gGlobalOptions.SetDefaults();
        VardelloRegisterEngineCreators();
        mGame->Start(level, 1024, 768);
    }
    ~BenchDemoLevel() {
        // The game goes before its folder.
        mGame.reset();
        std::error_code ec;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
        std::filesystem::remove_all(mFolder, ec);
    }
    BenchDemoLevel(const BenchDemoLevel&) = delete;
    BenchDemoLevel& operator=(const BenchDemoLevel&) = delete;

    KREngine* Engine() const { return mGame && mGame->Loaded() ? mGame->mpGame->mpEngine : nullptr; }

    std::filesystem::path mFolder;
    std::optional<BenchDemoGame> mGame;
    KRrawInput mRecord{};
};

#include "FuzzFolder.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/QLDrawManager.h"
#include "engine/QLFile.h"
#include "platform/zarsdlfw.h"
#include "ShellStart.h"

namespace FuzzFolder {
namespace {

std::string gPrefPath;
std::filesystem::path gRoot;

void Quiet(void*, int, SDL_LogPriority, const char*) {}

void Remove() {
    std::error_code ec;
    std::filesystem::remove_all(gRoot, ec);
}

}  // namespace

void Enter() {
    if (!gRoot.empty()) return;
    namespace fs = std::filesystem;
    // A fixed folder keeps a run repeatable (paths reach the readers'
    // reports); without one, each process takes its own.
    const char* fixed = std::getenv("VARDELLO_FUZZ_FOLDER");
    gRoot = fixed != nullptr ? fs::path(fixed) : fs::temp_directory_path() / ("vardello-fuzz-" + std::to_string(getpid()));
    fs::create_directories(gRoot / "Prefs");
    fs::current_path(gRoot);
    gPrefPath = (gRoot / "Prefs").string() + "/";
    zarsdlfw_pref_path = gPrefPath;
    QLFile::AddAlternatePath("");
    if (std::getenv("VARDELLO_FUZZ_LOG") == nullptr) SDL_LogSetOutputFunction(&Quiet, nullptr);
    std::atexit(&Remove);
}

void Write(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, out) != size) std::abort();
    std::fclose(out);
}

const std::string& PrefPath() { return gPrefPath; }

QLDrawManager* StartScreen(uint16_t width, uint16_t height) {
    Enter();
    // The shell's user data stays in the scratch folder, under a fixed name
    // so a run repeats; the shell names its own preferences folder, which
    // gives way to ours. The software renderer draws in this thread: its
    // worker threads end at exit just as the leak checker stops every
    // thread to scan them, which crashed the checker's tracer on two cores.
    setenv("LP_NUM_THREADS", "0", 0);
    if (!ShellStart::Start("fuzz", ShellStart::kSourceData, {"vardello"}, gRoot / "Home")) std::abort();
    zarsdlfw_pref_path = gPrefPath;
    std::filesystem::current_path(gRoot);
    QLDrawManager* draw = new QLDrawManager();
    draw->OpenScreen(width, height, 1);
    return draw;
}

}  // namespace FuzzFolder

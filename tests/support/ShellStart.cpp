#include "ShellStart.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/zarsdlfw.h"

namespace ShellStart {

const char* const kSourceData = VARDELLO_SOURCE_DATA;

namespace {

std::filesystem::path gScratch;

void RemoveScratch() {
    std::error_code ec;
    if (!gScratch.empty()) std::filesystem::remove_all(gScratch, ec);
}

}  // namespace

bool Start(const std::string& name, const std::filesystem::path& dataFolder, const std::vector<std::string>& words,
           const std::filesystem::path& scratch) {
    namespace fs = std::filesystem;
    static int started = -1;
    if (started >= 0) return started == 1;
    gScratch = !scratch.empty() ? scratch : fs::temp_directory_path() / ("vardello-" + name + "-" + std::to_string(getpid()));
    fs::create_directories(gScratch);
    std::atexit(&RemoveScratch);
    setenv("XDG_DATA_HOME", gScratch.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Mesa's shader cache writes from a thread of its own, which Mesa joins
    // at exit just before the leak checker stops every thread to scan them;
    // under load that thread's end can overlap the scan, which crashed the
    // checker's tracer now and then. Without the cache no thread ends at
    // exit, and nothing is written to the user's cache folder.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    fs::current_path(dataFolder);
    std::vector<std::string> kept = words;
    std::vector<char*> argv;
    for (std::string& word : kept) argv.push_back(word.data());
    argv.push_back(nullptr);
    started = zarsdlfw_init(static_cast<int>(kept.size()), argv.data()) ? 1 : 0;
    // As the game ends: no thread of SDL's left for the leak check at exit.
    if (started == 1) std::atexit(&zarsdlfw_end_threads);
    return started == 1;
}

const std::filesystem::path& Scratch() { return gScratch; }

void Stop() {
    zarsdlfw_glteardown();
    RemoveScratch();
}

}  // namespace ShellStart

#include "FuzzFolder.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/QLDrawManager.h"
#include "engine/QLFile.h"
#include "platform/zarsdlfw.h"
#include "ShellStart.h"

namespace FuzzFolder {
namespace {

std::string gPrefPath;
std::filesystem::path gRoot;
bool gArgumentsTaken = false;
std::vector<std::string> gInputFiles, gCorpusFolders;
// The command line as libFuzzer reads it after the initialization.
std::vector<std::string> gArguments;
std::vector<char*> gArgumentPointers;

// libFuzzer's flags whose value is a path.
constexpr const char* kPathFlags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict="};

void Quiet(void*, int, SDL_LogPriority, const char*) {}

void Remove() {
    std::error_code ec;
    std::filesystem::remove_all(gRoot, ec);
}

}  // namespace

void TakeArguments(int* argc, char*** argv) {
    namespace fs = std::filesystem;
    gArgumentsTaken = true;
    gArguments.assign(*argv, *argv + *argc);
    bool artifactPlace = false;
    for (size_t i = 1; i < gArguments.size(); ++i) {
        std::string& word = gArguments[i];
        std::error_code error;
        if (word.empty() || word[0] != '-') {
            if (fs::is_regular_file(word, error)) {
                word = fs::absolute(word).string();
                gInputFiles.push_back(word);
            } else if (fs::is_directory(word, error)) {
                word = fs::absolute(word).string();
                gCorpusFolders.push_back(word);
            } else {
                std::fprintf(stderr, "%s: \"%s\" is no file or folder.\n", gArguments[0].c_str(), word.c_str());
                std::exit(1);
            }
            continue;
        }
        for (const char* flag : kPathFlags) {
            const size_t length = std::strlen(flag);
            if (word.compare(0, length, flag) != 0 || word.size() == length) continue;
            // A prefix keeps its last part: "out/crash-" stays a prefix.
            word = flag + fs::absolute(word.substr(length)).string();
            if (std::strcmp(flag, "-dict=") != 0) artifactPlace = true;
        }
    }
    if (!artifactPlace) gArguments.push_back("-artifact_prefix=" + fs::current_path().string() + "/");
    gArgumentPointers.clear();
    for (std::string& word : gArguments) gArgumentPointers.push_back(word.data());
    gArgumentPointers.push_back(nullptr);
    *argc = static_cast<int>(gArguments.size());
    *argv = gArgumentPointers.data();
}

const std::vector<std::string>& InputFiles() { return gInputFiles; }
const std::vector<std::string>& CorpusFolders() { return gCorpusFolders; }

void Enter() {
    if (!gRoot.empty()) return;
    // Names on the command line read from here on would miss what they name.
    if (!gArgumentsTaken) {
        std::fprintf(stderr, "FuzzFolder: the target's initialization must call FuzzFolder::TakeArguments first.\n");
        std::abort();
    }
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

void StillTime() {
    // A Saturday.
    static const zarsdlfw_still_time_t kStill = {40000, {2000, 1, 6, 1, 12, 0, 0, 0}};
    zarsdlfw_set_still_time(&kStill);
}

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

// libFuzzer's initialization for the targets that have none of their own.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FuzzFolder::TakeArguments(argc, argv);
    return 0;
}

// Every include in src/ points down the library order and down the game
// layer's own order (ARCHITECTURE.md); SDL and OpenGL headers stay in the
// platform library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The position in this list is the rank: a library may include itself and those before it, so
// inserting a name in the wrong place changes what is allowed.
const std::vector<std::string> kLibraries = {"platform", "engine", "geometry", "script", "ui", "game", "app"};

// Game-layer ranks: a file may include its own folder and any folder of a
// lower rank. scripting/ headers sit at the bottom, its sources at the top.
struct GameRank {
    const char* folder;
    int rank;
};
// Folders that share a rank, such as characters and objects at 7, may not include each other. A
// folder missing from this table gets -1 and is refused, so a new one has to be added here.
const GameRank kGameRanks[] = {
    {"base", 1},  // KRglobalOptions, Toolbox at the game root
    {"sound", 2},      {"spatial", 3},  {"sprite", 4},   {"level", 5},    {"actors", 6},
    {"characters", 7}, {"objects", 7},  {"npc", 8},      {"viewcone", 8}, {"villain", 9},
    {"commands", 10},  {"session", 11}, {"menus", 12},
};
// Being below base's 1, these headers can be included from every ranked game folder, but may
// themselves include no game folder other than their own.
constexpr int kScriptingHeaderRank = 0;
// Scripting sources and VardelloWinMain share this rank under different folder names, so neither
// may include the other.
constexpr int kTopRank = 13;  // scripting sources, VardelloWinMain

int LibraryRank(const std::string& library) {
    for (size_t i = 0; i < kLibraries.size(); ++i)
        if (kLibraries[i] == library) return static_cast<int>(i);
    // -1 marks an unknown library, as 0 is the valid rank of platform.
    return -1;
}

// Folder and rank of a game-layer path relative to src/game/.
struct GamePlace {
    std::string folder;
    int rank = -1;
};
GamePlace PlaceInGame(const std::string& relative) {
    const auto slash = relative.find('/');
    if (slash == std::string::npos) {
        // rfind with position 0 tests for a prefix, so both the .h and the .cpp match. The test
        // must precede the base fallback, which takes any other file at the game root.
        if (relative.rfind("VardelloWinMain", 0) == 0) return {"main", kTopRank};
        return {"base", 1};
    }
    // Only the first folder counts; deeper ones take its rank.
    const std::string folder = relative.substr(0, slash);
    if (folder == "scripting") {
        // The suffix splits one folder in two: KRScript.cpp gets 13 and may include menus, while
        // KRScript.h gets 0 and may not even include sound.
        const bool header = relative.size() > 2 && relative.compare(relative.size() - 2, 2, ".h") == 0;
        return {header ? "scripting-headers" : "scripting-sources", header ? kScriptingHeaderRank : kTopRank};
    }
    for (const GameRank& r : kGameRanks)
        if (folder == r.folder) return {folder, r.rank};
    return {folder, -1};
}

}  // namespace

// What is wrong with `from` (a path under src/) including `target` (as
// written in the quotes); empty when the include is allowed.
std::string CheckInclude(const std::string& from, const std::string& target) {
    // The checks run from coarse to fine: the library order first, then, within game, the folder
    // order. The first broken rule supplies the message.
    const auto fromSlash = from.find('/');
    const std::string fromLibrary = from.substr(0, fromSlash);
    const auto targetSlash = target.find('/');
    if (targetSlash == std::string::npos) {
        // A bare name is only allowed for a header beside the including file.
        return target + " is not written with its folder";
    }
    const std::string targetLibrary = target.substr(0, targetSlash);
    const int fromRank = LibraryRank(fromLibrary);
    const int targetRank = LibraryRank(targetLibrary);
    if (fromRank < 0) return from + " is in no known library";
    // This must come before the comparison below: -1 is less than every valid rank, so an unknown
    // target would pass as a lower library.
    if (targetRank < 0) return target + " is in no known library";
    if (targetRank > fromRank) return fromLibrary + " may not include " + targetLibrary + " (" + target + ")";
    // Equal or descending library ranks are settled here; game files including game files go on to
    // the folder ranks.
    if (fromLibrary != "game" || targetLibrary != "game") return {};

    const GamePlace a = PlaceInGame(from.substr(fromSlash + 1));
    const GamePlace b = PlaceInGame(target.substr(targetSlash + 1));
    if (a.rank < 0) return from + " is in a game folder with no rank";
    if (b.rank < 0) return target + " is in a game folder with no rank";
    // The same-folder test has to precede the rank tests, or the equal-rank rule would refuse a
    // folder its own headers.
    if (a.folder == b.folder) return {};
    // A source includes its own header, wherever the rank rules put it.
    if (a.folder == "scripting-sources" && b.folder == "scripting-headers") return {};
    if (b.rank > a.rank) return "game/" + a.folder + " may not include game/" + b.folder + " (" + target + ")";
    // Example: npc including viewcone is 8 against 8 and is refused, while npc including objects,
    // 8 against 7, falls through to the empty result.
    if (b.rank == a.rank) return "game/" + a.folder + " and game/" + b.folder + " are of one rank (" + target + ")";
    return {};
}

// Takes the includes in angle brackets; those with neither prefix, such as the standard headers,
// pass from anywhere.
std::string CheckSystemInclude(const std::string& from, const std::string& target) {
    const bool platform = from.rfind("platform/", 0) == 0;
    if (platform) return {};
    // "SDL" has no slash so that it covers both SDL.h and SDL2/SDL.h; "GL/" names a folder.
    if (target.rfind("SDL", 0) == 0 || target.rfind("GL/", 0) == 0)
        return from + " includes " + target + ", which only the platform library may";
    return {};
}

// The tree test below passes on a tree without violations even if the rules refuse nothing, so the
// refusals are proved here on made-up paths.
TEST(IncludeOrderTest, TheRulesRefuseUpwardIncludes) {
    struct Case {
        const char* from;
        const char* target;
        bool allowed;
    };
    const Case cases[] = {
        {"engine/QLFile.cpp", "platform/RFILE.h", true},
        {"engine/QLFile.cpp", "ui/fonts/QLFont.h", false},
        {"engine/QLFile.cpp", "QLFile.h", false},
        {"ui/fonts/QLFont.cpp", "ui/input/QLInput.h", true},
        {"game/menus/KRMenu.cpp", "game/session/KRCampaign.h", true},
        {"game/session/KRGame.cpp", "game/menus/KRMenu.h", false},
        {"game/sound/KRSound.cpp", "game/level/KREngine.h", false},
        {"game/objects/KRObject.cpp", "game/characters/KRPellam.h", false},
        {"game/npc/KRNPC.cpp", "game/objects/KRObject.h", true},
        {"game/villain/KRVillain.cpp", "game/npc/KRNPC.h", true},
        {"game/npc/KRNPC.cpp", "game/villain/KRVillain.h", false},
        {"game/npc/KRNPC.cpp", "game/viewcone/KRCone.h", false},
        {"game/scripting/KRScript.h", "game/sound/KRSound.h", false},
        {"game/scripting/KRScript.cpp", "game/menus/KRMenu.h", true},
        {"game/scripting/KRScript.cpp", "game/scripting/KRScript.h", true},
        {"game/sound/KRSound.h", "game/scripting/VMCoreCustom.h", true},
        {"game/Toolbox.cpp", "game/session/KRGame.h", false},
        {"game/VardelloWinMain.cpp", "game/menus/KRMenu.h", true},
        {"app/main.cpp", "game/VardelloWinMain.h", true},
    };
    // Only whether the message is empty is compared, so its wording can change freely.
    for (const Case& c : cases)
        EXPECT_EQ(CheckInclude(c.from, c.target).empty(), c.allowed) << c.from << " -> " << c.target;
    EXPECT_FALSE(CheckSystemInclude("engine/QLDrawManager.cpp", "SDL2/SDL.h").empty());
    EXPECT_TRUE(CheckSystemInclude("platform/zarsdlfw.cpp", "GL/glew.h").empty());
}

TEST(IncludeOrderTest, EveryIncludeInTheSourceTreeFollowsTheOrder) {
    const fs::path src = fs::path(VARDELLO_SOURCE_DIR) / "src";
    ASSERT_TRUE(fs::is_directory(src)) << src;
    // Group 1 is the opening quote or bracket, which picks the checker, and group 2 the path. Only
    // blanks may precede the #, so an include after // isn't matched.
    const std::regex include(R"re(^\s*#\s*include\s*(["<])([^">]+)[">])re");
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        ++files;
        // generic_string gives forward slashes on every platform, which the searches for '/' rely
        // on.
        const std::string from = fs::relative(entry.path(), src).generic_string();
        std::ifstream in(entry.path());
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            // Counted before the skip below, so that the reported number is the true line in the
            // file.
            ++number;
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const std::string problem =
                m[1] == "\"" ? CheckInclude(from, m[2]) : CheckSystemInclude(from, m[2]);
            // EXPECT lets the walk go on, so one run reports every offending include.
            EXPECT_TRUE(problem.empty()) << from << ":" << number << ": " << problem;
        }
    }
    // A walk that found no sources would pass without checking anything; this bound makes it fail.
    EXPECT_GT(files, 100);
}

// Every source of src/ names itself in its log lines by its own path under
// src/ without the extension ("game/spatial/KRFastFindGrid"): its
// `k...Source` constants, the literal sources it hands to the reports, and
// the constants it hands them, which it defines itself (one shared by
// several files would give their line numbers under one file's name).
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The calls that take a source and a line, and what comes before that
// source in each.
const char* const kReportCalls[] = {"QLError", "QLNote", "ReportFailure", "SerializeMarker"};
const std::string kBeforeSource = R"re((?:QLError\s*\(\s*[^,()]+,|QLNote\s*\(|\w+\s*\((?:[^,()]+,)?)\s*)re";

// What is wrong with the source names of the file `path` (under src/),
// whose text is `text`; empty when nothing is. The expressions run on a
// line, or on the text from a call on, as a whole file takes them long.
std::vector<std::string> SourceNameProblems(const std::string& path, const std::string& text) {
    static const std::regex definition(R"re(\b(k\w*)\s*(?:\[\])?\s*=\s*"([^"]*)")re");
    static const std::regex literal(kBeforeSource + R"re("([^"]*)"\s*,)re");
    static const std::regex constant(kBeforeSource + R"re((k\w*)\s*,)re");
    const std::string own = path.substr(0, path.rfind('.'));
    std::vector<std::string> problems;
    std::set<std::string> defined;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.find('"') == std::string::npos) continue;
        for (std::sregex_iterator m(line.begin(), line.end(), definition), end; m != end; ++m) {
            const std::string name = (*m)[1];
            defined.insert(name);
            if (name.find("Source") != std::string::npos && (*m)[2] != own)
                problems.push_back(name + " is \"" + (*m)[2].str() + "\", not \"" + own + "\"");
        }
    }
    for (const char* call : kReportCalls) {
        for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
            if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_')) continue;
            const std::string from = text.substr(at, 400);
            std::smatch m;
            const auto flags = std::regex_constants::match_continuous;
            if (std::regex_search(from, m, literal, flags) && m[1] != own)
                problems.push_back("a report names \"" + m[1].str() + "\", not \"" + own + "\"");
            if (std::regex_search(from, m, constant, flags) && !defined.contains(m[1]))
                problems.push_back("a report names its source by " + m[1].str() + ", which the file does not define");
        }
    }
    return problems;
}

}  // namespace

TEST(SourceNamesTest, TheScannerFindsEachWayOfNamingTheSource) {
    struct Case {
        const char* path;
        const char* text;
        size_t problems;
    };
    const Case cases[] = {
        {"game/spatial/KRGrid.cpp", "const char kSource[] = \"game/spatial/KRGrid\";", 0},
        {"game/spatial/KRGrid.cpp", "const char kSource[] = \"KRGrid.cpp\";", 1},
        {"game/menus/KRMenu.h", "static constexpr const char* kMenuSource = \"code/Game/KRMenu\";", 1},
        {"game/npc/KRNPCRecords.cpp", "const char* const kRecordSource = \"game/npc/KRNPC\";", 1},
        {"ui/input/QLMouse.cpp", "QLError(false, \"ui/input/QLMouse\", __LINE__, \"x\");", 0},
        {"ui/input/QLMouse.cpp", "QLError(x > 2,\n    \"ui/QLMouse\", __LINE__, \"x\");", 1},
        {"game/sound/KRSoundConfig.cpp", "QLNote(\"code/Game/KRSoundConfig\", 12, \"x\");", 1},
        {"game/spatial/KRSeek.cpp", "KRtacticalRecord::SerializeMarker(file, \"game/spatial/KRSeek\", 1);", 0},
        {"game/spatial/KRSeek.cpp", "file.ReportFailure(\"KRSeek.cpp\", __LINE__);", 1},
        {"game/spatial/KRSeek.cpp", "ReportFailure(file, \"KRSeek\", __LINE__);", 1},
        {"game/menus/KRMenuOptions.cpp", "QLError(false, kMenuSource, __LINE__, \"x\");", 1},
        {"game/menus/KRMenuOptions.cpp",
         "const char* const kMenuSource = \"game/menus/KRMenuOptions\";\nQLError(false, kMenuSource, __LINE__, \"x\");",
         0},
        // A source handed on by a parameter is its caller's to name.
        {"engine/QLFile.cpp", "QLError(false, sourceFile, line, \"x\");", 0},
        {"game/level/KRnoise.h", "static constexpr uint16_t kNoSource = 0xFFFF;", 0},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> problems = SourceNameProblems(c.path, c.text);
        EXPECT_EQ(problems.size(), c.problems) << c.path << ": " << c.text
                                               << (problems.empty() ? "" : "\n" + problems.front());
    }
}

TEST(SourceNamesTest, EverySourceNamesItselfByItsPath) {
    const fs::path src = fs::path(VARDELLO_SOURCE_DIR) / "src";
    ASSERT_TRUE(fs::is_directory(src)) << src;
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        ++files;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string path = fs::relative(entry.path(), src).generic_string();
        for (const std::string& problem : SourceNameProblems(path, text)) ADD_FAILURE() << path << ": " << problem;
    }
    EXPECT_GT(files, 100);
}

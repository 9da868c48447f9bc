// The level's script strings: one a line of the ".stf" file beside the
// level file.
#include <string>
#include <vector>

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "game/KRglobalOptions.h"
#include "game/scripting/KRScript.h"

namespace {
const char* const kSource = "game/scripting/KRScriptStrings";

// Lines of any length, read a block at a time; a carriage return before
// the line feed stays, a zero byte ends the string, and a last line
// without its line feed is not a string.
std::vector<std::string> ReadLines(QLFile& file) {
    std::vector<std::string> lines;
    std::string line;
    char block[4096];
    for (;;) {
        const int got = file.Serialize2(block, static_cast<int>(sizeof block), false);
        if (got <= 0) break;
        for (int i = 0; i < got; ++i) {
            if (block[i] != '\n') {
                line.push_back(block[i]);
                continue;
            }
            lines.emplace_back(line.c_str());
            line.clear();
        }
    }
    file.Close();
    return lines;
}
}  // namespace

bool KRScript::LoadStringForScript() {
    const std::string name = gGlobalOptions.mstrLevelsFolder + "\\" + gGlobalOptions.mstrLevelName + ".stf";
    QLFile file;
    if (file.Open(name, QLFile::kRead) != QLFile::kNoError) {
        QLError(false, kSource, __LINE__, "Unable to read string for the script, unable to open the file");
        return false;
    }
    std::vector<std::string> lines = ReadLines(file);
    // Behind a translation, a line it leaves empty or lacks is the
    // untranslated one.
    QLFile untranslated;
    if (QLFile::IsTranslated() && untranslated.OpenUntranslated(name) == QLFile::kNoError) {
        const std::vector<std::string> own = ReadLines(untranslated);
        if (lines.size() < own.size()) lines.resize(own.size());
        for (size_t i = 0; i < own.size(); ++i)
            if (lines[i].empty()) lines[i] = own[i];
    }
    for (std::string& line : lines) marrayString.InsertLast(std::move(line));
    return true;
}

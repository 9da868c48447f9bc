// The level's script strings: the input is "Data\Levels\Level_00.stf",
// read as a level load reads it. Every string must be one line of the
// input, without its line feed, cut at a zero byte, and there are as many
// as the input has line feeds; the table is emptied again as the engine
// does between levels.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "FuzzFolder.h"
#include "game/KRglobalOptions.h"
#include "game/scripting/KRScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder::Enter();
    static const bool folder = std::filesystem::create_directories("data/levels") || true;
    (void)folder;
    gGlobalOptions.mstrLevelsFolder = "Data\\Levels";
    gGlobalOptions.mstrLevelName = "Level_00";
    FuzzFolder::Write("data/levels/level_00.stf", data, size);
    if (!KRScript::LoadStringForScript()) std::abort();

    size_t lines = 0, start = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != '\n') continue;
        if (static_cast<int>(lines) >= KRScript::marrayString.Count()) std::abort();
        const std::string& text = KRScript::marrayString[static_cast<int>(lines)];
        const size_t length = strnlen(reinterpret_cast<const char*>(data + start), i - start);
        if (text.size() != length || std::memcmp(text.data(), data + start, length) != 0) std::abort();
        ++lines;
        start = i + 1;
    }
    if (static_cast<int>(lines) != KRScript::marrayString.Count()) std::abort();
    KRScript::EmptyLevelTables();
    return 0;
}

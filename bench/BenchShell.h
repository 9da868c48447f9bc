// Shared by the benchmarks that draw: the shell, started in the source data
// folder (its shaders are read there), with preferences in a scratch folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/zarsdlfw.h"

// Starts the shell for the program `name`; its scratch folder is returned
// through `scratch`. The working folder is left in the data folder. False
// when the shell cannot start (no display). Call it once per run.
inline bool StartBenchShell(const char* name, std::filesystem::path* scratch = nullptr) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("vardello-" + std::string(name));
    fs::create_directories(folder);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    if (scratch != nullptr) *scratch = folder;
    fs::current_path(fs::path(__FILE__).parent_path().parent_path() / "data");
    static std::string program;
    program = name;
    char* argv[] = {program.data(), nullptr};
    return zarsdlfw_init(1, argv);
}

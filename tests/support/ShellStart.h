// Starting the zarsdlfw shell outside the game, for the tests, benchmarks
// and fuzz targets that draw or play sound: the working folder is a data
// folder holding "shaders/", the user's data (and so the preferences
// folder) goes to a scratch folder, sound to SDL's dummy driver unless the
// environment names another, and Mesa keeps no shader cache. Needs a
// display (xvfb-run without one).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ShellStart {

// The source tree's data folder, where the shaders are.
extern const char* const kSourceData;

// Starts the shell, once per process, as the program `words` (its first
// word is the program's name, the rest its command line) in `dataFolder`,
// which is left the working folder. The scratch folder becomes
// XDG_DATA_HOME and is removed at exit; without `scratch` it is named after
// `name` and the process, below the system's temporary folder. False when
// the shell does not start (no display). Later calls answer as the first.
bool Start(const std::string& name, const std::filesystem::path& dataFolder = kSourceData,
           const std::vector<std::string>& words = {"vardello"}, const std::filesystem::path& scratch = {});

// The started shell's scratch folder; empty before Start.
const std::filesystem::path& Scratch();

// Lets the shell's GL objects and context go and removes the scratch
// folder. SDL stays up, as the game leaves it: closing the display unloads
// Mesa's driver with allocations still in it, which the leak checker would
// count.
void Stop();

}  // namespace ShellStart

// Shared by the fuzz targets: one scratch working folder (with a
// preferences folder inside) for the whole run, searched with the empty
// prefix, and the error log kept quiet so the fuzzer is not slowed by it.
// The inputs and folders named on the command line are taken before any
// target moves there: a name relative to where the target was started, as
// scripts/fuzz prints a kept input, reads what it names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class QLDrawManager;

namespace FuzzFolder {

// Makes the inputs, folders and artifact paths named on the command line
// absolute, before the working folder moves; a crash's input is kept in the
// starting folder unless -artifact_prefix= says where. A name that is
// neither a file nor a folder ends the run with an error. The libFuzzer
// initialization of this library does it; a target with its own calls it
// first.
void TakeArguments(int* argc, char*** argv);
// The files named on the command line (inputs to run once), absolute.
const std::vector<std::string>& InputFiles();
// The folders named on the command line (corpora), absolute.
const std::vector<std::string>& CorpusFolders();
// Creates the folder and moves into it on the first call.
void Enter();
// Writes the input to `path` below the working folder (or an absolute path).
void Write(const std::string& path, const uint8_t* data, size_t size);
// The preferences folder, absolute, ending in "/".
const std::string& PrefPath();
// Stops the clocks that GetTickCountSUBST and GetLocalTimeSUBST read, at
// noon on 1 January 2000: what the game stamps, times or orders by them is
// the same in every run.
void StillTime();
// Starts the shell (shaders from the source data folder, so it needs a
// display) with a draw manager and a screen of the given size, then Enter().
QLDrawManager* StartScreen(uint16_t width, uint16_t height);

}  // namespace FuzzFolder

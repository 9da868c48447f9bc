// Shared by the fuzz targets: one scratch working folder (with a
// preferences folder inside) for the whole run, searched with the empty
// prefix, and the error log kept quiet so the fuzzer is not slowed by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class QLDrawManager;

namespace FuzzFolder {

// Creates the folder and moves into it on the first call.
void Enter();
// Writes the input to `path` below the working folder (or an absolute path).
void Write(const std::string& path, const uint8_t* data, size_t size);
// The preferences folder, absolute, ending in "/".
const std::string& PrefPath();
// Starts the shell (shaders from the source data folder, so it needs a
// display) with a draw manager and a screen of the given size, then Enter().
QLDrawManager* StartScreen(uint16_t width, uint16_t height);

}  // namespace FuzzFolder

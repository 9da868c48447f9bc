// Damaged copies of a saved game the engine wrote, for the tests and the
// fuzz seeds: cut at every 64th byte, a wrong magic, the header's marker
// shifted, a title count longer than the file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "FileBytes.h"

// Where the header's time stamp begins: after the magic, the version, the
// level name and the thumbnail (its 12-byte header and body). 0 when the
// bytes end before it.
size_t SavedGameStampOffset(const Bytes& save);

// Each variant's name and bytes; none when the header cannot be found.
std::vector<std::pair<std::string, Bytes>> DamagedSavedGames(const Bytes& save);

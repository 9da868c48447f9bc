// Damaged copies of a saved game the engine wrote, for the tests and the
// fuzz seeds: cut at every 64th byte, a wrong magic, the header's marker
// shifted, a title count longer than the file.
#pragma once

#include <cstdint>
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

// Where an object made in play keeps its template's number in its own
// record: after the created elements' entry (kind, number, template), the
// template's number followed, 24 bytes on, by the record's marker 0x7777.
// The made objects' records are the last of the elements', so the last such
// place before `end` (the save's end when 0) is taken. 0 when there is none.
uint64_t MadeObjectTemplateReference(const Bytes& save, uint16_t kind, uint32_t number, uint32_t model,
                                     uint64_t end = 0);

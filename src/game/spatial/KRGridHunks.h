// A loop over the grid's hunks of a level file alone, which loads a grid
// without an engine (the tests' fixtures; the engine's own loop hands the
// same hunks to the grid's readers itself): a hunk is a four-character
// tag, a 32-bit length and a body;
// each body is read through a sub-reader of exactly its length by the
// grid's reader of its tag, and the reader must consume the whole body.
// Tags the grid does not read are skipped.
#pragma once

#include <cstdint>

#include "engine/QLArray.h"

class KRElement;
class KRFastFindGrid;
class QLRecordReader;

class KRGridHunks {
public:
    // What became of one hunk.
    enum Result { kRead, kSkipped, kFailed, kEnd };

    // Reads the next hunk of `file` into the grid; kEnd when no bytes are
    // left. `consumed` receives the bytes its reader consumed (the length
    // for a skipped hunk), `tag` its tag.
    static Result ReadHunk(QLRecordReader& file, KRFastFindGrid& grid, QLArray<KRElement*>& elements, uint32_t& tag,
                           int& consumed);
    // Every hunk up to the end; false at the first that fails (reported).
    static bool ReadHunks(QLRecordReader& file, KRFastFindGrid& grid, QLArray<KRElement*>& elements);
    // Whether the grid has a reader for the tag.
    static bool IsGridHunk(uint32_t tag);
    // The 32-bit value of a four-character tag.
    static constexpr uint32_t Tag(const char (&text)[5]) {
        return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
               static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
    }
};

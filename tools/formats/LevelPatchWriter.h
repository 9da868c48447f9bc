// Authors the background patches of a level file: the "PAT " hunk's body
// and its records (the picture a JPEG stream, the rest little-endian), a
// JPEG from RGB pixels, and damaged variants for the readers' tests and the
// fuzzer's seeds.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "FileBytes.h"
#include "LevelWriter.h"

namespace LevelWriter {

struct Patch {
    uint8_t usable = 1;
    bool hasElement = false;
    uint8_t showUnapplied = 0;
    uint8_t animate = 0;
    uint8_t showApplied = 0;
    uint16_t element = 0;  // index in the element hunk's order
    uint8_t noTriggerLines = 0;
    uint16_t layer = 0;
    uint16_t parameter = 0;
    uint8_t reversible = 1;
    // The rectangle in 64-unit blocks.
    uint16_t x = 0, y = 0, width = 1, height = 1;
    Bytes picture;  // a JPEG stream
    // Masks as (layer, index in that layer's list); sight obstacles as
    // indices in the sight hunk's order.
    std::vector<std::pair<uint16_t, uint16_t>> masksUnapplied, masksApplied;
    std::vector<uint16_t> obstaclesUnapplied, obstaclesApplied;
    std::vector<Point16> walkableUnapplied, walkableApplied, obstacleUnapplied, obstacleApplied, trigger, secondTrigger;
    int16_t referenceX = 0, referenceY = 0;
};
Bytes PatchRecord(const Patch& patch);
// u32 version, u16 count, the records.
Bytes PatchHunkBody(const std::vector<Patch>& patches, uint32_t version = 10);

// A JPEG of `width` x `height` RGB pixels (three bytes each, rows top to
// bottom); empty when it cannot be encoded.
Bytes JpegPicture(uint16_t width, uint16_t height, const std::vector<uint8_t>& rgb);
// A plain JPEG of one colour, for tests.
Bytes JpegPlain(uint16_t width, uint16_t height, uint8_t red, uint8_t green, uint8_t blue);

// Ways to damage a patch record.
enum class PatchDamage {
    CutInPicture,      // stops inside the JPEG
    ElementBeyond,     // names element 0xFFFF
    MaskBeyond,        // names mask 0xFFFF of layer 0
    ObstacleBeyond,    // names sight obstacle 0xFFFF
    OutsideBackground, // the rectangle starts at block 0xFFF0
    ZeroWidth,         // a rectangle 0 blocks wide
    LayerBeyond,       // layer 0xFFFF
};
Bytes DamagedPatchRecord(const Patch& patch, PatchDamage damage);

}  // namespace LevelWriter

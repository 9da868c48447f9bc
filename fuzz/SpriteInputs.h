// The fixed sprite file and element records of fuzz_sprite, shared with
// fuzz_seeds. The first input byte: bit 0 set, the rest of the input is
// the ".krf" file, read through the fixed record of the kind; clear, the
// rest is the record's sprite part, naming the fixed file. Bits 1 and 2
// pick the kind (actor, effect, object; 3 is an object too).
#pragma once

#include <cstdint>
#include <string>

#include "SpriteWriter.h"

namespace SpriteInputs {

constexpr uint8_t kFileBit = 1;

inline uint8_t FirstByte(bool file, unsigned kind) { return static_cast<uint8_t>((file ? kFileBit : 0) | kind << 1); }

// Three frames, two profiles: "walk" with animations 3 (two directions)
// and 7, "ride" with animation 9.
inline SpriteWriter Hero() {
    SpriteWriter w;
    for (int i = 0; i < 3; ++i) w.AddFrame(SpriteWriter::Picture(static_cast<uint16_t>(4 + i), 6, 0x1234));
    using Row = SpriteWriter::Row;
    using Use = SpriteWriter::FrameUse;
    SpriteWriter::Profile walk;
    walk.name = "walk";
    walk.hotX = 2;
    walk.hotY = 5;
    walk.rows = {Row{3, 1, 1, -7, {Use{0, 1, 4, -2, -5, 0}, Use{1, 0, 2, -2, -5, 17}}},
                 Row{3, 0, 0, 0, {Use{2, 3, 8, 0, 0, 0}}}, Row{7, 0, 0, 0, {Use{1, 2, 0, 0, 0, 0}}}};
    SpriteWriter::Profile ride;
    ride.name = "ride";
    ride.rows = {Row{9, 0, 0, 0, {Use{1, 0, 6}, Use{2, 0, 6}}}};
    w.mProfiles = {walk, ride};
    return w;
}

// The record's sprite part of each kind, naming "hero".
inline Bytes Record(unsigned kind) {
    Bytes record = SpriteWriter::FilePart("hero", "walk", kind == 1, kind == 1 ? "" : "hero", kind == 1 ? "" : "ride");
    Bytes position;
    if (kind == 0) {
        SpriteWriter::ActorPlace place;
        place.x = 30;
        place.y = 40;
        place.sector = 0;
        place.direction = 1;
        position = SpriteWriter::ActorPart(place);
    } else if (kind == 1) {
        position = SpriteWriter::EffectPart(10, 20, 3);
    } else {
        position = SpriteWriter::ObjectPart(true, 5, 12, 14, 0, 0, 1, 2, 7);
    }
    record.insert(record.end(), position.begin(), position.end());
    return record;
}

}  // namespace SpriteInputs

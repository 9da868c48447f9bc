// The level-file records that fuzz_level_records reads, shared with
// fuzz_seeds: the first input byte picks the reader, which reads the rest.
#pragma once

#include <cstdint>

#include "SpriteWriter.h"

namespace LevelRecords {

enum Reader : uint8_t { kPolygon, kSurround, kScriptZone, kSightObstacle, kMask, kEffect, kCharacter, kPellam,
                       kObject, kGatling, kTarget, kNPC,
                       kCivilian,  // civilians
                       // Villains.
                       kVillain,
                       // Tobin.
                       kTobin,
                       // Brannock.
                       kBrannock,
                       // Ysolde.
                       kYsolde,
                       // Lirae and the animals.
                       kLirae, kAnimal,
                       // Quintaro.
                       kQuintaro,
                       // Horses.
                       kHorse, kReaderCount };

// Sight obstacles in the fuzzing grid's load-time list, for the masks.
constexpr int kObstacles = 3;

// Effect records name the animation file "fx" in the animations folder:
// a red 4 x 3 frame that starts sound 7, then an empty 1 x 1 frame
// (profile "water"), and frame 0 again up and left of the sprite point
// (profile "wide").
inline Bytes EffectAnimation() {
    using Use = SpriteWriter::FrameUse;
    using Row = SpriteWriter::Row;
    SpriteWriter w;
    w.AddFrame(SpriteWriter::Picture(4, 3, 0xF800));
    w.AddFrame(SpriteWriter::Picture(1, 1));
    SpriteWriter::Profile water{"water", 0, 0, 0, 0, {Row{0, 0, 0, 0, {Use{0, 0, 0, 0, 0, 7}, Use{1}}}}};
    SpriteWriter::Profile wide{"wide", 0, 0, 0, 0, {Row{0, 0, 0, 0, {Use{0, 1, 0, -2, -2, 0}}}}};
    w.mProfiles = {water, wide};
    return w.File();
}

// Character records name the walker's animation file "walker" in the
// characters folder (profile "walk"); Pellam's names it for his
// alternate profile too. Object records name it as well: a plain object,
// or a Gatling gun, whose record carries its arc.

// Villains: their records name the walker too, and profile 102 of the
// fuzzing compendium, which carries firearm 1 of the fuzzing catalogue.
constexpr uint32_t kVillainProfile = 102;

}  // namespace LevelRecords

// The "PAT " hunk of a level description (LevelDescription.h), one item a
// line:
//   patch X,Y W,H [layer=N] [parameter=N] [unusable] [irreversible]
//         [notrigger] [element=I,SHOW,ANIMATE,SHOWAPPLIED] [reference=X,Y]
//         [colour=R,G,B] [blown=OBSTACLE]
//                              a patch over blocks X,Y (64 units each),
//                              W by H blocks; its picture one colour, or,
//                              with blown=, the painted background with
//                              that sight obstacle knocked down to rubble
//   masks unapplied|applied LAYER/INDEX...
//   obstacles unapplied|applied INDEX...
//   walkable unapplied|applied POLYGON
//   obstacle unapplied|applied POLYGON
//   trigger POLYGON | second POLYGON
// The lines after "patch" describe the last patch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "LevelPatchWriter.h"

namespace LevelPatchDescription {

struct Patch {
    LevelWriter::Patch record;
    std::optional<uint16_t> blown;  // the sight obstacle the picture leaves out
    uint8_t colour[3] = {150, 140, 120};
};

struct Hunk {
    std::vector<Patch> patches;
};

// One line of the hunk; false with the reason.
bool ParseLine(const std::vector<std::string>& tokens, Hunk& hunk, std::string& why);
// The hunk's body: the version (10 by default), the count, the records;
// patches without a painted picture get a plain one.
Bytes Body(const Hunk& hunk, std::optional<uint32_t> version);

}  // namespace LevelPatchDescription

// A small level for walking actors, in the level writer's description
// language, shared by the actor tests and bench_actors: room A (sector 0),
// a corridor (sector 1) and room B (sector 2) side by side on layer 0,
// joined by two free doors at x = 200 and x = 400. Halfway along the
// corridor a step 10 high (the sight obstacle's projection area 1, from
// x = 260 to 340) is climbed and left again across two elevation lines.
#pragma once

#include <cstdint>

#include "FileBytes.h"
#include "SpriteWriter.h"

inline constexpr char kActorWalkLevel[] = R"(
hunk MOVE
layer
area 0,0 0,200 200,200 200,0
segment 0,0 0,200
area 200,80 200,120 400,120 400,80
segment 200,80 400,80
segment 200,120 400,120
area 400,0 400,200 600,200 600,0
segment 600,0 600,200
sizes 4,2
hunk SGHT
obstacle 260,80,0,10 260,120,0,10 340,120,0,10 340,80,0,10 projection=0,1
hunk BOND
line 260,80 260,120 1 0 0
line 340,80 340,120 0 1 0
hunk BUIL
free
door 0 first=190,100,0,0 middle=200,100,0,0 second=210,100,1,0
polygon 195,90 195,110 205,110 205,90
door 0 first=390,100,1,0 middle=400,100,1,0 second=410,100,2,0
polygon 395,90 395,110 405,110 405,90
)";

// The walker's animation file: standing (0), walking (3) and running (5)
// in 16 directions, two frames of a tick each, steps of 0, 2 and 4; its
// profile is "walk".
inline Bytes ActorWalkerSprite() {
    SpriteWriter writer;
    writer.AddFrame(SpriteWriter::Picture(4, 6, 0x1234));
    SpriteWriter::Profile profile;
    profile.name = "walk";
    for (uint16_t animation : {0, 3, 5})
        for (int direction = 0; direction < 16; ++direction) {
            const uint16_t step = animation == 0 ? 0 : animation == 3 ? 2 : 4;
            profile.rows.push_back(SpriteWriter::Row{
                animation, 1, 0, 0, {SpriteWriter::FrameUse{0, 0, step}, SpriteWriter::FrameUse{0, 0, step}}});
        }
    writer.mProfiles = {profile};
    return writer.File();
}

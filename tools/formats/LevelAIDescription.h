// The description language's lines of the level file's AI hunks (see
// LevelDescription.h), one item a line:
//
//   WAYS:  path                        the next patrol path
//          waypoint X,Y [sector=N] [level=N] [script=CLASS] [data=HEX]
//                                      a waypoint of the last path: a
//                                      script class, or bytes it keeps
//          entry FLAG                  a vehicle program entry of the last
//                                      waypoint (flag 0 both ways, 1
//                                      forward, 2 backward; two at most)
//          choice PERCENT COMMAND...   a command list of the last entry,
//                                      taken for PERCENT of the draws:
//                                      animation=N speed=F brake=F@WAYPOINT
//                                      wait=N restart animation2=N
//                                      direction=N opcode=N (a raw byte)
//   AI:    rally X,Y value=N           a rally point
//          cover X,Y X,Y               a cover line
//          ambush X,Y                  an ambush point
//          siesta X,Y direction=D      a siesta point facing D
//          seek X,Y direction=D        a place to search, looking toward D
//          corner X,Y X,Y X,Y [count=N]   a wall corner: the wall ends and
//                                      the corner between them
//          parking X,Y X,Y             a horse parking along the line
//          surround POLYGON            a surround ring, its way points:
//          way X,Y [flag=N]
//          type N                      a record of another type (no body)
//          (each with [sector=N] [level=N]; a corner's and a parking's
//          sector is an index of the grid's table, 0 by default)
//   JUMP:  jump AREA [level=N]         a jump area reached from motion
//                                      area AREA; its points and polygon:
//          point X,Y,Z,H,V             a point of the balcony edge
//          polygon POLYGON
//   SCRP:  zone POLYGON [level=N] [sector=N] [class=NAME]   a script zone
//          point X,Y [level=N] [sector=N] [script]          a script point
//          line X,Y X,Y [level=N] [value=N] [script]        a script line
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "LevelAIWriter.h"
#include "LevelWriter.h"

namespace LevelAIDescription {

struct Jump {
    LevelWriter::JumpArea area;
};

// What one of the four hunks holds, in file order.
struct Hunk {
    std::vector<LevelWriter::PatrolPath> paths;
    std::vector<Bytes> records;  // tactical records and script objects
    // A surround ring being described: its polygon and way points.
    std::vector<LevelWriter::Point16> ringPolygon;
    std::vector<LevelWriter::WayPoint> ringPoints;
    bool inRing = false;
    std::vector<LevelWriter::JumpArea> jumps;
    // The vehicle program of the last waypoint, written into its data.
    std::vector<LevelWriter::VehicleEntry> program;
};

// The four tags this language describes.
bool Handles(const std::string& tag);
// One line of such a hunk; false with the problem in `why`.
bool ParseLine(const std::string& tag, const std::vector<std::string>& tokens, Hunk& hunk, std::string& why);
// The hunk's body, from its version on.
Bytes Body(const std::string& tag, const Hunk& hunk, std::optional<uint32_t> version);

}  // namespace LevelAIDescription

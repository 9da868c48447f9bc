// A readable description of a level file's spatial hunks, one item a line;
// "#" starts a comment, blank lines are ignored. Points are X,Y (signed
// 16-bit map units unless said otherwise); a polygon is a list of points.
//
//   hunk TAG [version=N] [length=N]   starts a hunk: BGND, MISC, ELEM, CART, MOVE,
//                                     MAT, LIFT, BUIL, BOND, SGHT, MASK, DLGS, WAYS,
//                                     AI, JUMP or SCRP (any other four
//                                     characters take raw lines only);
//                                     length= writes a wrong length
//   raw HEX...                        bytes appended to the hunk as they are
//   include FILE                      a file's bytes appended the same way
//                                     (named from the include folder)
//
//   MOVE:  layer [skip=N]             the next layer
//          area POLYGON               a motion area of the last layer
//          segment X,Y X,Y            a boundary segment of the last area
//          obstacle POLYGON           an obstacle sector of the last area
//          sizes HX,HY...             the path graph's half extents per size
//                                     index (floats)
//          group                      an obstacle group of the last area (an
//                                     area gets at least 1 + its obstacles,
//                                     empty ones added)
//          node X,Y masks=M,... a=X,Y b=X,Y [links=I,...]   a corner in the
//                                     last group: place masks per size, the
//                                     side vectors, the indices of its links
//          link L/A/G/P L/A/G/P length=F configurations=I,...   a leg to
//                                     the first node from the second (layer,
//                                     area, group, position), with one
//                                     configuration index per size
//          configuration unusable | targets=T pairs=S>T,...   how a size
//                                     takes a link (source > target places)
//   SGHT:  obstacle X,Y,BOTTOM,TOP... [projection=LAYER,AREA] [sight=0|1]
//                 [projectiles=0|1] [bit8=0|1] [material=N] [bounce=A,B]
//                 [extra=N]          (floats; the 3D box is their hull)
//   MAT:   group ground|INDEX         a group on the ground or a sight obstacle
//          shadow LAYER POLYGON       a night shadow zone of the last group
//          material KIND V1 V2 FLAG POLYGON
//   LIFT:  lift SERIAL code=C first=SECTOR/LAYER second=SECTOR/LAYER
//               [direction=D]        then the lines:
//          points X,Y X,Y X,Y X,Y X,Y X,Y   the two doors' first, middle and
//                                     second points
//          polygon POLYGON            the associated sector
//   BUIL:  building [capacity=N] [occupants=I,J,...]   its doors follow
//          free                       the doors that follow are free doors
//          door KIND first=X,Y,SECTOR,LAYER middle=X,Y,SECTOR,LAYER
//               second=X,Y,SECTOR,LAYER [disabled] [squad] [pickable]
//               [villains] [others] [alternative=A,B,C,D] [points=N]
//               [patch=INDEX,ACTIVE,SWITCHES]
//          polygon POLYGON            the door sector of the last door
//   BOND:  line X,Y X,Y FIRST SECOND LAYER   an elevation line and its layer
//   MASK:  layer                      the next layer
//          mask FLAGS box=X,Y,W,H [obstacle=N] [data=HEX]   (unsigned box;
//               without data= every pixel of the box is set)
//          mask FLAGS cover=N [obstacle=N]   box and picture from the
//               pixels that sight obstacle N covers in the painted background
//          character X,Y...           the last mask's character outline
//          projectile X,Y...          the last mask's projectile outline
//   DLGS:  tables TEXT SAMPLE         the string and wave tables of the lines
//          dialogue                   the next dialogue
//          line SPEAKER TEXT [SAMPLE] a line of the last dialogue; without a
//                                     sample it is shown on a timer
//          hints|menu|debriefing TABLE ID...   a text list and its table
//          debriefing2 ID...          the debriefing's second part
//   BGND:  picture NAME               the ".krm" file's name (no extension)
//          size W,H                   the background's size in pixels
//          minimap W,H                the minimap's size; both pictures are
//                                     painted from the level's shapes (see
//                                     ScenePainter.h: the ground by the
//                                     material zones, the sight obstacles
//                                     raised as buildings, walls, fences or
//                                     trees (material 6), the ground layer's
//                                     motion obstacles as rocks, or bushes
//                                     in a zone of material 6 (none under
//                                     a sight obstacle), the fire
//                                     effects' light, the misc hunk's night)
//          track X,Y X,Y... [gauge=N] a railway track painted along the
//                                     points: ballast, sleepers, two rails
//                                     N apart (28 by default)
//          tower X,Y                  the sight obstacle standing at X,Y is
//                                     painted as a water tower
//          lantern X,Y                an unlit lantern on its bracket, 16 x 26
//                                     from X,Y (where a lit lantern effect
//                                     may stand over it)
//          light dusk                 the evening's warm light
//          square                     the level is seen square on: boards,
//                                     cobbles and tiles run along x and y
//   MISC:  blend N | drift X Y | colours A B C | radius R | hearing F |
//          night BRIGHTNESS | key R G B | storm MIN MAX   (each optional)
//   ELEM:  element KIND HEX...        a record: its kind, then its bytes
//          effect FILE PROFILE X,Y [height=N] [blend=N] [inactive] [always]
//                                     an effect's record (kind 0x1001): its
//                                     animation file and profile, its sprite
//                                     point (height 0: on the ground), blend
//                                     mode (1 by default), and whether it
//                                     starts inactive or is always drawn
//          target FILE PROFILE X,Y FLAGS CLASS [height=N] [level=N]
//                 [sector=N] [obstacle=N] [blend=N] [hot=X,Y]
//                                     a script target's record (kind
//                                     0x0800): an effect's record at X,Y
//                                     less the profile's hot spot, then
//                                     the map point X,Y, its layer,
//                                     sector and sight obstacle, the flags
//                                     of the events it takes and its script
//                                     class
//          character KIND FILE PROFILE X,Y [level=N] [sector=N]
//                    [direction=N] [skip=N] [action=N]
//                    [alternate=FILE,PROFILE] [box=X1,Y1,X2,Y2]
//                    [altbox=X1,Y1,X2,Y2]
//                                     a player character's record (kinds 1
//                                     to 6): its animation file and profile,
//                                     its sprite's point, N bytes the game
//                                     skips and its start action; the
//                                     alternate sprite and the move boxes
//                                     (the alternate box's centre is the
//                                     frame's hot spot)
//          villain FILE PROFILE X,Y ID [house=N] [awareness=N]
//                  [alcohol=N] [script=NAME] [path=N] [action=N]
//                  [level=N] [sector=N] [direction=N]
//                  [box=X1,Y1,X2,Y2] [altbox=X1,Y1,X2,Y2]
//                                     a villain's record (kind 0x0101): its
//                                     sprite and move boxes as a
//                                     character's, its script
//                                     class, patrol path (none by default)
//                                     and start action, then its profile
//                                     ID, house order, awareness code and
//                                     blood alcohol
//          object KIND FILE PROFILE X,Y [inactive] [quantity=N]
//                 [arc=S,E] [link=N] [level=N] [sector=N] [area=N]
//                 [direction=N] [animation=N]
//                                     a level object's record (kind 0x0301
//                                     or 0x1101 to 0x1117 but 0x110F): its
//                                     animation file and profile, its
//                                     sprite's point (an inactive object
//                                     has none), quantity, the Gatling
//                                     gun's arc (0x110C only) and the link
//                                     (a tether's horse; -1 by default)
//          civilian FILE PROFILE X,Y [speech=N] [reaction=0-3]
//                  [alcohol=N] [script=NAME] [path=N] [action=N]
//                  [level=N] [sector=N] [direction=N] [box=X1,Y1,X2,Y2]
//                  [altbox=X1,Y1,X2,Y2]
//                                     a civilian's record (kind 0x0102):
//                                     its sprite as a character's, script
//                                     class, patrol path and start action,
//                                     then its speech id, reaction byte and
//                                     blood alcohol
//   CART:  vehicle HEX...             a vehicle's record
//          vehicle path=N start=N [stop=N] [rails=HALFWIDTH,RAIL]
//                  [locomotive=A,B,C] [jolting] [interactive=X,Y]
//                  [obstacle=N] [damage=cut|count|nopath|start|rails]
//                                     a vehicle written field by field:
//                                     its path and start waypoint, the
//                                     stop waypoint (0x8000 the far end),
//                                     the track's half-width and 0-based
//                                     rail number, a locomotive's chimney
//                                     (map offset A,B, height C), the
//                                     push point for Quintaro, the sight
//                                     obstacle it stands in; damage=
//                                     writes the record broken. Its lines,
//                                     relative to the start waypoint:
//          part FILE PROFILE X,Y [height=N] [blend=N] [inactive] [always]
//                                     a visible part (an effect record);
//                                     "+" in FILE stands for a space
//          sector X,Y X,Y X,Y...      the moving obstacle sector
//          sight X1,Y1 X2,Y2 BOTTOM,TOP   a carried sight obstacle box
//   WAYS, AI, JUMP, SCRP: the patrol paths, tactical records, jump areas
//          and script objects (LevelAIDescription.h)
//   PAT:   the background patches (LevelPatchDescription.h)
//
// Outside or inside hunks:
//   string TEXT                       a script string of the level (".stf"),
//                                     the rest of the line as it stands ("#"
//                                     included); strings keep their order
//
// Numbers are decimal or 0x hexadecimal.
#pragma once

#include <string>
#include <vector>

#include "FileBytes.h"

class LevelDescription {
public:
    // The hunks, back to back, and the script strings when asked for;
    // false with "line N: problem" on the first line that is wrong.
    static bool Parse(const std::string& text, Bytes& out, std::string* error = nullptr,
                      std::vector<std::string>* strings = nullptr);

    // The level file, with a BGND hunk its background picture file, and
    // the level's script strings.
    struct Files {
        Bytes level;
        std::string backgroundName;  // empty without a background
        Bytes background;            // the ".krm" file
        std::vector<std::string> strings;  // the ".stf" lines, in order
    };
    static bool Make(const std::string& text, const std::string& includeFolder, Files& files,
                     std::string* error = nullptr);
};

// Authors the level file's AI hunks: the patrol paths ("WAYS"), the
// tactical records ("AI  "), the jump-on-horse areas ("JUMP") and the
// script objects ("SCRP"), each body as the level file holds it after the
// tag and length, with damaged variants for the readers' tests and the
// fuzzer's seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "LevelWriter.h"

namespace LevelWriter {

// --- WAYS ----------------------------------------------------------------

struct PathPoint {
    int16_t x = 0;
    int16_t y = 0;
    uint16_t sector = 0xFFFF;
    uint16_t level = 0;
    bool scripted = false;
    std::string className{};  // with `scripted`
    Bytes data{};             // without it: the bytes the waypoint keeps
};
using PatrolPath = std::vector<PathPoint>;
// 11 + d bytes.
Bytes Waypoint(const PathPoint& point);
Bytes WaysBody(const std::vector<PatrolPath>& paths, uint32_t version = 1);

enum class WaysDamage {
    kDataBeyond,   // the last waypoint's d runs past the hunk
    kCountBeyond,  // one more path counted than written
};
Bytes DamagedWaysBody(const std::vector<PatrolPath>& paths, WaysDamage damage);

// --- AI ------------------------------------------------------------------

// A record position: x, y, sector serial, level.
struct TacticalPlace {
    int16_t x = 0;
    int16_t y = 0;
    uint16_t sector = 0xFFFF;
    uint16_t level = 0;
};
// Each record with its type byte.
Bytes RallyRecord(const TacticalPlace& place, uint16_t value);
Bytes SurroundRecord(const std::vector<Point16>& polygon, const std::vector<WayPoint>& wayPoints);
Bytes CoverRecord(Point16 from, Point16 to, uint16_t sector, uint16_t level);
Bytes AmbushRecord(const TacticalPlace& place);
// The direction as the level designer means it; the file holds it turned
// half round.
Bytes SiestaRecord(const TacticalPlace& place, uint16_t direction);
Bytes SeekRecord(const TacticalPlace& place, uint16_t direction);
// Three points along two walls meeting at the second; `count` is what the
// record claims.
Bytes CornerRecord(const TacticalPlace (&points)[3], uint16_t count = 3);
Bytes ParkingRecord(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t sector, uint16_t level);
Bytes TacticalBody(const std::vector<Bytes>& records, uint32_t version = 2);

// --- JUMP ----------------------------------------------------------------

struct JumpPoint {
    int16_t x = 0, y = 0, z = 0, height = 0, value = 0;
};
struct JumpArea {
    uint16_t area = 0;                // the motion area's serial number
    std::vector<JumpPoint> points;    // none still writes one point
    uint16_t level = 0;
    std::vector<Point16> polygon;
};
Bytes JumpBody(const std::vector<JumpArea>& areas, uint32_t version = 1);

// --- SCRP ----------------------------------------------------------------

// Each object with its leading u16 (1 a point, 2 a line; a zone's polygon
// count stands there).
Bytes ScriptPointObject(int16_t x, int16_t y, uint16_t level, uint16_t sector, bool hasScript);
Bytes ScriptLineObject(Point16 from, Point16 to, uint16_t level, uint16_t value, bool hasScript);
Bytes ScriptZoneObject(const ScriptZone& zone);
Bytes ScriptBody(const std::vector<Bytes>& objects, uint32_t version = 1);

// A body cut short by `cut` bytes, or with its count raised by one: the
// damage the four readers share.
Bytes CutBody(const Bytes& body, size_t cut);
Bytes CountBeyond(const Bytes& body);

}  // namespace LevelWriter

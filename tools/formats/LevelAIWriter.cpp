/*
 * Serializes the items of the AI hunks into little-endian records and wraps them in hunk bodies.
 * The record functions each return one item's bytes; the body functions join such items behind a
 * version and a count through Counted. CountBeyond relies on that fixed six-byte head to alter a
 * finished body, and DamagedWaysBody patches bytes at a known distance from the end. Sizes and
 * counts are narrowed to 16 bits as they are written.
 */
#include "LevelAIWriter.h"

#include "LittleEndianWriter.h"

namespace LevelWriter {

namespace {

LittleEndianWriter& PutPlace(LittleEndianWriter& out, const TacticalPlace& place) {
    return out.I16(place.x).I16(place.y).U16(place.sector).U16(place.level);
}

Bytes Counted(uint32_t version, size_t count, const std::vector<Bytes>& items) {
    LittleEndianWriter out;
    // Bytes 0 to 3 are the version, bytes 4 and 5 the count.
    out.U32(version).U16(static_cast<uint16_t>(count));
    for (const Bytes& item : items) out.Raw(item);
    return out.bytes();
}

// Flipping bit 3 turns by 8 of 16 steps: 3 becomes 11 and 11 becomes 3.
uint16_t Opposite(uint16_t direction) { return static_cast<uint16_t>(direction ^ 8); }

}  // namespace

Bytes Waypoint(const PathPoint& point) {
    LittleEndianWriter out;
    // Four 16-bit fields, the flag and the 16-bit length make the 11 bytes before the name or
    // data.
    out.I16(point.x).I16(point.y).U16(point.sector).U16(point.level).U8(point.scripted ? 1 : 0);
    if (point.scripted) {
        out.U16(static_cast<uint16_t>(point.className.size())).Raw(point.className.data(), point.className.size());
    } else {
        out.U16(static_cast<uint16_t>(point.data.size())).Raw(point.data);
    }
    return out.bytes();
}

Bytes WaysBody(const std::vector<PatrolPath>& paths, uint32_t version) {
    std::vector<Bytes> records;
    for (const PatrolPath& path : paths) {
        LittleEndianWriter out;
        out.U16(static_cast<uint16_t>(path.size()));
        for (const PathPoint& point : path) out.Raw(Waypoint(point));
        records.push_back(out.bytes());
    }
    return Counted(version, paths.size(), records);
}

Bytes DamagedWaysBody(const std::vector<PatrolPath>& paths, WaysDamage damage) {
    if (damage == WaysDamage::kCountBeyond) return CountBeyond(WaysBody(paths));
    std::vector<PatrolPath> damaged = paths;
    // The damage needs a last waypoint to work on, so one is added when there is no path or the
    // last is empty.
    if (damaged.empty() || damaged.back().empty()) damaged.push_back({PathPoint{}});
    PathPoint& last = damaged.back().back();
    // Kept data rather than a class name puts four known bytes at the very end of the body.
    last.scripted = false;
    last.data.assign(4, 0xAB);
    Bytes body = WaysBody(damaged);
    // d claims 0xFFF0 bytes where four follow.
    const size_t at = body.size() - 4 - 2;
    // `at` is the length field, two bytes before the four data bytes; its low byte goes first.
    body[at] = 0xF0;
    body[at + 1] = 0xFF;
    return body;
}

Bytes RallyRecord(const TacticalPlace& place, uint16_t value) {
    LittleEndianWriter out;
    PutPlace(out.U8(0), place).U16(value);
    return out.bytes();
}

Bytes SurroundRecord(const std::vector<Point16>& polygon, const std::vector<WayPoint>& wayPoints) {
    LittleEndianWriter out;
    out.U8(1).Raw(Surround(polygon, wayPoints));
    return out.bytes();
}

Bytes CoverRecord(Point16 from, Point16 to, uint16_t sector, uint16_t level) {
    LittleEndianWriter out;
    // Two zero values stand between the ends, so the second end starts nine bytes into the record.
    out.U8(2).I16(from.x).I16(from.y).I16(0).I16(0).I16(to.x).I16(to.y).U16(sector).U16(level);
    return out.bytes();
}

Bytes AmbushRecord(const TacticalPlace& place) {
    LittleEndianWriter out;
    PutPlace(out.U8(3), place);
    return out.bytes();
}

Bytes SiestaRecord(const TacticalPlace& place, uint16_t direction) {
    LittleEndianWriter out;
    PutPlace(out.U8(4), place).U16(Opposite(direction));
    return out.bytes();
}

Bytes SeekRecord(const TacticalPlace& place, uint16_t direction) {
    LittleEndianWriter out;
    PutPlace(out.U8(6), place).U16(Opposite(direction));
    return out.bytes();
}

Bytes CornerRecord(const TacticalPlace (&points)[3], uint16_t count) {
    LittleEndianWriter out;
    // Three points follow whatever `count` claims.
    out.U8(5).U16(count);
    for (const TacticalPlace& point : points)
        out.U16(static_cast<uint16_t>(point.x)).U16(static_cast<uint16_t>(point.y)).U16(point.sector).U16(point.level);
    return out.bytes();
}

Bytes ParkingRecord(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t sector, uint16_t level) {
    LittleEndianWriter out;
    out.U8(7).U16(x1).U16(y1).U16(x2).U16(y2).U16(sector).U16(level);
    return out.bytes();
}

Bytes TacticalBody(const std::vector<Bytes>& records, uint32_t version) {
    return Counted(version, records.size(), records);
}

Bytes JumpBody(const std::vector<JumpArea>& areas, uint32_t version) {
    std::vector<Bytes> entries;
    for (const JumpArea& area : areas) {
        LittleEndianWriter out;
        // The count is taken before the padding below, so an area without points claims 0 and
        // still carries one zero point of ten bytes.
        out.U16(0).U16(area.area).U16(static_cast<uint16_t>(area.points.size()));
        std::vector<JumpPoint> points = area.points;
        if (points.empty()) points.emplace_back();
        for (const JumpPoint& p : points) out.I16(p.x).I16(p.y).I16(p.z).I16(p.height).I16(p.value);
        out.U16(area.level).U16(0).Raw(Polygon(area.polygon));
        entries.push_back(out.bytes());
    }
    return Counted(version, areas.size(), entries);
}

Bytes ScriptPointObject(int16_t x, int16_t y, uint16_t level, uint16_t sector, bool hasScript) {
    LittleEndianWriter out;
    out.U16(1).I16(x).I16(y).U16(level).U16(sector).U8(hasScript ? 1 : 0);
    return out.bytes();
}

Bytes ScriptLineObject(Point16 from, Point16 to, uint16_t level, uint16_t value, bool hasScript) {
    LittleEndianWriter out;
    out.U16(2).I16(from.x).I16(from.y).I16(to.x).I16(to.y).U16(level).U16(value).U8(hasScript ? 1 : 0);
    return out.bytes();
}

Bytes ScriptZoneObject(const ScriptZone& zone) { return Zone(zone); }

Bytes ScriptBody(const std::vector<Bytes>& objects, uint32_t version) {
    return Counted(version, objects.size(), objects);
}

Bytes CutBody(const Bytes& body, size_t cut) {
    // Clamped so that a cut longer than the body leaves it empty.
    return Bytes(body.begin(), body.end() - static_cast<std::ptrdiff_t>(cut < body.size() ? cut : body.size()));
}

Bytes CountBeyond(const Bytes& body) {
    Bytes damaged = body;
    // A body too short for the version and count is returned unchanged.
    if (damaged.size() >= 6) {
        const uint16_t count = static_cast<uint16_t>(damaged[4] | damaged[5] << 8);
        // The carry crosses the bytes: 0x00FF becomes 0x0100, written 00 01; 0xFFFF wraps to 0.
        damaged[4] = static_cast<uint8_t>((count + 1) & 0xFF);
        damaged[5] = static_cast<uint8_t>((count + 1) >> 8);
    }
    return damaged;
}

}  // namespace LevelWriter

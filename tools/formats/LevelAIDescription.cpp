/*
 * Turns the text lines of the WAYS, AI, JUMP and SCRP hunks into a Hunk and then into the hunk's
 * body bytes. ParseLine picks a parser by tag, and the parser checks counts and ranges before it
 * adds to the Hunk. Lines build on the ones before them: a waypoint joins the last path, a way the
 * open surround ring, a point the last jump area, so they must arrive in file order. Tactical
 * records and script objects are serialized as they are read, paths and jump areas when Body runs.
 */
#include "LevelAIDescription.h"

#include <cstdlib>
#include <sstream>

namespace LevelAIDescription {

namespace {

using LevelWriter::Point16;

// Base 0 takes decimal, 0x hexadecimal and leading-zero octal, so "010" is 8. The empty text is
// refused first because strtol would stop at its terminator and pass it as 0. `value` changes on
// success alone.
bool Integer(const std::string& text, long low, long high, long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 0);
    if (*end != '\0' || number < low || number > high) return false;
    value = number;
    return true;
}

// The caller's range must fit T, as the checked long is then simply narrowed.
template <class T>
bool Field(const std::string& text, T& value, long low, long high) {
    long number = 0;
    if (!Integer(text, low, high, number)) return false;
    value = static_cast<T>(number);
    return true;
}

// Comma-separated signed 16-bit values, exactly `count` of them.
bool Values(const std::string& text, size_t count, std::vector<int16_t>& values) {
    values.clear();
    std::stringstream parts(text);
    for (std::string part; std::getline(parts, part, ',');) {
        int16_t value = 0;
        if (!Field(part, value, -32768, 32767)) return false;
        values.push_back(value);
    }
    return values.size() == count;
}

bool PointOf(const std::string& text, Point16& point) {
    std::vector<int16_t> v;
    if (!Values(text, 2, v)) return false;
    point = {v[0], v[1]};
    return true;
}

// The points from `from` up to the first option (a token with "=") or
// plain word; their count.
size_t Points(const std::vector<std::string>& tokens, size_t from, std::vector<Point16>& points) {
    points.clear();
    size_t i = from;
    // The run also ends at a mistyped point such as "10,x"; where options are parsed next, that
    // token is refused there as a plain word.
    for (Point16 p{}; i < tokens.size() && PointOf(tokens[i], p); ++i) points.push_back(p);
    return i - from;
}

// The options after the points: key=value numbers, and plain flags.
struct Options {
    uint16_t sector = 0xFFFF;
    uint16_t level = 0;
    long value = 0, direction = 0, count = 3, flag = 0;
    bool script = false;
    std::string text;  // script= or class=
    Bytes data;
};

// Keys are not matched to the line's keyword: one its record has no use for is range-checked and
// then ignored. A repeated key overwrites the earlier value, except data, whose bytes are
// appended.
bool ParseOptions(const std::vector<std::string>& tokens, size_t from, Options& o, std::string& why) {
    for (size_t i = from; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        const size_t equals = token.find('=');
        const std::string key = token.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : token.substr(equals + 1);
        bool ok = true;
        if (equals == std::string::npos) {
            // The bare word sets the flag of script points and lines, while script=NAME below
            // stores a class name for waypoints and zones.
            ok = key == "script";
            o.script = ok;
        } else if (key == "sector") ok = Field(value, o.sector, 0, 0xFFFF);
        else if (key == "level") ok = Field(value, o.level, 0, 0xFFFF);
        else if (key == "value") ok = Integer(value, 0, 0xFFFF, o.value);
        else if (key == "direction") ok = Integer(value, 0, 15, o.direction);
        else if (key == "count") ok = Integer(value, 0, 0xFFFF, o.count);
        else if (key == "flag") ok = Integer(value, 0, 255, o.flag);
        else if (key == "script" || key == "class") {
            o.text = value;
            ok = !value.empty();
        } else if (key == "data") {
            ok = value.size() % 2 == 0;
            for (size_t k = 0; ok && k < value.size(); k += 2) {
                long byte = 0;
                // Two digits at a time: data=0A1F becomes 0x0A, 0x1F. A sign inside a pair fails,
                // as strtol then stops at the "x".
                ok = Integer("0x" + value.substr(k, 2), 0, 255, byte);
                o.data.push_back(static_cast<uint8_t>(byte));
            }
        } else ok = false;
        if (!ok) {
            why = "bad option \"" + token + "\"";
            return false;
        }
    }
    return true;
}

LevelWriter::TacticalPlace Place(Point16 p, const Options& o) { return {p.x, p.y, o.sector, o.level}; }

// A surround line and its way lines make one record, which can be written only once the ring is
// complete: at the next line of another kind, or in Body when the hunk ends inside it. Without an
// open ring nothing happens, so callers need no test.
void CloseRing(Hunk& h) {
    if (!h.inRing) return;
    h.records.push_back(LevelWriter::SurroundRecord(h.ringPolygon, h.ringPoints));
    h.inRing = false;
    h.ringPolygon.clear();
    h.ringPoints.clear();
}

// One command of a choice line.
bool VehicleCommandOf(const std::string& token, LevelWriter::VehicleCommand& c) {
    const size_t equals = token.find('=');
    const std::string key = token.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : token.substr(equals + 1);
    long number = 0;
    if (key == "restart" && value.empty()) return c.opcode = 132, true;
    if (key == "speed" || key == "brake") {
        // brake=2.5@7 splits into 2.5 for `value` and 7 for `operand`; a speed with an "@" is
        // refused.
        const size_t at = value.find('@');
        const std::string speed = value.substr(0, at);
        char* end = nullptr;
        c.value = std::strtof(speed.c_str(), &end);
        if (speed.empty() || *end != '\0') return false;
        if (key == "speed") return at == std::string::npos && (c.opcode = 129, true);
        if (at == std::string::npos || !Integer(value.substr(at + 1), 0, 0xFFFF, number)) return false;
        c.opcode = 130;
        c.operand = static_cast<uint16_t>(number);
        return true;
    }
    // 0 marks an unknown key and 1 a raw opcode: opcode=140 stores 140 itself as the opcode byte,
    // so its number is held to 255 where operands reach 0xFFFF.
    const uint8_t opcode = key == "animation" ? 128 : key == "wait" ? 131 : key == "animation2" ? 133
                         : key == "direction" ? 134 : key == "opcode" ? 1 : 0;
    if (opcode == 0 || !Integer(value, 0, opcode == 1 ? 255 : 0xFFFF, number)) return false;
    c.opcode = opcode == 1 ? static_cast<uint8_t>(number) : opcode;
    c.operand = static_cast<uint16_t>(number);
    return true;
}

bool ParseWays(const std::vector<std::string>& t, Hunk& h, std::string& why) {
    if (t[0] == "path" && t.size() == 1) {
        h.paths.emplace_back();
        h.program.clear();
        return true;
    }
    if (t[0] == "entry" || t[0] == "choice") {
        if (h.paths.empty() || h.paths.back().empty()) return why = "a program before its waypoint", false;
        long number = 0;
        if (t[0] == "entry") {
            if (t.size() != 2 || !Integer(t[1], 0, 255, number) || h.program.size() >= 2)
                return why = "entry FLAG (two at most a waypoint)", false;
            h.program.push_back({static_cast<uint8_t>(number), {}});
        } else {
            if (h.program.empty() || t.size() < 2 || !Integer(t[1], 0, 255, number))
                return why = "choice PERCENT COMMAND... after an entry", false;
            LevelWriter::VehicleChoice choice;
            choice.percent = static_cast<uint8_t>(number);
            for (size_t i = 2; i < t.size(); ++i) {
                LevelWriter::VehicleCommand c;
                if (!VehicleCommandOf(t[i], c)) return why = "bad command \"" + t[i] + "\"", false;
                choice.commands.push_back(c);
            }
            h.program.back().choices.push_back(choice);
        }
        // The whole program is serialized again after each entry or choice, so the waypoint's data
        // is complete whichever line comes last. It replaces bytes given with data=.
        h.paths.back().back().data = LevelWriter::VehicleProgram(h.program);
        return true;
    }
    std::vector<Point16> p;
    Options o;
    // The order of the tests matters: options start at token 2 because just one point was read,
    // and `why` stays empty when the keyword or the point is wrong, which selects the usage text.
    if (t[0] != "waypoint" || Points(t, 1, p) != 1 || !ParseOptions(t, 2, o, why)) {
        if (why.empty()) why = "waypoint X,Y [sector=N] [level=N] [script=CLASS] [data=HEX]";
        return false;
    }
    if (h.paths.empty()) return why = "a waypoint before its path", false;
    LevelWriter::PathPoint point{p[0].x, p[0].y, o.sector, o.level};
    point.scripted = !o.text.empty();
    point.className = o.text;
    point.data = o.data;
    h.paths.back().push_back(point);
    // Entries that follow belong to this waypoint; without the reset they would count towards the
    // previous waypoint's two.
    h.program.clear();
    return true;
}

bool ParseTactical(const std::vector<std::string>& t, Hunk& h, std::string& why) {
    const std::string& k = t[0];
    if (k == "type") {
        long type = 0;
        // Types 0 to 7 have their own lines below, so a bare type byte starts at 8.
        if (t.size() != 2 || !Integer(t[1], 8, 255, type)) return why = "type N (8 to 255)", false;
        CloseRing(h);
        h.records.push_back(Bytes{static_cast<uint8_t>(type)});
        return true;
    }
    std::vector<Point16> p;
    const size_t n = Points(t, 1, p);
    Options o;
    // Set before ParseOptions, which overwrites it when the line names a sector.
    if (k == "corner" || k == "parking") o.sector = 0;
    if (!ParseOptions(t, 1 + n, o, why)) return false;
    if (k == "way") {
        if (!h.inRing || n != 1) return why = "way X,Y [sector=N] [level=N] [flag=N] after a surround line", false;
        h.ringPoints.push_back({p[0].x, p[0].y, o.sector, o.level, static_cast<uint8_t>(o.flag)});
        return true;
    }
    // Closing the ring before this line's own record is added keeps the records in file order.
    CloseRing(h);
    if (k == "rally" && n == 1) h.records.push_back(LevelWriter::RallyRecord(Place(p[0], o), static_cast<uint16_t>(o.value)));
    else if (k == "cover" && n == 2) h.records.push_back(LevelWriter::CoverRecord(p[0], p[1], o.sector, o.level));
    else if (k == "ambush" && n == 1) h.records.push_back(LevelWriter::AmbushRecord(Place(p[0], o)));
    else if (k == "siesta" && n == 1)
        h.records.push_back(LevelWriter::SiestaRecord(Place(p[0], o), static_cast<uint16_t>(o.direction)));
    else if (k == "seek" && n == 1)
        h.records.push_back(LevelWriter::SeekRecord(Place(p[0], o), static_cast<uint16_t>(o.direction)));
    else if (k == "corner" && n == 3) {
        const LevelWriter::TacticalPlace points[3] = {Place(p[0], o), Place(p[1], o), Place(p[2], o)};
        h.records.push_back(LevelWriter::CornerRecord(points, static_cast<uint16_t>(o.count)));
    } else if (k == "parking" && n == 2)
        h.records.push_back(LevelWriter::ParkingRecord(static_cast<uint16_t>(p[0].x), static_cast<uint16_t>(p[0].y),
                                                       static_cast<uint16_t>(p[1].x), static_cast<uint16_t>(p[1].y),
                                                       o.sector, o.level));
    else if (k == "surround" && n >= 3) {
        // No record yet: the ring stays open for `way` lines until CloseRing writes it.
        h.inRing = true;
        h.ringPolygon = p;
    } else {
        return why = "unknown or malformed AI line \"" + k + "\"", false;
    }
    return true;
}

bool ParseJump(const std::vector<std::string>& t, Hunk& h, std::string& why) {
    if (t[0] == "jump") {
        Options o;
        long area = 0;
        if (t.size() < 2 || !Integer(t[1], 0, 0xFFFF, area) || !ParseOptions(t, 2, o, why))
            return why = "jump AREA [level=N]", false;
        LevelWriter::JumpArea jump;
        jump.area = static_cast<uint16_t>(area);
        jump.level = o.level;
        h.jumps.push_back(jump);
        return true;
    }
    if (h.jumps.empty()) return why = "a jump line before its area", false;
    if (t[0] == "point") {
        std::vector<int16_t> v;
        if (t.size() != 2 || !Values(t[1], 5, v)) return why = "point X,Y,Z,H,V", false;
        h.jumps.back().points.push_back({v[0], v[1], v[2], v[3], v[4]});
        return true;
    }
    // The count must reach the last token, so trailing text is an error. Points clears the polygon
    // first, so a second polygon line replaces the first.
    if (t[0] == "polygon" && Points(t, 1, h.jumps.back().polygon) == t.size() - 1) return true;
    return why = "unknown or malformed JUMP line \"" + t[0] + "\"", false;
}

bool ParseScript(const std::vector<std::string>& t, Hunk& h, std::string& why) {
    std::vector<Point16> p;
    const size_t n = Points(t, 1, p);
    Options o;
    if (!ParseOptions(t, 1 + n, o, why)) return false;
    // A zone's vertex count stands where a point object has 1 and a line object 2, so a zone of
    // fewer than three points would read as one of those.
    if (t[0] == "zone" && n >= 3) {
        LevelWriter::ScriptZone zone;
        zone.polygon = p;
        zone.level = o.level;
        // The default 0xFFFF becomes -1 here.
        zone.sector = static_cast<int16_t>(o.sector);
        zone.hasScript = !o.text.empty();
        zone.className = o.text;
        h.records.push_back(LevelWriter::ScriptZoneObject(zone));
    } else if (t[0] == "point" && n == 1) {
        h.records.push_back(LevelWriter::ScriptPointObject(p[0].x, p[0].y, o.level, o.sector, o.script));
    } else if (t[0] == "line" && n == 2) {
        h.records.push_back(
            LevelWriter::ScriptLineObject(p[0], p[1], o.level, static_cast<uint16_t>(o.value), o.script));
    } else {
        return why = "unknown or malformed SCRP line \"" + t[0] + "\"", false;
    }
    return true;
}

}  // namespace

bool Handles(const std::string& tag) { return tag == "WAYS" || tag == "AI  " || tag == "JUMP" || tag == "SCRP"; }

// `tokens` must hold at least the keyword, which the parsers read as tokens[0]. A tag other than
// the first three goes to the script parser, so callers ask Handles first.
bool ParseLine(const std::string& tag, const std::vector<std::string>& tokens, Hunk& hunk, std::string& why) {
    why.clear();
    if (tag == "WAYS") return ParseWays(tokens, hunk, why);
    if (tag == "AI  ") return ParseTactical(tokens, hunk, why);
    if (tag == "JUMP") return ParseJump(tokens, hunk, why);
    return ParseScript(tokens, hunk, why);
}

Bytes Body(const std::string& tag, const Hunk& hunk, std::optional<uint32_t> version) {
    if (tag == "WAYS") return LevelWriter::WaysBody(hunk.paths, version.value_or(1));
    if (tag == "JUMP") return LevelWriter::JumpBody(hunk.jumps, version.value_or(1));
    if (tag == "SCRP") return LevelWriter::ScriptBody(hunk.records, version.value_or(1));
    // The hunk is const, so a copy takes the closing of a ring that the last line left open.
    Hunk closed = hunk;
    CloseRing(closed);
    return LevelWriter::TacticalBody(closed.records, version.value_or(2));
}

}  // namespace LevelAIDescription

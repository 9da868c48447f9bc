/*
 * Compiles a level written as text into the bytes of a level file, together with its script
 * strings and a painted background picture. Make reads the text line by line: a `hunk` line opens
 * a Hunk, and the lines after it fill the members its tag uses. Painting comes next, once the
 * whole text is read, because SceneOf gathers shapes from several hunks; it fills the minimap, the
 * pictures of blown patches and the covering masks. Last, Body serializes each hunk in text order
 * behind its tag and length. The first problem stops the work with a message naming the line.
 */
#include "LevelDescription.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <sstream>
#include <type_traits>
#include <vector>

#include "DialogueWriter.h"
#include "LevelAIDescription.h"
#include "LevelPatchDescription.h"
#include "LevelWriter.h"
#include "LittleEndianWriter.h"
#include "PictureSixteenWriter.h"
#include "ScenePainter.h"

namespace {

// The description's own point, signed, so a shape may have negative coordinates. PutPolygon and
// SceneOf convert it for the writer and the painter.
struct Point {
    int16_t x = 0, y = 0;
};
using Polygon = std::vector<Point>;

struct Area {
    Polygon polygon;
    // May be shorter than what is written: Body pads a copy of it and leaves this one as the text
    // gave it.
    std::vector<std::vector<LevelWriter::GraphNode>> groups;  // the path graph's obstacle groups
    // Make adds them in pairs, which keeps the size even for the count that Body derives by
    // halving it.
    std::vector<Point> segments;  // start and end points, two a segment
    std::vector<Polygon> obstacles;
};
// The position in Hunk::move is the layer number: SceneOf takes index 0 for the ground and the
// others for upper layers.
struct MoveLayer {
    uint16_t skip = 0;
    std::vector<Area> areas;
};

struct ObstacleVertex {
    float x = 0, y = 0, bottom = 0, top = 0;
};
struct SightObstacle {
    std::vector<ObstacleVertex> vertices;
    // Layer and motion area, in that order. Without it the record's projection flag is off and
    // both numbers keep the writer's defaults.
    std::optional<std::pair<uint16_t, uint16_t>> projection;
    uint8_t sight = 1, projectiles = 1, bit8 = 0, material = 0, extra = 0;
    float bounce1 = 0.5f, bounce2 = 0.5f;
};

// `kind` decides which fields count: 8 is a shadow and writes `layer`, another kind writes the two
// values and the flag instead. A `shadow` line relies on the default of 8, as it does not set the
// kind.
struct Zone {
    uint8_t kind = 8;
    uint16_t layer = 0;
    uint32_t value1 = 0, value2 = 0;
    uint8_t flag = 0;
    Polygon polygon;
};
struct Group {
    // 0xFFFF stands for the ground; SceneOf hands the painter the zones of such a group alone.
    uint16_t index = 0xFFFF;
    std::vector<Zone> zones;
};

struct DoorPoint {
    int16_t x = 0, y = 0;
    uint16_t sector = 0, layer = 0;
};
// The points are the first, the middle and the second one, in the order in which PutDoor writes
// them and SceneOf passes them on.
struct Door {
    uint8_t kind = 0, enabled = 1, squad = 0, pickable = 0, villains = 0, others = 0;
    uint8_t alternative[4] = {0, 0, 0, 0};
    Polygon polygon;
    // What the record claims; PutDoor writes three points whatever it says.
    uint16_t pointCount = 3;
    DoorPoint points[3];
    // Without a patch the record ends in 0xFFFF and the two link bytes are left out.
    std::optional<uint16_t> patch;
    uint8_t linkActive = 1, switches = 0;
};
struct Building {
    uint16_t capacity = 100;
    std::vector<uint16_t> occupants;
    std::vector<Door> doors;
};

struct Lift {
    uint16_t serial = 0;
    uint8_t code = 0;
    uint16_t firstSector = 0, firstLayer = 0, secondSector = 0, secondLayer = 0;
    // The record has no count for these, so a `points` line must give exactly six.
    Point points[6];
    Polygon polygon;
    uint16_t direction = 0;
};

struct ElevationLine {
    Point from, to;
    uint16_t first = 0, second = 0, layer = 0;
};

struct Mask {
    uint8_t flags = 0;
    uint16_t x = 0, y = 0, width = 0, height = 0;
    uint16_t obstacle = 0;
    // Absent means a solid box, unless `cover` supplies the pixels.
    std::optional<Bytes> data;
    // CoverMask resolves this index after painting and overwrites the box and `data`, even when
    // the text gave them.
    std::optional<uint16_t> cover;  // box and picture from the painted sight obstacle
    Polygon character, projectile;
};

// The engine's misc hunk.
struct Misc {
    // These values stand for the lines a text leaves out, so a MISC hunk without lines still gives
    // a complete body.
    uint8_t blend = 40;
    int16_t driftX = -20, driftY = 10;
    uint32_t colours[3] = {0xFF4040, 0xFFA040, 0xFFFF40};
    uint16_t radius = 400;
    float hearing = 1.0f;
    // Set by a `night` line; without it SceneOf ignores the brightness, although Body still writes
    // it.
    uint8_t night = 0, brightness = 100;
    uint8_t key[3] = {0x00, 0x7F, 0xFF};
    // Two tick counts; when absent, a single 0 byte is written in their place.
    std::optional<std::pair<uint16_t, uint16_t>> storm;
};

// The background hunk: the picture's name and sizes; the pictures are
// painted from the level's shapes once every hunk is known.
struct Background {
    std::string name;
    uint16_t width = 0, height = 0;
    uint16_t minimapWidth = 0, minimapHeight = 0;
    // Filled by the painting pass in Make, so Body must run after it or the hunk would end at the
    // picture's name.
    Bytes minimap;  // the painted minimap's picture stream
    // Painted only: railway tracks, water towers, the evening light.
    std::vector<std::pair<Polygon, uint16_t>> tracks;  // points, gauge
    std::vector<Point> towers;
    std::vector<Point> lanterns;  // unlit lanterns hung on the walls
    bool dusk = false;
    bool square = false;
};

// The element and vehicle hunks: records given as raw bytes.
struct Record {
    // Written for ELEM hunks; a CART record has no kind and leaves it 0.
    uint16_t kind = 0;
    Bytes bytes;
};

// One type serves each tag: a line fills the members that belong to its tag and the rest stay
// empty, which lets SceneOf and the later passes loop over them without harm.
struct Hunk {
    std::string tag;
    Misc misc;
    Background background;
    std::vector<Record> records;
    // Replaces the default version of the tag when the hunk line names one.
    std::optional<uint32_t> version;
    // Replaces the length field alone, so a file can state a length that its body does not have.
    std::optional<uint32_t> length;
    // Bytes dropped from the end of the finished body; the computed length follows the shortened
    // body.
    uint32_t cut = 0;
    // From `raw` and `include` lines, written after the structured part wherever those lines stood
    // in the hunk.
    Bytes raw;
    std::vector<MoveLayer> move;
    std::vector<std::pair<float, float>> sizes;  // the path graph's half extents per size index
    std::vector<LevelWriter::GraphLink> links;
    std::vector<LevelWriter::GraphConfiguration> configurations;
    std::vector<SightObstacle> sight;
    std::vector<Group> groups;
    std::vector<Lift> lifts;
    std::vector<Building> buildings;
    std::vector<Door> freeDoors;
    // Once a `free` line is met this stays on for the rest of the hunk, and later doors go to
    // `freeDoors`.
    bool inFree = false;
    std::vector<ElevationLine> elevation;
    std::vector<std::vector<Mask>> masks;
    DialogueWriter::Hunk dialogues;
    std::vector<Point> fires;  // the fire effects, which light the ground
    LevelAIDescription::Hunk ai;  // WAYS, AI, JUMP, SCRP
    LevelPatchDescription::Hunk patches;  // PAT
    // CART's structured vehicles: the last one's record is written again
    // after each of its lines.
    std::vector<LevelWriter::Vehicle> vehicles;
    // Runs parallel to `vehicles`: both grow together, so back() of the one belongs to back() of
    // the other.
    std::vector<std::optional<LevelWriter::VehicleDamage>> vehicleDamage;
    // True while the last record came from the last structured vehicle. The lines that add to a
    // vehicle depend on it before they use back().
    bool lastIsVehicle = false;
};

// Base 0 accepts decimal, 0x hexadecimal and leading-zero octal. Text left over after the number
// is an error, and a number too large saturates in strtoll and so fails the limits of the narrower
// types. The empty text needs its own test, since strtoll would report no leftover for it.
bool ParseNumber(const std::string& text, long long low, long long high, long long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long long number = std::strtoll(text.c_str(), &end, 0);
    if (*end != '\0' || number < low || number > high) return false;
    value = number;
    return true;
}

// The limits come from T: 256 or -1 is refused for a uint8_t instead of wrapping, and a byte is
// read as a number, not as a character.
template <class T>
bool Number(const std::string& text, T& value) {
    long long number = 0;
    constexpr long long low = std::is_signed_v<T> ? static_cast<long long>(std::numeric_limits<T>::min()) : 0;
    if (!ParseNumber(text, low, static_cast<long long>(std::numeric_limits<T>::max()), number)) return false;
    value = static_cast<T>(number);
    return true;
}

// `value` is written before the leftover text is checked, so on false it may hold the number read
// up to the bad character.
bool Float(const std::string& text, float& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtof(text.c_str(), &end);
    return *end == '\0';
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator)) parts.push_back(part);
    // getline yields no part after a final separator, so it is added here: "1,2," has three parts,
    // and the empty one then fails as a number instead of passing unseen.
    if (!text.empty() && text.back() == separator) parts.push_back("");
    return parts;
}

// A `count` of 0 asks for a list of one or more numbers; another count must match exactly. On
// failure `values` keeps what was read before the bad part.
template <class T>
bool Numbers(const std::string& text, char separator, std::vector<T>& values, size_t count = 0) {
    values.clear();
    for (const std::string& part : Split(text, separator)) {
        T value{};
        if (!Number(part, value)) return false;
        values.push_back(value);
    }
    return count == 0 ? !values.empty() : values.size() == count;
}

// Exactly two signed 16-bit numbers; `point` is left alone on failure.
bool ParsePoint(const std::string& text, Point& point) {
    std::vector<int16_t> values;
    if (!Numbers(text, ',', values, 2)) return false;
    point = {values[0], values[1]};
    return true;
}

// A body's move box: X1,Y1,X2,Y2.
bool ParseBox(const std::string& text, uint16_t (&box)[4]) {
    // Read into a temporary first, so a bad box leaves the target untouched and the copy is known
    // to be four long.
    std::vector<uint16_t> values;
    if (!Numbers(text, ',', values, 4)) return false;
    std::copy(values.begin(), values.end(), box);
    return true;
}

// Takes the tokens up to the end of the line, so options cannot follow a polygon. No tokens at all
// is accepted and leaves it empty; callers that need a minimum check the size.
bool ParsePolygon(const std::vector<std::string>& tokens, size_t from, Polygon& polygon) {
    polygon.clear();
    for (size_t i = from; i < tokens.size(); ++i) {
        Point point;
        if (!ParsePoint(tokens[i], point)) return false;
        polygon.push_back(point);
    }
    return true;
}

// Appends to `bytes` without clearing, which lets a record spread its digits over several tokens:
// "01 0A0B" gives 01, 0A, 0B. Each token must hold whole pairs.
bool ParseHex(const std::string& text, Bytes& bytes) {
    if (text.size() % 2 != 0) return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        long long value = 0;
        // The "0x" prefix makes strtoll read the pair in base 16 and fail on a sign inside it.
        if (!ParseNumber("0x" + text.substr(i, 2), 0, 255, value)) return false;
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return true;
}

// The coordinates are signed but the sector and layer unsigned, so the parts are read one by one
// instead of through Numbers.
bool ParseDoorPoint(const std::string& text, DoorPoint& point) {
    std::vector<std::string> parts = Split(text, ',');
    return parts.size() == 4 && Number(parts[0], point.x) && Number(parts[1], point.y) &&
           Number(parts[2], point.sector) && Number(parts[3], point.layer);
}

// key=value tokens from `from` on; plain words are kept as keys with no value.
std::vector<std::pair<std::string, std::string>> Options(const std::vector<std::string>& tokens, size_t from) {
    // Tokens are split at their first "=", so a value may hold further ones. Order and repeats are
    // kept; that is how an obstacle line gets its vertices in sequence.
    std::vector<std::pair<std::string, std::string>> options;
    for (size_t i = from; i < tokens.size(); ++i) {
        const size_t equals = tokens[i].find('=');
        if (equals == std::string::npos)
            options.emplace_back(tokens[i], "");
        else
            options.emplace_back(tokens[i].substr(0, equals), tokens[i].substr(equals + 1));
    }
    return options;
}

void PutPolygon(LittleEndianWriter& w, const Polygon& polygon) {
    std::vector<LevelWriter::Point16> vertices;
    for (const Point& p : polygon) vertices.push_back({p.x, p.y});
    w.Raw(LevelWriter::Polygon(vertices));
}

// Shared by the doors of buildings and the free doors, which have the same layout.
void PutDoor(LittleEndianWriter& w, const Door& door) {
    w.U8(door.kind).U8(door.enabled).U8(door.squad).U8(door.pickable).U8(door.villains).U8(door.others);
    for (uint8_t value : door.alternative) w.U8(value);
    PutPolygon(w, door.polygon);
    w.U16(door.pointCount);
    for (const DoorPoint& p : door.points) w.I16(p.x).I16(p.y).U16(p.sector).U16(p.layer);
    w.U16(door.patch.value_or(0xFFFF));
    if (door.patch) w.U8(door.linkActive).U8(door.switches);
}

// Every pixel of the box set: each row is run packets of 0xFF bytes.
Bytes FullMaskData(uint16_t width, uint16_t height) {
    // '#' is a set pixel, as in the rows that CoverMask builds.
    return LevelWriter::MaskData(std::vector<std::string>(height, std::string(width, '#')));
}

// Used for the tags whose version Body writes itself; the dialogue, AI and patch hunks get their
// default elsewhere. Of the tags Body asks for, BOND is the one that reaches the final 1.
uint32_t DefaultVersion(const std::string& tag) {
    if (tag == "MOVE") return 1;
    if (tag == "MAT ") return 4;
    if (tag == "LIFT") return 2;
    if (tag == "BUIL") return 4;
    if (tag == "SGHT") return 6;
    if (tag == "MASK") return 4;
    if (tag == "BGND") return 4;
    if (tag == "MISC") return 6;
    if (tag == "ELEM") return 28;
    if (tag == "CART") return 5;
    return 1;
}

// A CART line of the structured vehicle form: 1 taken, 0 not of the form
// (the raw HEX form), -1 wrong (the problem in `why`).
int ParseVehicleLine(Hunk& h, const std::vector<std::string>& tokens, std::string& why) {
    const std::string& keyword = tokens[0];
    // The second token tells the two forms apart, since hexadecimal digits hold no "=". A
    // structured line must therefore begin with a key=value option and not with a bare word such
    // as `jolting`.
    const bool structured = keyword == "vehicle" && tokens.size() > 1 && tokens[1].find('=') != std::string::npos;
    if (keyword == "vehicle" && !structured) {
        // A raw vehicle ends the structured one, so a later `part` is refused instead of changing
        // the vehicle before it.
        h.lastIsVehicle = false;
        return 0;
    }
    const char* usage =
        "vehicle path=N start=N [stop=N] [rails=HALFWIDTH,RAIL] [locomotive=A,B,C] [jolting] [interactive=X,Y] "
        "[obstacle=N] [damage=cut|count|nopath|start|rails]";
    if (structured) {
        LevelWriter::Vehicle v;
        std::optional<LevelWriter::VehicleDamage> damage;
        // Both options are required; the flags note that each was given, as the defaults in the
        // struct cannot tell.
        bool path = false, start = false;
        for (const auto& [key, value] : Options(tokens, 1)) {
            bool ok = true;
            std::vector<int16_t> n;
            // The chained assignment stores the result in `ok` and in the flag at once.
            if (key == "path") ok = path = Number(value, v.path);
            else if (key == "start") ok = start = Number(value, v.start);
            else if (key == "stop") ok = Number(value, v.stop);
            else if (key == "obstacle") ok = Number(value, v.obstacle);
            else if (key == "jolting" && value.empty()) v.jolting = true;
            else if (key == "rails") {
                const std::vector<std::string> parts = Split(value, ',');
                v.onRails = true;
                ok = parts.size() == 2 && Number(parts[0], v.halfWidth) && Number(parts[1], v.rail);
            } else if (key == "locomotive") {
                v.locomotive = true;
                ok = Numbers(value, ',', n, 3);
                if (ok) std::copy(n.begin(), n.end(), v.chimney);
            } else if (key == "interactive") {
                v.interactive = true;
                ok = Numbers(value, ',', n, 2);
                if (ok) v.interactionX = n[0], v.interactionY = n[1];
            } else if (key == "damage") {
                using D = LevelWriter::VehicleDamage;
                if (value == "cut") damage = D::CutInPart;
                else if (value == "count") damage = D::PartCountPastEnd;
                else if (value == "nopath") damage = D::NoPath;
                else if (value == "start") damage = D::StartPastPath;
                else if (value == "rails") damage = D::CutInRails;
                else ok = false;
            } else ok = false;
            if (!ok) return why = usage, -1;
        }
        if (!path || !start) return why = usage, -1;
        h.vehicles.push_back(v);
        h.vehicleDamage.push_back(damage);
        // Holds the vehicle's place in the record order; its bytes are filled in at the end of
        // this function.
        h.records.push_back(Record{});
        h.lastIsVehicle = true;
    } else {
        // Another keyword is left to the caller, which refuses it with the usage of the raw form.
        if (keyword != "part" && keyword != "sector" && keyword != "sight") return 0;
        if (!h.lastIsVehicle) return why = "\"" + keyword + "\" before its vehicle", -1;
        LevelWriter::Vehicle& v = h.vehicles.back();
        if (keyword == "part") {
            const char* partUsage = "part FILE PROFILE X,Y [height=N] [blend=N] [inactive] [always]";
            LevelWriter::Effect e;
            Point at;
            if (tokens.size() < 4 || !ParsePoint(tokens[3], at)) return why = partUsage, -1;
            // A file name with a space writes it as "+".
            e.file = tokens[1];
            std::replace(e.file.begin(), e.file.end(), '+', ' ');
            e.profile = tokens[2];
            e.x = at.x;
            e.y = at.y;
            for (const auto& [key, value] : Options(tokens, 4)) {
                bool ok = true;
                if (key == "height") ok = Number(value, e.height);
                else if (key == "blend") ok = Number(value, e.blend);
                else if (key == "inactive" && value.empty()) e.active = 0;
                else if (key == "always" && value.empty()) e.alwaysDrawn = 1;
                else ok = false;
                if (!ok) return why = partUsage, -1;
            }
            v.parts.push_back(e);
        } else if (keyword == "sector") {
            Polygon polygon;
            if (!ParsePolygon(tokens, 1, polygon) || polygon.size() < 3) return why = "sector X,Y X,Y X,Y ...", -1;
            // Each sector line replaces the outline, while parts and sight boxes add up.
            v.sector.clear();
            for (const Point& p : polygon) v.sector.push_back({p.x, p.y});
        } else {
            Point a, b;
            if (tokens.size() != 4 || !ParsePoint(tokens[1], a) || !ParsePoint(tokens[2], b))
                return why = "sight X1,Y1 X2,Y2 BOTTOM,TOP", -1;
            const std::vector<std::string> z = Split(tokens[3], ',');
            float bottom = 0, top = 0;
            if (z.size() != 2 || !Float(z[0], bottom) || !Float(z[1], top)) return why = "sight X1,Y1 X2,Y2 BOTTOM,TOP", -1;
            v.obstacles.push_back(LevelWriter::VehicleBox(a.x, a.y, b.x, b.y, bottom, top));
        }
    }
    // The record is rebuilt from the whole vehicle after each accepted line, so it is complete
    // whichever line comes last. A requested damage is applied to the full vehicle each time
    // rather than to an already damaged record.
    const auto& damage = h.vehicleDamage.back();
    h.records.back().bytes = damage ? LevelWriter::DamagedVehicleRecord(h.vehicles.back(), *damage)
                                    : LevelWriter::VehicleRecord(h.vehicles.back());
    return 1;
}

// The order is version, the tag's own fields, raw bytes and then the cut, which can therefore
// reach back into the earlier ones. A hunk whose tag has no layout here consists of its raw bytes
// alone.
Bytes Body(const Hunk& h) {
    LittleEndianWriter w;
    const bool known = h.tag == "MOVE" || h.tag == "MAT " || h.tag == "LIFT" || h.tag == "BUIL" || h.tag == "BOND" ||
                       h.tag == "SGHT" || h.tag == "MASK" || h.tag == "BGND" || h.tag == "MISC" ||
                       h.tag == "ELEM" || h.tag == "CART";
    // DLGS, PAT and the AI hunks are not among the known tags because the version is handed to
    // their own Body functions further down.
    if (known) w.U32(h.version.value_or(DefaultVersion(h.tag)));
    if (h.tag == "BGND") {
        w.U16(static_cast<uint16_t>(h.background.name.size())).Raw(h.background.name.data(), h.background.name.size());
        w.Raw(h.background.minimap);
    }
    if (h.tag == "MISC") {
        const Misc& m = h.misc;
        w.U8(m.blend).I16(m.driftX).I16(m.driftY).U32(m.colours[0]).U32(m.colours[1]).U32(m.colours[2]).U8(0);
        w.U16(m.radius).F32(m.hearing).U8(m.night).U8(m.brightness);
        w.U8(m.key[0]).U8(m.key[1]).U8(m.key[2]).U8(0);
        // The flag byte tells whether the two storm values follow.
        w.U8(m.storm ? 1 : 0);
        if (m.storm) w.U16(m.storm->first).U16(m.storm->second);
    }
    if (h.tag == "ELEM" || h.tag == "CART") {
        w.U16(static_cast<uint16_t>(h.records.size()));
        for (const Record& r : h.records) {
            // A CART record starts directly with its bytes, an ELEM record with its kind.
            if (h.tag == "ELEM") w.U16(r.kind);
            w.Raw(r.bytes);
        }
    }
    if (h.tag == "DLGS") {
        // Copied because the hunk is const and a version on the hunk line has to override the one
        // kept inside.
        DialogueWriter::Hunk dialogues = h.dialogues;
        if (h.version) dialogues.version = *h.version;
        w.Raw(DialogueWriter::Body(dialogues));
    }
    if (h.tag == "MOVE") {
        w.U16(static_cast<uint16_t>(h.move.size()));
        for (const MoveLayer& layer : h.move) {
            w.U16(layer.skip).U16(static_cast<uint16_t>(layer.areas.size()));
            for (const Area& area : layer.areas) {
                PutPolygon(w, area.polygon);
                // The points are stored flat, so six of them are written with a count of 3.
                w.U16(static_cast<uint16_t>(area.segments.size() / 2));
                for (const Point& p : area.segments) w.I16(p.x).I16(p.y);
                w.U16(static_cast<uint16_t>(area.obstacles.size()));
                for (const Polygon& obstacle : area.obstacles) PutPolygon(w, obstacle);
            }
        }
        // The path graph. Each area has at least one obstacle group for
        // itself and one for each obstacle, so that the running count of
        // groups (its key in the path finder's table) equals the serial
        // number of its sector when the motion hunk numbers the sectors.
        LevelWriter::PathGraph graph;
        graph.halfDiagonals = h.sizes;
        for (const MoveLayer& layer : h.move) {
            // The graph repeats the nesting of layers and areas from the motion part above, so an
            // index means the same in both.
            graph.layers.emplace_back();
            for (const Area& area : layer.areas) {
                std::vector<std::vector<LevelWriter::GraphNode>> groups = area.groups;
                // An area with two obstacles and one described group is padded to three groups;
                // with four described groups it keeps four, since the resize must not drop any.
                if (groups.size() < 1 + area.obstacles.size()) groups.resize(1 + area.obstacles.size());
                graph.layers.back().push_back(groups);
            }
        }
        graph.links = h.links;
        graph.configurations = h.configurations;
        w.Raw(LevelWriter::PathGraphPart(graph));
    } else if (h.tag == "SGHT") {
        w.U16(static_cast<uint16_t>(h.sight.size()));
        for (const SightObstacle& o : h.sight) {
            // The 3D box is the hull of the vertices' bottoms and tops.
            LevelWriter::SightObstacle record;
            // The inverted limits let the first vertex set both ends of each axis. Without
            // vertices the box keeps the writer's defaults rather than these huge numbers.
            if (!o.vertices.empty()) {
                record.minX = record.minY = record.minZ = 1e30f;
                record.maxX = record.maxY = record.maxZ = -1e30f;
            }
            for (const ObstacleVertex& v : o.vertices) {
                record.vertices.push_back({v.x, v.y, v.bottom, v.top});
                record.minX = std::min(record.minX, v.x);
                record.maxX = std::max(record.maxX, v.x);
                record.minY = std::min(record.minY, v.y);
                record.maxY = std::max(record.maxY, v.y);
                // Both heights go into both limits, so a vertex whose bottom lies above its top
                // still leaves the minimum below the maximum.
                record.minZ = std::min({record.minZ, v.bottom, v.top});
                record.maxZ = std::max({record.maxZ, v.bottom, v.top});
            }
            record.projection = o.projection.has_value();
            if (o.projection) record.layer = o.projection->first, record.motionArea = o.projection->second;
            record.stopsSight = o.sight;
            record.stopsProjectiles = o.projectiles;
            record.bit8 = o.bit8;
            record.material = o.material;
            record.bounce1 = o.bounce1;
            record.bounce2 = o.bounce2;
            record.extraFlag = o.extra;
            w.Raw(LevelWriter::Obstacle(record));
        }
    } else if (h.tag == "MAT ") {
        w.U16(static_cast<uint16_t>(h.groups.size()));
        for (const Group& g : h.groups) {
            w.U16(g.index).U16(static_cast<uint16_t>(g.zones.size()));
            for (const Zone& z : g.zones) {
                w.U8(z.kind);
                // The two forms differ in length, 2 bytes for a shadow against 13 for a material
                // (4 + 4 + 1 + 4), so the polygon can be found only by way of the kind byte before
                // them.
                if (z.kind == 8)
                    w.U16(z.layer);
                else
                    w.U32(z.value1).U32(z.value2).U8(z.flag).U32(0);
                PutPolygon(w, z.polygon);
            }
        }
    } else if (h.tag == "LIFT") {
        w.U16(static_cast<uint16_t>(h.lifts.size()));
        for (const Lift& l : h.lifts) {
            w.U16(l.serial).U8(l.code).U16(l.firstSector).U16(l.firstLayer).U16(l.secondSector).U16(l.secondLayer);
            PutPolygon(w, l.polygon);
            for (const Point& p : l.points) w.I16(p.x).I16(p.y);
            w.U16(l.direction);
        }
    } else if (h.tag == "BUIL") {
        w.U16(static_cast<uint16_t>(h.buildings.size()));
        for (const Building& b : h.buildings) {
            w.U16(b.capacity).U16(static_cast<uint16_t>(b.occupants.size()));
            for (uint16_t index : b.occupants) w.U16(index);
            w.U16(static_cast<uint16_t>(b.doors.size()));
            for (const Door& door : b.doors) PutDoor(w, door);
        }
        // The free doors form a second counted list behind the buildings; a hunk without them
        // still writes its count of 0.
        w.U16(static_cast<uint16_t>(h.freeDoors.size()));
        for (const Door& door : h.freeDoors) PutDoor(w, door);
    } else if (h.tag == "BOND") {
        w.U16(static_cast<uint16_t>(h.elevation.size()));
        for (const ElevationLine& e : h.elevation)
            w.I16(e.from.x).I16(e.from.y).I16(e.to.x).I16(e.to.y).U16(e.first).U16(e.second).U16(e.layer);
    } else if (h.tag == "MASK") {
        w.U16(static_cast<uint16_t>(h.masks.size()));
        for (const std::vector<Mask>& layer : h.masks) {
            w.U16(static_cast<uint16_t>(layer.size()));
            for (const Mask& m : layer) {
                LevelWriter::Mask record;
                record.flags = m.flags;
                for (const Point& p : m.character)
                    record.characterOutline.emplace_back(static_cast<uint16_t>(p.x), static_cast<uint16_t>(p.y));
                for (const Point& p : m.projectile)
                    record.projectileOutline.emplace_back(static_cast<uint16_t>(p.x), static_cast<uint16_t>(p.y));
                record.obstacleIndex = m.obstacle;
                record.x = m.x, record.y = m.y, record.width = m.width, record.height = m.height;
                // Data from the text or from CoverMask is used when there is some; otherwise the
                // whole box is solid.
                record.data = m.data ? *m.data : FullMaskData(m.width, m.height);
                w.Raw(LevelWriter::MaskRecord(record));
            }
        }
    }
    if (LevelAIDescription::Handles(h.tag)) w.Raw(LevelAIDescription::Body(h.tag, h.ai, h.version));
    if (h.tag == "PAT ") w.Raw(LevelPatchDescription::Body(h.patches, h.version));
    w.Raw(h.raw);
    Bytes body = w.bytes();
    // The minimum keeps an oversized cut from wrapping the unsigned size; the body then becomes
    // empty.
    body.resize(body.size() - std::min<size_t>(h.cut, body.size()));
    return body;
}

// The scene the painter raises from the level's shapes: the walkable
// areas, the motion obstacles of the ground layer, the ground's material
// zones, the sight obstacles, the doors, lifts and fires.
scene::Scene SceneOf(const std::vector<Hunk>& hunks, uint16_t width, uint16_t height) {
    // Returns a fresh scene and changes no hunk, so PaintBlownPatch can alter its own copy. Shapes
    // of one kind keep the order of the text, whichever order the hunks themselves come in.
    scene::Scene s;
    s.width = width, s.height = height;
    auto polygon = [](const Polygon& p) {
        scene::Polygon out;
        for (const Point& v : p) out.push_back({static_cast<float>(v.x), static_cast<float>(v.y)});
        return out;
    };
    // The painter is given a door's positions alone; the sector and layer are dropped.
    auto point = [](const DoorPoint& p) { return scene::Point{static_cast<float>(p.x), static_cast<float>(p.y)}; };
    for (const Hunk& h : hunks) {
        // A daylight level leaves the scene's brightness at its default, whatever the MISC hunk
        // holds.
        if (h.tag == "MISC" && h.misc.night) s.night = true, s.brightness = h.misc.brightness;
        if (h.tag == "BGND") {
            s.dusk = h.background.dusk;
            s.square = h.background.square;
            for (const auto& [points, gauge] : h.background.tracks)
                s.tracks.push_back({polygon(points), static_cast<float>(gauge)});
            for (const Point& tower : h.background.towers)
                s.towers.push_back({static_cast<float>(tower.x), static_cast<float>(tower.y)});
            for (const Point& lantern : h.background.lanterns)
                s.lanterns.push_back({static_cast<float>(lantern.x), static_cast<float>(lantern.y)});
        }
        if (h.tag == "MOVE")
            for (size_t layer = 0; layer < h.move.size(); ++layer)
                for (const Area& area : h.move[layer].areas) {
                    (layer == 0 ? s.ground : s.upper).push_back(polygon(area.polygon));
                    // The motion obstacles of the upper layers are left out of the scene.
                    if (layer == 0)
                        for (const Polygon& obstacle : area.obstacles) s.obstacles.push_back(polygon(obstacle));
                }
        // Shadow zones (kind 8) and the zones of groups with another index are left out, so just
        // the ground's materials reach the painter.
        if (h.tag == "MAT ")
            for (const Group& group : h.groups)
                for (const Zone& zone : group.zones)
                    if (group.index == 0xFFFF && zone.kind != 8) s.zones.push_back({zone.kind, polygon(zone.polygon)});
        if (h.tag == "SGHT")
            for (const SightObstacle& obstacle : h.sight) {
                // Each sight obstacle becomes a solid, even one without vertices. With one SGHT
                // hunk the index of a solid therefore equals the index of its obstacle, and blown
                // patches and covering masks rely on that; skipping an obstacle here would shift
                // them.
                scene::Solid solid;
                solid.material = obstacle.material;
                // The three lists run in parallel: the same position in each is one vertex's
                // place, bottom and top.
                for (const ObstacleVertex& v : obstacle.vertices) {
                    solid.outline.push_back({v.x, v.y});
                    solid.bottoms.push_back(v.bottom);
                    solid.tops.push_back(v.top);
                }
                s.solids.push_back(std::move(solid));
            }
        if (h.tag == "LIFT")
            for (const Lift& lift : h.lifts) s.lifts.push_back(polygon(lift.polygon));
        if (h.tag == "BUIL") {
            // Serves both loops below, as the painter makes no difference between a building's
            // door and a free one.
            auto add = [&](const Door& door) {
                s.doors.push_back({point(door.points[0]), point(door.points[1]), point(door.points[2])});
            };
            for (const Building& building : h.buildings)
                for (const Door& door : building.doors) add(door);
            for (const Door& door : h.freeDoors) add(door);
        }
        // No tag test is needed, because the `effect` lines of ELEM hunks are what adds fires.
        for (const Point& fire : h.fires) s.fires.push_back({static_cast<float>(fire.x), static_cast<float>(fire.y)});
    }
    return s;
}

// The picture of a blown patch: the scene painted with the sight obstacle
// left out and its footprint strewn with rubble, cut to the patch.
bool PaintBlownPatch(const std::vector<Hunk>& hunks, const Background& b, LevelPatchDescription::Patch& patch) {
    // The scene is built anew for each patch, so taking out one wall leaves the main picture and
    // the other patches as they were. The caller makes sure that `blown` is set.
    scene::Scene s = SceneOf(hunks, b.width, b.height);
    if (*patch.blown >= s.solids.size()) return false;
    // Copied before the erase, which removes the element; its outline is still needed afterwards.
    const scene::Solid wall = s.solids[*patch.blown];
    s.solids.erase(s.solids.begin() + *patch.blown);
    s.obstacles.push_back(wall.outline);
    // Just the large picture is read below, so the minimap gets a token size of 8 by 8.
    const scene::Painted painted = scene::Paint(s, 8, 8);
    LevelWriter::Patch& r = patch.record;
    // The record counts in cells of 64 pixels: a patch at x 3 that is 2 wide covers the columns
    // 192 to 319.
    const int width = r.width * 64, height = r.height * 64;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    const PictureSixteenWriter& picture = painted.picture;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A patch can reach past the right or lower edge, for one when the picture's size is
            // no multiple of 64. Those pixels become black instead of being read from outside the
            // buffer.
            const int px = r.x * 64 + x, py = r.y * 64 + y;
            const uint16_t p = px < picture.Width() && py < picture.Height()
                                   ? picture.Pixels()[static_cast<size_t>(py) * picture.Width() + px]
                                   : 0;
            uint8_t* out = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            // Widens 5, 6 and 5 bits to 8 so that full intensity stays full: 31 * 255 / 31 is 255,
            // and 16 gives 131.
            out[0] = static_cast<uint8_t>(((p >> 11) & 0x1F) * 255 / 31);
            out[1] = static_cast<uint8_t>(((p >> 5) & 0x3F) * 255 / 63);
            out[2] = static_cast<uint8_t>((p & 0x1F) * 255 / 31);
        }
    r.picture = LevelWriter::JpegPicture(static_cast<uint16_t>(width), static_cast<uint16_t>(height), rgb);
    return !r.picture.empty();
}

// A mask's box and picture from the pixels its sight obstacle covers.
bool CoverMask(Mask& m, const std::vector<scene::Coverage>& solids) {
    // A mask without `cover` has nothing to resolve and counts as a success.
    if (!m.cover) return true;
    // The index comes from the text and could not be checked there, because the obstacles may be
    // described further down.
    if (*m.cover >= solids.size()) return false;
    const scene::Coverage& c = solids[*m.cover];
    std::vector<std::string> rows;
    for (int y = 0; y < c.height; ++y) {
        std::string row(static_cast<size_t>(c.width), '.');
        for (int x = 0; x < c.width; ++x)
            if (c.pixels[static_cast<size_t>(y) * c.width + x]) row[static_cast<size_t>(x)] = '#';
        rows.push_back(row);
    }
    // The coverage brings its own bounding box, so position and size are replaced together with
    // the pixels they describe.
    m.x = static_cast<uint16_t>(c.x), m.y = static_cast<uint16_t>(c.y);
    m.width = static_cast<uint16_t>(c.width), m.height = static_cast<uint16_t>(c.height);
    m.data = LevelWriter::MaskData(rows);
    return true;
}

}  // namespace

bool LevelDescription::Parse(const std::string& text, Bytes& out, std::string* error,
                             std::vector<std::string>* strings) {
    // Results go through a local Files, so `out` and `strings` keep their old contents when Make
    // fails. The background picture is built as well but not handed on.
    Files files;
    // With the empty folder, `include` paths are taken as written.
    if (!Make(text, {}, files, error)) return false;
    out = std::move(files.level);
    if (strings != nullptr) *strings = std::move(files.strings);
    return true;
}

bool LevelDescription::Make(const std::string& text, const std::string& includeFolder, Files& files,
                            std::string* error) {
    std::vector<std::string>* const strings = &files.strings;
    // Kept until the whole text is read, as painting needs shapes from several hunks and a patch
    // or mask may name an obstacle that comes later.
    std::vector<Hunk> hunks;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        // A script string is the rest of its line, comment signs included.
        const size_t start = line.find_first_not_of(" \t");
        // The character after the keyword must be a blank or the end, so "strings" does not match.
        // The test runs before comments are cut and before a hunk is required, so a string line
        // may stand anywhere in the text.
        if (start != std::string::npos && line.compare(start, 6, "string") == 0 &&
            (line.size() == start + 6 || line[start + 6] == ' ' || line[start + 6] == '\t')) {
            // Exactly one blank after the keyword is dropped: with two spaces before "Hi" the
            // string keeps one of them. A bare "string" adds an empty text, which still takes its
            // place in the list.
            if (strings != nullptr) strings->push_back(line.size() > start + 7 ? line.substr(start + 7) : "");
            continue;
        }
        const size_t hash = line.find('#');
        // The cut is made at the first '#', so that sign cannot be part of a name or a value.
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string word; words >> word;) tokens.push_back(word);
        // Blank and comment lines were already counted in `number`, so messages match the text.
        // From here on tokens[0] exists.
        if (tokens.empty()) continue;
        const std::string& keyword = tokens[0];

        if (keyword == "hunk") {
            if (tokens.size() < 2 || tokens[1].size() > 4) return fail("hunk TAG [version=N] [length=N] [cut=N]");
            Hunk hunk;
            hunk.tag = tokens[1];
            // Tags take four bytes in the file: "AI" becomes "AI  " and "MAT" becomes "MAT ", the
            // padded forms that the comparisons below expect.
            hunk.tag.resize(4, ' ');
            for (const auto& [key, value] : Options(tokens, 2)) {
                uint32_t v = 0;
                // The value is read before the key is looked at, so a bare word fails here for
                // want of a number.
                if (!Number(value, v)) return fail("\"" + key + "\" needs a number");
                if (key == "version") hunk.version = v;
                else if (key == "length") hunk.length = v;
                else if (key == "cut") hunk.cut = v;
                else return fail("unknown hunk option \"" + key + "\"");
            }
            hunks.push_back(std::move(hunk));
            continue;
        }
        if (hunks.empty()) return fail("\"" + keyword + "\" before the first hunk");
        // The reference holds for the whole line: `hunks` grows in the `hunk` branch above alone,
        // and that branch has already gone on to the next line.
        Hunk& h = hunks.back();
        // Tested before the tags, so raw bytes and included files can be added to a hunk that has
        // line forms of its own too.
        if (keyword == "raw") {
            for (size_t i = 1; i < tokens.size(); ++i)
                if (!ParseHex(tokens[i], h.raw)) return fail("raw bytes are pairs of hexadecimal digits");
            continue;
        }

        if (keyword == "include") {
            if (tokens.size() != 2) return fail("include FILE");
            Bytes bytes;
            std::string why;
            // A relative path is taken from the include folder when there is one: "tiles/a.bin"
            // with the folder "levels" becomes "levels/tiles/a.bin".
            const std::string path = includeFolder.empty() || tokens[1].front() == '/' ? tokens[1]
                                                                                        : includeFolder + "/" + tokens[1];
            if (!ReadFileBytes(path, bytes, &why)) return fail(why);
            h.raw.insert(h.raw.end(), bytes.begin(), bytes.end());
            continue;
        }
        if (h.tag == "BGND") {
            Background& b = h.background;
            // Filled inside the condition for `size` and `minimap`; a pair with a zero fails that
            // condition and ends in the general BGND message.
            std::vector<uint16_t> v;
            if (keyword == "picture" && tokens.size() == 2) {
                b.name = tokens[1];
            } else if ((keyword == "size" || keyword == "minimap") && tokens.size() == 2 &&
                       Numbers(tokens[1], ',', v, 2) && v[0] > 0 && v[1] > 0) {
                (keyword == "size" ? b.width : b.minimapWidth) = v[0];
                (keyword == "size" ? b.height : b.minimapHeight) = v[1];
            } else if (keyword == "track" && tokens.size() >= 3) {
                // A copy, so that a trailing gauge can be taken off and the rest read as a plain
                // polygon. A gauge in another place would be read as a point and fail.
                std::vector<std::string> points(tokens.begin(), tokens.end());
                uint16_t gauge = 28;
                if (points.back().rfind("gauge=", 0) == 0) {
                    if (!Number(points.back().substr(6), gauge) || gauge < 4) return fail("track: bad gauge");
                    points.pop_back();
                }
                Polygon line;
                // Three tokens are the keyword and two points, the shortest track.
                if (points.size() < 3 || !ParsePolygon(points, 1, line)) return fail("track X,Y X,Y... [gauge=N]");
                b.tracks.emplace_back(line, gauge);
            } else if (keyword == "tower" && tokens.size() == 2) {
                // With exactly two tokens a successful parse yields one point, so at[0] exists.
                Polygon at;
                if (!ParsePolygon(tokens, 1, at)) return fail("tower X,Y");
                b.towers.push_back(at[0]);
            } else if (keyword == "lantern" && tokens.size() == 2) {
                Polygon at;
                if (!ParsePolygon(tokens, 1, at)) return fail("lantern X,Y");
                b.lanterns.push_back(at[0]);
            } else if (keyword == "light" && tokens.size() == 2 && tokens[1] == "dusk") {
                b.dusk = true;
            } else if (keyword == "square" && tokens.size() == 1) {
                b.square = true;
            } else {
                return fail(
                    "BGND takes picture NAME, size W,H, minimap W,H, track X,Y X,Y..., tower X,Y, lantern X,Y, light dusk "
                    "and square");
            }
            continue;
        }
        if (h.tag == "MISC") {
            Misc& m = h.misc;
            // A known keyword with the wrong number of arguments matches no branch and is reported
            // as an unknown line.
            auto need = [&](size_t n) { return tokens.size() == n + 1; };
            bool ok = true;
            // In the `night` branch the flag is set after the comma, whatever the number's result;
            // a bad number is still caught by the test after the chain.
            if (keyword == "blend" && need(1)) ok = Number(tokens[1], m.blend);
            else if (keyword == "drift" && need(2)) ok = Number(tokens[1], m.driftX) && Number(tokens[2], m.driftY);
            else if (keyword == "colours" && need(3))
                ok = Number(tokens[1], m.colours[0]) && Number(tokens[2], m.colours[1]) && Number(tokens[3], m.colours[2]);
            else if (keyword == "radius" && need(1)) ok = Number(tokens[1], m.radius);
            else if (keyword == "hearing" && need(1)) ok = Float(tokens[1], m.hearing);
            else if (keyword == "night" && need(1)) ok = Number(tokens[1], m.brightness), m.night = 1;
            else if (keyword == "key" && need(3))
                ok = Number(tokens[1], m.key[0]) && Number(tokens[2], m.key[1]) && Number(tokens[3], m.key[2]);
            else if (keyword == "storm" && need(2)) {
                std::pair<uint16_t, uint16_t> ticks;
                ok = Number(tokens[1], ticks.first) && Number(tokens[2], ticks.second);
                m.storm = ticks;
            } else
                return fail("unknown MISC line \"" + keyword + "\"");
            if (!ok) return fail("bad number in \"" + keyword + "\"");
            continue;
        }
        if (h.tag == "CART") {
            std::string why;
            // A result of 0 lets the line go on to the hexadecimal form at the end of the record
            // branch.
            const int vehicle = ParseVehicleLine(h, tokens, why);
            if (vehicle < 0) return fail(why);
            if (vehicle > 0) continue;
        }
        if (h.tag == "ELEM" || h.tag == "CART") {
            // Each element form below fills a writer struct, turns it into bytes at once and goes
            // on to the next line. What none of them takes must be the raw form at the end, so a
            // new keyword has to be handled before that.
            Record r;
            const bool element = h.tag == "ELEM";
            if (element && keyword == "effect") {
                // An effect (kind 0x1001) written field by field.
                LevelWriter::Effect e;
                Point at;
                if (tokens.size() < 4 || !ParsePoint(tokens[3], at))
                    return fail("effect FILE PROFILE X,Y [height=N] [blend=N] [inactive] [always]");
                e.file = tokens[1];
                e.profile = tokens[2];
                e.x = at.x;
                e.y = at.y;
                // The keyword and three fixed arguments take tokens 0 to 3, so the options start
                // at 4; the other forms shift this by their own number of arguments.
                for (const auto& [key, value] : Options(tokens, 4)) {
                    bool ok = true;
                    if (key == "height") ok = Number(value, e.height);
                    else if (key == "blend") ok = Number(value, e.blend);
                    else if (key == "inactive" && value.empty()) e.active = 0;
                    else if (key == "always" && value.empty()) e.alwaysDrawn = 1;
                    else ok = false;
                    if (!ok) return fail("effect FILE PROFILE X,Y [height=N] [blend=N] [inactive] [always]");
                }
                // The file name decides, so an effect marked inactive counts as well. SceneOf
                // passes these points to the painter.
                if (e.file.find("fire") != std::string::npos) h.fires.push_back(at);
                r.kind = 0x1001;
                r.bytes = LevelWriter::EffectRecord(e);
                h.records.push_back(std::move(r));
                continue;
            }
            if (element && keyword == "target") {
                // A script target (kind 0x0800) written field by field.
                const char* usage =
                    "target FILE PROFILE X,Y FLAGS CLASS [height=N] [level=N] [sector=N] [obstacle=N] [blend=N] "
                    "[hot=X,Y]";
                LevelWriter::Target t;
                Point at;
                if (tokens.size() < 6 || !ParsePoint(tokens[3], at) || !Number(tokens[4], t.flags)) return fail(usage);
                t.effect.file = tokens[1];
                t.effect.profile = tokens[2];
                // The target and its effect share the map point unless `hot` moves the effect.
                t.effect.x = t.x = at.x;
                t.effect.y = t.y = at.y;
                t.scriptClass = tokens[5];
                for (const auto& [key, value] : Options(tokens, 6)) {
                    bool ok = true;
                    if (key == "height") ok = Number(value, t.effect.height);
                    else if (key == "level") ok = Number(value, t.level);
                    else if (key == "sector") ok = Number(value, t.sector);
                    else if (key == "obstacle") ok = Number(value, t.obstacle);
                    else if (key == "blend") ok = Number(value, t.effect.blend);
                    else if (key == "hot") {
                        // The effect's sprite point: the map point less the
                        // profile's hot spot.
                        Point hot;
                        ok = ParsePoint(value, hot);
                        // With the target at 100,80 and hot=10,20 the effect goes to 90,60, while
                        // the target itself stays where it was.
                        t.effect.x = static_cast<int16_t>(at.x - hot.x);
                        t.effect.y = static_cast<int16_t>(at.y - hot.y);
                    } else ok = false;
                    if (!ok) return fail(usage);
                }
                r.kind = 0x0800;
                r.bytes = LevelWriter::TargetRecord(t);
                h.records.push_back(std::move(r));
                continue;
            }
            if (element && keyword == "object") {
                // A level object (kind 0x0301 or 0x1101 to 0x1117) written field by field.
                const char* usage =
                    "object KIND FILE PROFILE X,Y [inactive] [quantity=N] [arc=S,E] [link=N] [level=N] [sector=N] "
                    "[area=N] [direction=N] [animation=N]";
                LevelWriter::Object o;
                Point at;
                // The first Number stores the kind that the tests after it read, so it has to come
                // first. 0x110F lies within the range but is not accepted.
                if (tokens.size() < 5 || !Number(tokens[1], r.kind) ||
                    !(r.kind == 0x0301 || (r.kind >= 0x1101 && r.kind <= 0x1117 && r.kind != 0x110F)) ||
                    !ParsePoint(tokens[4], at))
                    return fail(usage);
                o.file = tokens[2];
                o.profile = tokens[3];
                o.x = at.x;
                o.y = at.y;
                // Kind 0x110C alone takes the `arc` option; on another kind that option ends as an
                // error.
                o.gatling = r.kind == 0x110C;
                for (const auto& [key, value] : Options(tokens, 5)) {
                    bool ok = true;
                    // Read as a signed number so that link=-1 can be written; the cast then stores
                    // it as 0xFFFF. In return, a value above 32767 is refused.
                    int16_t link = 0;
                    if (key == "inactive" && value.empty()) o.placed = false;
                    else if (key == "quantity") ok = Number(value, o.quantity);
                    else if (key == "link" && (ok = Number(value, link))) o.link = static_cast<uint16_t>(link);
                    else if (key == "level") ok = Number(value, o.level);
                    else if (key == "sector") ok = Number(value, o.sector);
                    else if (key == "area") ok = Number(value, o.area);
                    else if (key == "direction") ok = Number(value, o.direction);
                    else if (key == "animation") ok = Number(value, o.animation);
                    else if (key == "arc" && o.gatling) {
                        const std::vector<std::string> parts = Split(value, ',');
                        ok = parts.size() == 2 && Number(parts[0], o.arcStart) && Number(parts[1], o.arcEnd);
                    }
                    else ok = false;
                    if (!ok) return fail(usage);
                }
                r.bytes = LevelWriter::ObjectRecord(o);
                h.records.push_back(std::move(r));
                continue;
            }
            if (element && (keyword == "character" || keyword == "animal")) {
                // A player character (kinds 1 to 6) or an animal (Lirae's
                // 7, a horse 0x0201, the wild 0x0210 to 0x0215; the same layout) written
                // field by field.
                const bool animal = keyword == "animal";
                const char* usage =
                    animal ? "animal KIND FILE PROFILE X,Y [level=N] [sector=N] [direction=N] [skip=N] "
                             "[alternate=FILE,PROFILE] [box=X1,Y1,X2,Y2] [altbox=X1,Y1,X2,Y2] (KIND 7, 0x0201 or 0x0210 to 0x0215)"
                           : "character KIND FILE PROFILE X,Y [level=N] [sector=N] [direction=N] [skip=N] [action=N] "
                             "[alternate=FILE,PROFILE] [box=X1,Y1,X2,Y2] [altbox=X1,Y1,X2,Y2]";
                LevelWriter::Character c;
                Point at;
                if (tokens.size() < 5 || !Number(tokens[1], r.kind) || !ParsePoint(tokens[4], at)) return fail(usage);
                // The kinds of the two keywords do not overlap, so an animal cannot be written as
                // a character or the reverse, although both go through CharacterRecord.
                const bool kindOK = animal ? r.kind == 7 || r.kind == 0x0201 || (r.kind >= 0x0210 && r.kind <= 0x0215)
                                           : r.kind >= 1 && r.kind <= 6;
                if (!kindOK) return fail(usage);
                c.file = tokens[2];
                c.profile = tokens[3];
                c.x = at.x;
                c.y = at.y;
                for (const auto& [key, value] : Options(tokens, 5)) {
                    bool ok = true;
                    // The option gives a number of bytes, not their contents: skip=3 puts three
                    // 0xEE bytes into `skipped`.
                    uint16_t skip = 0;
                    if (key == "level") ok = Number(value, c.level);
                    else if (key == "sector") ok = Number(value, c.sector);
                    else if (key == "direction") ok = Number(value, c.direction);
                    else if (key == "action") ok = Number(value, c.action);
                    else if (key == "skip" && (ok = Number(value, skip))) c.skipped.assign(skip, 0xEE);
                    else if (key == "box") ok = ParseBox(value, c.box);
                    else if (key == "altbox") ok = ParseBox(value, c.altBox);
                    else if (key == "alternate") {
                        const std::vector<std::string> names = Split(value, ',');
                        // The file name is required, while the profile may be empty: "FILE," still
                        // splits into two parts because Split keeps the empty last one.
                        ok = names.size() == 2 && !names[0].empty();
                        if (ok) {
                            c.altFile = names[0];
                            c.altProfile = names[1];
                        }
                    }
                    else ok = false;
                    if (!ok) return fail(usage);
                }
                r.bytes = LevelWriter::CharacterRecord(c);
                h.records.push_back(std::move(r));
                continue;
            }
            // Villains.
            if (element && keyword == "villain") {
                const char* usage =
                    "villain FILE PROFILE X,Y ID [house=N] [awareness=N] [alcohol=N] [script=NAME] [path=N] "
                    "[action=N] [level=N] [sector=N] [direction=N] [box=X1,Y1,X2,Y2] [altbox=X1,Y1,X2,Y2]";
                LevelWriter::Villain v;
                // A reference into the villain, so the body options below write straight into what
                // VillainRecord gets.
                LevelWriter::Character& c = v.npc.body;
                Point at;
                // The fourth argument goes to v.profile as a number; it is not the profile name,
                // which is kept in the body as text.
                if (tokens.size() < 5 || !ParsePoint(tokens[3], at) || !Number(tokens[4], v.profile)) return fail(usage);
                r.kind = 0x0101;
                c.file = tokens[1];
                c.profile = tokens[2];
                c.x = at.x;
                c.y = at.y;
                for (const auto& [key, value] : Options(tokens, 5)) {
                    bool ok = true;
                    if (key == "house") ok = Number(value, v.house);
                    else if (key == "awareness") ok = Number(value, v.awareness);
                    else if (key == "alcohol") ok = Number(value, v.alcohol);
                    else if (key == "script") v.npc.script = value;
                    else if (key == "path") ok = Number(value, v.npc.path);
                    else if (key == "action") ok = Number(value, v.npc.action);
                    else if (key == "level") ok = Number(value, c.level);
                    else if (key == "sector") ok = Number(value, c.sector);
                    else if (key == "direction") ok = Number(value, c.direction);
                    else if (key == "box") ok = ParseBox(value, c.box);
                    else if (key == "altbox") ok = ParseBox(value, c.altBox);
                    else ok = false;
                    if (!ok) return fail(usage);
                }
                r.bytes = LevelWriter::VillainRecord(v);
                h.records.push_back(std::move(r));
                continue;
            }
            // Civilians.
            if (element && keyword == "civilian") {
                const char* usage =
                    "civilian FILE PROFILE X,Y [speech=N] [reaction=N] [alcohol=N] [script=NAME] [path=N] "
                    "[action=N] [level=N] [sector=N] [direction=N] [box=X1,Y1,X2,Y2] [altbox=X1,Y1,X2,Y2]";
                LevelWriter::NPC npc;
                LevelWriter::Character& c = npc.body;
                // These are no part of the NPC and are passed to CivilianRecord beside it.
                uint32_t speech = 0;
                uint8_t reaction = 0, alcohol = 0;
                Point at;
                if (tokens.size() < 4 || !ParsePoint(tokens[3], at)) return fail(usage);
                r.kind = 0x0102;
                c.file = tokens[1];
                c.profile = tokens[2];
                c.x = at.x;
                c.y = at.y;
                for (const auto& [key, value] : Options(tokens, 4)) {
                    bool ok = true;
                    // A reaction above 3 is refused although its byte could hold more.
                    if (key == "speech") ok = Number(value, speech);
                    else if (key == "reaction") ok = Number(value, reaction) && reaction <= 3;
                    else if (key == "alcohol") ok = Number(value, alcohol);
                    else if (key == "script") npc.script = value;
                    else if (key == "path") ok = Number(value, npc.path);
                    else if (key == "action") ok = Number(value, npc.action);
                    else if (key == "level") ok = Number(value, c.level);
                    else if (key == "sector") ok = Number(value, c.sector);
                    else if (key == "direction") ok = Number(value, c.direction);
                    else if (key == "box" || key == "altbox") {
                        const std::vector<std::string> parts = Split(value, ',');
                        // Points at one of two arrays of four, so the loop below fills whichever
                        // box the key names. The size test has to pass before the loop starts, as
                        // it reads four parts.
                        uint16_t* box = key == "box" ? c.box : c.altBox;
                        ok = parts.size() == 4;
                        for (size_t i = 0; ok && i < 4; ++i) ok = Number(parts[i], box[i]);
                    }
                    else ok = false;
                    if (!ok) return fail(usage);
                }
                r.bytes = LevelWriter::CivilianRecord(npc, speech, reaction, alcohol);
                h.records.push_back(std::move(r));
                continue;
            }
            // An element needs at least its kind, a vehicle nothing: a bare `vehicle` line makes
            // an empty record.
            if (keyword != (element ? "element" : "vehicle") || tokens.size() < (element ? 2u : 1u) ||
                (element && !Number(tokens[1], r.kind)))
                return fail(element ? "element KIND HEX..." : "vehicle HEX...");
            for (size_t i = element ? 2 : 1; i < tokens.size(); ++i)
                if (!ParseHex(tokens[i], r.bytes)) return fail("a record's bytes are pairs of hexadecimal digits");
            h.records.push_back(std::move(r));
            continue;
        }
        if (h.tag == "MOVE") {
            if (keyword == "layer") {
                MoveLayer layer;
                for (const auto& [key, value] : Options(tokens, 1))
                    if (key != "skip" || !Number(value, layer.skip)) return fail("layer [skip=N]");
                // The lines that follow find their parent through back(), so an area joins the
                // latest layer, a group the latest area and a node the latest group. There is no
                // way back to an earlier one.
                h.move.push_back(layer);
            } else if (keyword == "area") {
                if (h.move.empty()) return fail("an area before its layer");
                Area area;
                if (!ParsePolygon(tokens, 1, area.polygon)) return fail("area X,Y X,Y ...");
                h.move.back().areas.push_back(area);
            } else if (keyword == "segment" || keyword == "obstacle") {
                if (h.move.empty() || h.move.back().areas.empty()) return fail("\"" + keyword + "\" before its area");
                // An `obstacle` here blocks motion and is a plain polygon, unlike the sight
                // obstacle that the same keyword describes in SGHT.
                Area& area = h.move.back().areas.back();
                Polygon points;
                if (!ParsePolygon(tokens, 1, points)) return fail(keyword + " X,Y ...");
                if (keyword == "segment") {
                    if (points.size() != 2) return fail("segment X,Y X,Y");
                    area.segments.insert(area.segments.end(), points.begin(), points.end());
                } else {
                    area.obstacles.push_back(points);
                }
            } else if (keyword == "sizes") {
                for (size_t i = 1; i < tokens.size(); ++i) {
                    const std::vector<std::string> parts = Split(tokens[i], ',');
                    float hx = 0, hy = 0;
                    if (parts.size() != 2 || !Float(parts[0], hx) || !Float(parts[1], hy))
                        return fail("sizes HX,HY ...");
                    // Several `sizes` lines add up, and the position in the list is the size
                    // index.
                    h.sizes.emplace_back(hx, hy);
                }
            } else if (keyword == "group") {
                if (h.move.empty() || h.move.back().areas.empty()) return fail("a group before its area");
                h.move.back().areas.back().groups.emplace_back();
            } else if (keyword == "node") {
                if (h.move.empty() || h.move.back().areas.empty() || h.move.back().areas.back().groups.empty())
                    return fail("a node before its group");
                LevelWriter::GraphNode node;
                Point at, side;
                if (tokens.size() < 2 || !ParsePoint(tokens[1], at)) return fail("node X,Y masks=M,... a=X,Y b=X,Y");
                node.x = at.x;
                node.y = at.y;
                for (const auto& [key, value] : Options(tokens, 2)) {
                    bool ok = true;
                    if (key == "masks") {
                        ok = Numbers(value, ',', node.masks);
                    } else if (key == "a" || key == "b") {
                        ok = ParsePoint(value, side);
                        (key == "a" ? node.ax : node.bx) = side.x;
                        (key == "a" ? node.ay : node.by) = side.y;
                    } else if (key == "links") {
                        ok = Numbers(value, ',', node.links);
                    } else {
                        return fail("unknown node option \"" + key + "\"");
                    }
                    if (!ok) return fail("node option \"" + key + "\" needs numbers");
                }
                h.move.back().areas.back().groups.back().push_back(node);
            } else if (keyword == "link") {
                LevelWriter::GraphLink link;
                // Four numbers such as 0/2/1/3, taken as given: the node they name is not looked
                // up, so a link may come before it in the text.
                auto ref = [](const std::string& text, LevelWriter::GraphNodeRef& r) {
                    std::vector<uint16_t> v;
                    if (!Numbers(text, '/', v, 4)) return false;
                    r = {v[0], v[1], v[2], v[3]};
                    return true;
                };
                // The target stands before the source on the line; swapping them would turn the
                // link round.
                if (tokens.size() < 3 || !ref(tokens[1], link.target) || !ref(tokens[2], link.source))
                    return fail("link L/A/G/P L/A/G/P length=F configurations=I,...");
                for (const auto& [key, value] : Options(tokens, 3)) {
                    bool ok = true;
                    if (key == "length") ok = Float(value, link.length);
                    else if (key == "configurations") ok = Numbers(value, ',', link.configurations);
                    else return fail("unknown link option \"" + key + "\"");
                    if (!ok) return fail("link option \"" + key + "\" needs numbers");
                }
                h.links.push_back(link);
            } else if (keyword == "configuration") {
                LevelWriter::GraphConfiguration configuration;
                for (const auto& [key, value] : Options(tokens, 1)) {
                    bool ok = true;
                    if (key == "unusable") {
                        // The bare word stores 255; without it the writer's default stands.
                        configuration.usable = 255;
                    } else if (key == "targets") {
                        ok = Number(value, configuration.targetPlaces);
                    } else if (key == "pairs") {
                        for (const std::string& pair : Split(value, ',')) {
                            // pairs=0>1,2>3 fills the sources with 0 and 2 and the targets with 1
                            // and 3. Both lists grow together, so equal positions belong together.
                            std::vector<uint8_t> v;
                            if (!Numbers(pair, '>', v, 2)) {
                                ok = false;
                                break;
                            }
                            configuration.sources.push_back(v[0]);
                            configuration.targets.push_back(v[1]);
                        }
                    } else {
                        return fail("unknown configuration option \"" + key + "\"");
                    }
                    if (!ok) return fail("configuration option \"" + key + "\" needs numbers");
                }
                h.configurations.push_back(configuration);
            } else {
                return fail("unknown MOVE line \"" + keyword + "\"");
            }
        } else if (h.tag == "SGHT") {
            if (keyword != "obstacle") return fail("unknown SGHT line \"" + keyword + "\"");
            SightObstacle o;
            for (const auto& [key, value] : Options(tokens, 1)) {
                bool ok = true;
                if (key == "projection") {
                    std::vector<uint16_t> v;
                    ok = Numbers(value, ',', v, 2);
                    if (ok) o.projection = std::make_pair(v[0], v[1]);
                } else if (key == "sight") ok = Number(value, o.sight);
                else if (key == "projectiles") ok = Number(value, o.projectiles);
                else if (key == "bit8") ok = Number(value, o.bit8);
                else if (key == "material") ok = Number(value, o.material);
                else if (key == "extra") ok = Number(value, o.extra);
                else if (key == "bounce") {
                    const std::vector<std::string> parts = Split(value, ',');
                    ok = parts.size() == 2 && Float(parts[0], o.bounce1) && Float(parts[1], o.bounce2);
                } else if (value.empty()) {
                    // A token without "=" that matched no key is a vertex: "10,20,0,50" is x 10, y
                    // 20, bottom 0 and top 50. Options returns such a token as a key with an empty
                    // value, which is why `key` is split here.
                    const std::vector<std::string> parts = Split(key, ',');
                    ObstacleVertex v;
                    ok = parts.size() == 4 && Float(parts[0], v.x) && Float(parts[1], v.y) &&
                         Float(parts[2], v.bottom) && Float(parts[3], v.top);
                    o.vertices.push_back(v);
                } else {
                    return fail("unknown obstacle option \"" + key + "\"");
                }
                if (!ok) return fail("obstacle X,Y,BOTTOM,TOP... [projection=L,A] [sight=N] ...: bad \"" + key + "\"");
            }
            h.sight.push_back(o);
        } else if (h.tag == "MAT ") {
            if (keyword == "group") {
                Group g;
                // The word `ground` skips the number and leaves the default index of 0xFFFF.
                if (tokens.size() != 2 || (tokens[1] != "ground" && !Number(tokens[1], g.index)))
                    return fail("group ground|INDEX");
                h.groups.push_back(g);
            } else if (keyword == "shadow" || keyword == "material") {
                if (h.groups.empty()) return fail("a zone before its group");
                Zone z;
                size_t from = 0;
                if (keyword == "shadow") {
                    if (tokens.size() < 2 || !Number(tokens[1], z.layer)) return fail("shadow LAYER POLYGON");
                    from = 2;
                } else {
                    // Kind 8 is refused because Body would then write the shadow layout and lose
                    // the two values and the flag.
                    if (tokens.size() < 5 || !Number(tokens[1], z.kind) || z.kind == 8 || !Number(tokens[2], z.value1) ||
                        !Number(tokens[3], z.value2) || !Number(tokens[4], z.flag))
                        return fail("material KIND V1 V2 FLAG POLYGON (kind 8 is a shadow)");
                    from = 5;
                }
                // `from` is the first token after the fixed arguments, 2 for a shadow and 5 for a
                // material.
                if (!ParsePolygon(tokens, from, z.polygon)) return fail("a zone's polygon is X,Y X,Y ...");
                h.groups.back().zones.push_back(z);
            } else {
                return fail("unknown MAT line \"" + keyword + "\"");
            }
        } else if (h.tag == "LIFT") {
            if (keyword == "lift") {
                Lift l;
                if (tokens.size() < 2 || !Number(tokens[1], l.serial)) return fail("lift SERIAL code=C ...");
                for (const auto& [key, value] : Options(tokens, 2)) {
                    bool ok = true;
                    if (key == "code") ok = Number(value, l.code);
                    else if (key == "direction") ok = Number(value, l.direction);
                    else if (key == "first" || key == "second") {
                        std::vector<uint16_t> v;
                        ok = Numbers(value, '/', v, 2);
                        // first=4/1 sets sector 4 and layer 1; both halves are stored only after
                        // the pair has been read in full.
                        if (ok) (key == "first" ? l.firstSector : l.secondSector) = v[0];
                        if (ok) (key == "first" ? l.firstLayer : l.secondLayer) = v[1];
                    } else return fail("unknown lift option \"" + key + "\"");
                    if (!ok) return fail("bad lift option \"" + key + "\"");
                }
                h.lifts.push_back(l);
            } else if (keyword == "points" || keyword == "polygon") {
                if (h.lifts.empty()) return fail("\"" + keyword + "\" before its lift");
                Lift& l = h.lifts.back();
                Polygon points;
                if (!ParsePolygon(tokens, 1, points)) return fail(keyword + " X,Y ...");
                if (keyword == "polygon") {
                    l.polygon = points;
                } else {
                    // The copy below fills a fixed array, so another count must not reach it.
                    if (points.size() != 6) return fail("points takes six points");
                    std::copy(points.begin(), points.end(), l.points);
                }
            } else {
                return fail("unknown LIFT line \"" + keyword + "\"");
            }
        } else if (h.tag == "BUIL") {
            if (keyword == "building") {
                // After `free` a door goes to the free list, so a building opened then could not
                // receive one.
                if (h.inFree) return fail("buildings come before the free doors");
                Building b;
                for (const auto& [key, value] : Options(tokens, 1)) {
                    if (key == "capacity") {
                        if (!Number(value, b.capacity)) return fail("capacity=N");
                    } else if (key == "occupants") {
                        if (!Numbers(value, ',', b.occupants)) return fail("occupants=I,J,...");
                    } else {
                        return fail("unknown building option \"" + key + "\"");
                    }
                }
                h.buildings.push_back(b);
            } else if (keyword == "free") {
                h.inFree = true;
            } else if (keyword == "door") {
                Door d;
                if (tokens.size() < 2 || !Number(tokens[1], d.kind)) return fail("door KIND first=... middle=... second=...");
                for (const auto& [key, value] : Options(tokens, 2)) {
                    bool ok = true;
                    // A bare word moves one flag away from its default: a door starts enabled,
                    // with squad, pickable, villains and others off.
                    if (key == "first") ok = ParseDoorPoint(value, d.points[0]);
                    else if (key == "middle") ok = ParseDoorPoint(value, d.points[1]);
                    else if (key == "second") ok = ParseDoorPoint(value, d.points[2]);
                    else if (key == "disabled") d.enabled = 0;
                    else if (key == "squad") d.squad = 1;
                    else if (key == "pickable") d.pickable = 1;
                    else if (key == "villains") d.villains = 1;
                    else if (key == "others") d.others = 1;
                    else if (key == "points") ok = Number(value, d.pointCount);
                    else if (key == "alternative") {
                        std::vector<uint8_t> v;
                        ok = Numbers(value, ',', v, 4);
                        if (ok) std::copy(v.begin(), v.end(), d.alternative);
                    } else if (key == "patch") {
                        std::vector<uint16_t> v;
                        // The three numbers come as one option because PutDoor writes the two link
                        // bytes just when there is a patch index.
                        ok = Numbers(value, ',', v, 3);
                        if (ok) d.patch = v[0], d.linkActive = static_cast<uint8_t>(v[1]), d.switches = static_cast<uint8_t>(v[2]);
                    } else return fail("unknown door option \"" + key + "\"");
                    if (!ok) return fail("bad door option \"" + key + "\"");
                }
                if (h.inFree)
                    h.freeDoors.push_back(d);
                else if (!h.buildings.empty())
                    h.buildings.back().doors.push_back(d);
                else
                    return fail("a door before its building (or \"free\")");
            } else if (keyword == "polygon") {
                // Finds the door of the latest `door` line, in the free list or in the last
                // building, or null when there is none yet. After `free` it does not go back to a
                // building's door.
                Door* door = h.inFree ? (h.freeDoors.empty() ? nullptr : &h.freeDoors.back())
                                      : (h.buildings.empty() || h.buildings.back().doors.empty()
                                             ? nullptr
                                             : &h.buildings.back().doors.back());
                if (door == nullptr) return fail("a polygon before its door");
                if (!ParsePolygon(tokens, 1, door->polygon)) return fail("polygon X,Y ...");
            } else {
                return fail("unknown BUIL line \"" + keyword + "\"");
            }
        } else if (h.tag == "BOND") {
            ElevationLine e;
            if (keyword != "line" || tokens.size() != 6 || !ParsePoint(tokens[1], e.from) || !ParsePoint(tokens[2], e.to) ||
                !Number(tokens[3], e.first) || !Number(tokens[4], e.second) || !Number(tokens[5], e.layer))
                return fail("line X,Y X,Y FIRST SECOND LAYER");
            h.elevation.push_back(e);
        } else if (h.tag == "MASK") {
            if (keyword == "layer") {
                h.masks.emplace_back();
            } else if (keyword == "mask") {
                if (h.masks.empty()) return fail("a mask before its layer");
                Mask m;
                if (tokens.size() < 2 || !Number(tokens[1], m.flags)) return fail("mask FLAGS box=X,Y,W,H ...");
                // Notes that the mask has a place, given by `box` now or found through `cover`
                // after painting.
                bool box = false;
                for (const auto& [key, value] : Options(tokens, 2)) {
                    bool ok = true;
                    if (key == "box") {
                        std::vector<uint16_t> v;
                        ok = box = Numbers(value, ',', v, 4);
                        if (ok) m.x = v[0], m.y = v[1], m.width = v[2], m.height = v[3];
                    } else if (key == "obstacle") ok = Number(value, m.obstacle);
                    else if (key == "cover") {
                        uint16_t index = 0;
                        ok = box = Number(value, index);
                        if (ok) m.cover = index;
                    } else if (key == "data") {
                        // An option with no digits still counts as given, so the mask then has no
                        // data instead of a solid box.
                        m.data = Bytes();
                        ok = ParseHex(value, *m.data);
                    } else return fail("unknown mask option \"" + key + "\"");
                    if (!ok) return fail("bad mask option \"" + key + "\"");
                }
                if (!box) return fail("a mask needs box=X,Y,W,H or cover=OBSTACLE");
                h.masks.back().push_back(m);
            } else if (keyword == "character" || keyword == "projectile") {
                if (h.masks.empty() || h.masks.back().empty()) return fail("an outline before its mask");
                Mask& m = h.masks.back().back();
                if (!ParsePolygon(tokens, 1, keyword == "character" ? m.character : m.projectile))
                    return fail(keyword + " X,Y ...");
            } else {
                return fail("unknown MASK line \"" + keyword + "\"");
            }
        } else if (h.tag == "DLGS") {
            DialogueWriter::Hunk& d = h.dialogues;
            // The arguments of this hunk are numbers throughout, so they are read up front and the
            // branches below test how many there are where that matters.
            std::vector<uint32_t> v;
            for (size_t i = 1; i < tokens.size(); ++i) {
                uint32_t n = 0;
                if (!Number(tokens[i], n)) return fail("\"" + keyword + "\" takes numbers");
                v.push_back(n);
            }
            if (keyword == "tables") {
                if (v.size() != 2) return fail("tables TEXT SAMPLE");
                d.textTable = v[0], d.sampleTable = v[1];
            } else if (keyword == "dialogue") {
                d.dialogues.emplace_back();
            } else if (keyword == "line") {
                if (d.dialogues.empty() || v.size() < 2 || v.size() > 3) return fail("line SPEAKER TEXT [SAMPLE]");
                // A line with two numbers gets kNoSample in place of the third.
                d.dialogues.back().push_back({v[0], v[1], v.size() == 3 ? v[2] : DialogueWriter::kNoSample});
            } else if (keyword == "hints" || keyword == "menu" || keyword == "debriefing") {
                if (v.empty()) return fail(keyword + " TABLE ID...");
                // Three keywords share one form, a table followed by ids. The references select
                // where the numbers go, and a repeated line replaces the earlier table and ids.
                uint32_t& table = keyword == "hints" ? d.hintTable : keyword == "menu" ? d.menuTextTable : d.debriefingTable;
                std::vector<uint32_t>& ids = keyword == "hints" ? d.hints : keyword == "menu" ? d.menuTexts : d.debriefingFirst;
                table = v[0];
                ids.assign(v.begin() + 1, v.end());
            } else if (keyword == "debriefing2") {
                // Ids alone: this second list takes no table number in front.
                d.debriefingSecond = v;
            } else {
                return fail("unknown DLGS line \"" + keyword + "\"");
            }
        } else if (h.tag == "PAT ") {
            // The patch and AI parsers keep what they have read inside the hunk and report
            // problems without a line number, which fail then adds.
            std::string why;
            if (!LevelPatchDescription::ParseLine(tokens, h.patches, why)) return fail(why);
        } else if (LevelAIDescription::Handles(h.tag)) {
            std::string why;
            if (!LevelAIDescription::ParseLine(h.tag, tokens, h.ai, why)) return fail(why);
        } else {
            // `raw` and `include` lines were already taken further up, so what arrives here is a
            // line form that this tag does not have.
            return fail("a " + h.tag + " hunk takes raw lines only");
        }
    }
    for (Hunk& h : hunks) {
        if (h.tag != "BGND") continue;
        Background& b = h.background;
        // The heights need no test of their own, since a size line is accepted only with both
        // numbers above zero.
        if (b.name.empty() || b.width == 0 || b.minimapWidth == 0) {
            number = 0;
            return fail("a BGND hunk needs its picture, size and minimap");
        }
        // One painting serves the large picture and the minimap and also returns the coverage of
        // each solid, which the masks need further down.
        const scene::Painted painted = scene::Paint(SceneOf(hunks, b.width, b.height), b.minimapWidth, b.minimapHeight);
        std::string why;
        // The minimap goes into the hunk, where Body writes it, and the large picture into `files`
        // as a separate result.
        if (!painted.minimap.Build(PictureSixteenWriter::kRaw, b.minimap, &why) ||
            !painted.picture.Build(PictureSixteenWriter::kZlib, files.background, &why)) {
            number = 0;
            return fail(why);
        }
        files.backgroundName = b.name;
        // A blown patch shows the background with its wall knocked down.
        for (Hunk& patchHunk : hunks)
            for (LevelPatchDescription::Patch& patch : patchHunk.patches.patches)
                if (patch.blown && !PaintBlownPatch(hunks, b, patch)) {
                    number = 0;
                    return fail("a patch blows sight obstacle " + std::to_string(*patch.blown) + ", which is not there");
                }
        // `painted` still shows the walls standing, so a mask takes its outline from the main
        // picture and not from a blown patch.
        for (Hunk& masks : hunks)
            for (std::vector<Mask>& layer : masks.masks)
                for (Mask& m : layer)
                    if (!CoverMask(m, painted.solids)) {
                        number = 0;
                        return fail("a mask covers sight obstacle " + std::to_string(*m.cover) + " of " +
                                    std::to_string(painted.solids.size()));
                    }
    }
    // Without a BGND hunk CoverMask has not run, so a covering mask would still have an empty box;
    // it is refused here instead of being written that way.
    for (const Hunk& h : hunks)
        for (const std::vector<Mask>& layer : h.masks)
            for (const Mask& m : layer)
                if (m.cover && !m.data) {
                    number = 0;
                    return fail("a mask covers a sight obstacle but the level has no background to paint");
                }
    LittleEndianWriter w;
    for (const Hunk& h : hunks) {
        // Body can run only now that the minimap, the patch pictures and the mask data are in
        // place.
        const Bytes body = Body(h);
        w.Raw(h.tag.data(), 4);
        // The length counts the body after its cut, without the tag and this field, so the next
        // hunk is found correctly unless `length` states something else.
        w.U32(h.length.value_or(static_cast<uint32_t>(body.size())));
        w.Raw(body);
    }
    // Set last, so a failed Make leaves it as it was, though the strings and the background may
    // already have been filled.
    files.level = w.bytes();
    return true;
}

// qlklevel: authors and inspects level files (".krd").
//   qlklevel make DESCRIPTION OUT.krd [INCLUDES]
//                                       builds the level file from a
//                                       description (see
//                                       tools/formats/LevelDescription.h),
//                                       its background picture file
//                                       (".krm", named by the BGND hunk, in
//                                       lower case as the game's file layer
//                                       looks for it) beside it, and OUT.stf
//                                       when the description has script
//                                       strings; "include" lines name files
//                                       from INCLUDES
//   qlklevel dump FILE.krd [WxH]        lists every hunk and reads the grid's
//                                       hunks as the game does, on a map of
//                                       W x H blocks (64 x 64 by default),
//                                       with what each one added, and the
//                                       path graph of the motion hunk (a
//                                       motion area whose serial number is
//                                       not its graph key fails the dump),
//                                       and the effect and player
//                                       character records of the element
//                                       hunk; the patrol paths, tactical
//                                       records, jump areas and script
//                                       objects with their counts, the
//                                       waypoints' vehicle programs; the
//                                       background patches record by
//                                       record; the vehicles field by field
//   qlklevel strings TEXT OUT.stf       a level's script strings in another
//                                       language: one a line of TEXT (UTF-8,
//                                       "#" lines are comments), written in
//                                       Latin-1 as the game reads them
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Latin1.h"
#include "LevelDescription.h"
#include "LevelWriter.h"
#include "engine/QLPictureJpeg.h"
#include "game/spatial/KRSightObstacle.h"
#include "engine/QLRecordReader.h"
#include "game/level/KREngine.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRGridHunks.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRHikingGuide.h"
#include "game/spatial/KRSectorJump.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRWaypoint.h"
#include "game/npc/KRArtificialIntelligence.h"

namespace {

// Status 2 marks a command line that cannot be used, as does a bad map size in Dump; 1 is left for
// files that fail to read, build, write or pass the dump.
int Usage() {
    std::fprintf(stderr,
                 "usage: qlklevel make DESCRIPTION OUT.krd [INCLUDES]\n"
                 "       qlklevel dump FILE.krd [WxH]\n"
                 "       qlklevel strings TEXT OUT.stf\n");
    return 2;
}

// The description is read and built in memory before the first write, so a bad description leaves
// no output. The writes then run level, picture, strings, and the first failure ends the call with
// the files before it already on disk.
int Make(const char* description, const char* out, const char* includes) {
    Bytes text;
    std::string error;
    if (!ReadFileBytes(description, text, &error)) {
        std::fprintf(stderr, "qlklevel: %s\n", error.c_str());
        return 1;
    }
    LevelDescription::Files files;
    if (!LevelDescription::Make(std::string(text.begin(), text.end()), includes != nullptr ? includes : "", files,
                                &error)) {
        std::fprintf(stderr, "qlklevel: %s: %s\n", description, error.c_str());
        return 1;
    }
    if (!WriteFileBytes(out, files.level, &error)) {
        std::fprintf(stderr, "qlklevel: %s\n", error.c_str());
        return 1;
    }
    if (!files.backgroundName.empty()) {
        std::string name = files.backgroundName;
        // The cast keeps bytes above 127 from reaching tolower as negative numbers, for which it
        // is undefined. Only the picture's name is lowered, not the folder: OUT maps/Town.krd with
        // background Town gives maps/town.krm.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string folder = std::filesystem::path(out).parent_path().string();
        const std::string picture = (folder.empty() ? std::string() : folder + "/") + name + ".krm";
        if (!WriteFileBytes(picture, files.background, &error)) {
            std::fprintf(stderr, "qlklevel: %s\n", error.c_str());
            return 1;
        }
    }
    if (files.strings.empty()) return 0;
    // The level's script strings go beside it, under its name.
    std::string stf = out;
    const size_t dot = stf.find_last_of('.');
    const size_t slash = stf.find_last_of("/\\");
    // A dot counts as the extension's only after the last slash. In maps.v2/town the dot is at 4
    // and the slash at 7, so nothing is cut and the result is maps.v2/town.stf; maps/town.krd
    // loses .krd first.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stf.erase(dot);
    stf += ".stf";
    if (!WriteFileBytes(stf.c_str(), LevelWriter::ScriptStrings(files.strings), &error)) {
        std::fprintf(stderr, "qlklevel: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int Strings(const char* textFile, const char* out) {
    Bytes text;
    std::string error;
    if (!ReadFileBytes(textFile, text, &error)) {
        std::fprintf(stderr, "qlklevel: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::string> strings;
    std::string line;
    int number = 0;
    // i runs one past the last byte so that the end of the text closes a last line that has no
    // newline.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\n') {
            line += static_cast<char>(text[i]);
            continue;
        }
        ++number;
        // After a closing newline the extra pass finds nothing and is not a line.
        if (i == text.size() && line.empty()) break;
        if (line.empty() || line[0] == '#') {
            line.clear();
            continue;
        }
        // Latin-1: the fonts' characters and the file's bytes.
        std::string latin;
        if (!Latin1FromUtf8(line, latin)) {
            std::fprintf(stderr, "qlklevel: %s, line %d: not UTF-8 of Latin-1 characters\n", textFile, number);
            return 1;
        }
        strings.push_back(latin);
        line.clear();
    }
    if (!WriteFileBytes(out, LevelWriter::ScriptStrings(strings), &error)) {
        std::fprintf(stderr, "qlklevel: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// What the grid holds, to show what each hunk added.
struct Counts {
    int sectors = 0, lines = 0, points = 0, obstacles = 0, masks = 0, doors = 0, buildings = 0, areas = 0;

    // Dump takes a count before each hunk and another after one the grid has read, and prints the
    // difference. Lines, points and masks are kept by layer and summed here; the others come from
    // lists of the whole grid.
    static Counts Of(const KRFastFindGrid& grid) {
        Counts c;
        // The array may hold null entries; the comparison adds 0 for those and 1 for a sector.
        for (KRSector* sector : grid.mArraySectors) c.sectors += sector != nullptr;
        for (const KRgridLayerTemp& layer : grid.mArrayLayerTemp) {
            c.lines += layer.arrayLines.Count();
            c.points += layer.arrayPoints.Count();
            c.masks += layer.arrayMasks.Count();
        }
        c.obstacles = grid.marrayLoadedSightObstacles.Count();
        c.doors = grid.mArrayDoors.Count();
        c.buildings = grid.mArrayBuildings.Count();
        c.areas = grid.mArrayProjectionAreas.Count();
        return c;
    }
};

// The path graph the motion hunk built. A motion area whose sector's
// serial number is not its key in the sector-to-area table is flagged: a
// search from it would run in another area, or area 0.
bool DumpGraph() {
    const int sizes = KRPathFinder::mListHalfDiagonals.Count();
    std::printf("path graph: %d size indices", sizes);
    for (const QLGeoVector2D& hd : KRPathFinder::mListHalfDiagonals) std::printf(" (%g, %g)", hd.x, hd.y);
    std::printf("\n");
    bool ok = true;
    // entry runs on across layers because the sector-to-area table is one flat list in layer
    // order: with 2 areas in layer 0, area 0 of layer 1 is entry 2.
    int entry = 0, links = 0;
    for (int layer = 0; layer < KRPathFinder::mListPathGraphLayers.Count(); ++layer) {
        const KRPathFinder::LayerAreas& areas = KRPathFinder::mListPathGraphLayers[layer];
        for (int area = 0; area < areas.Count(); ++area, ++entry) {
            const uint16_t key = KRPathFinder::mListSectorConversion[entry].muwKey;
            const KRmotionArea* motion = (*KRPathFinder::mlpListMoveLayers)[layer][area];
            // An area without a sector gets -1, which no unsigned 16-bit key can equal, so it is
            // flagged too.
            const int serial = motion->mpSector != nullptr ? motion->mpSector->mswNumber : -1;
            int nodes = 0;
            // The groups are walked before the area's own line is printed, as that line needs the
            // node total; the node lines therefore stand above the area they belong to.
            for (const KRPathFinder::NodeList& group : areas[area]) {
                nodes += group.Count();
                for (const KRpathGraphNode* node : group) {
                    links += node->mListLinks.Count();
                    std::printf("  node (%g, %g) masks", node->mPoint.x, node->mPoint.y);
                    for (uint8_t mask : node->mArrayPlaceMasks) std::printf(" %u", mask);
                    std::printf(", %d links\n", node->mListLinks.Count());
                }
            }
            std::printf("layer %d area %d: key %u, sector %d, %d obstacle groups, %d nodes\n", layer, area, key,
                        serial, areas[area].Count(), nodes);
            if (serial != key) {
                std::printf("  FLAGGED: the sector's serial number %d differs from its key %u; "
                            "searches from it use another area or area 0\n",
                            serial, key);
                ok = false;
            }
        }
    }
    std::printf("path graph: %d links leave the nodes\n", links);
    return ok;
}

// Reads a 16-bit length and then that many bytes, with no terminator. The length goes through
// CheckCount before the string is sized by it, and a length of 0 gives an empty name. Callers give
// up the whole record when this fails, as the fields behind the name can no longer be found.
bool ReadName(QLRecordReader& record, std::string& name) {
    uint16_t length = 0;
    if (!record.Read(length) || !record.CheckCount(length, 1, "name")) return false;
    name.resize(length);
    return record.ReadBytes(name.data(), length);
}

// A player character's record after its kind: the actor's sprite part,
// the skipped bytes and the start action. An animal's record (Lirae's
// animal 0x0007, the wild species 0x0210 to 0x0215) has the same layout,
// its last value unused.
bool DumpCharacter(QLRecordReader& body, uint16_t i, uint16_t kind) {
    // Indexed by kind, 1 to 7. The empty first entry only fills place 0, since DumpElements passes
    // no kind 0 here.
    static const char* const kNames[] = {"", "Brannock", "Pellam", "Tobin", "Ysolde", "Quintaro", "Lirae",
                                         "Lirae's animal"};
    // The demo's two wild species are named.
    const int species = kind - 0x020F;
    // species counts from 1: kind 0x0210 gives 1 and 0x0215 gives 6. For the kinds up to 7 and the
    // horse it is negative, which is why the choice of name below tests those first.
    const char* known = species == 1 ? " (a flock bird)" : species == 3 ? " (a ground animal)" : "";
    const std::string name = kind <= 7        ? kNames[kind]
                             : kind == 0x0201 ? std::string("horse")
                                              : "animal of species " + std::to_string(species) + known;
    std::string file, profile;
    uint8_t alternate = 0, direction = 0, material = 0;
    int16_t x = 0, y = 0;
    uint16_t level = 0, sector = 0, area = 0, skipped = 0, action = 0;
    // The two size indices and boxes before the point.
    bool ok = ReadName(body, file) && ReadName(body, profile) && body.Read(alternate);
    // The second pair of names exists only when the flag is set. It is not printed, but has to be
    // read so that the fields behind it are taken from the right bytes.
    if (ok && alternate != 0) {
        std::string altFile, altProfile;
        ok = ReadName(body, altFile) && ReadName(body, altProfile);
    }
    // One chain of reads in file order, in which the first failure stops the rest. The last
    // variable part carries its own length: with skipped at 4, four bytes are passed over and the
    // action is the 16-bit value behind them. Area and material are read just to get past them.
    ok = ok && body.Skip(18) && body.Read(x) && body.Read(y) && body.Read(level) && body.Read(sector) &&
         body.Read(area) && body.Read(material) && body.Read(direction) && body.Read(skipped) && body.Skip(skipped) &&
         body.Read(action);
    if (!ok) {
        std::printf("  element %u: a cut character record (see the report above)\n", i);
        return false;
    }
    std::printf("  element %u: kind 0x%04X %s \"%s\" profile \"%s\" at (%d, %d) layer %u sector %u direction %u, "
                "%u bytes skipped, start action %u\n",
                i, kind, name.c_str(), file.c_str(), profile.c_str(), x, y, level, sector, direction, skipped, action);
    return true;
}

// An object's record after its kind: the object's sprite part, the
// quantity and a Gatling gun's arc.
bool DumpObject(QLRecordReader& body, uint16_t i, uint16_t kind) {
    std::string file, profile;
    uint8_t alternate = 0, hidden = 0;
    uint16_t link = 0, level = 0, sector = 0, area = 0, direction = 0, animation = 0, quantity = 0;
    uint16_t arcStart = 0, arcEnd = 0;
    int16_t x = 0, y = 0;
    bool ok = ReadName(body, file) && ReadName(body, profile) && body.Read(alternate);
    if (ok && alternate != 0) {
        std::string altFile, altProfile;
        ok = ReadName(body, altFile) && ReadName(body, altProfile);
    }
    ok = ok && body.Read(hidden) && body.Read(link);
    // Only an object in play has a place: seven 16-bit values, 14 bytes. For a hidden one the
    // quantity follows the link directly, so reading a place there would take the quantity and the
    // next record for coordinates.
    if (ok && hidden == 0)
        ok = body.Read(x) && body.Read(y) && body.Read(level) && body.Read(sector) && body.Read(area) &&
             body.Read(direction) && body.Read(animation);
    ok = ok && body.Read(quantity);
    if (ok && kind == 0x110C) ok = body.Read(arcStart) && body.Read(arcEnd);
    if (!ok) {
        std::printf("  element %u: a cut object record (see the report above)\n", i);
        return false;
    }
    std::printf("  element %u: kind 0x%04X object \"%s\" profile \"%s\"", i, kind, file.c_str(), profile.c_str());
    if (hidden == 0)
        std::printf(" at (%d, %d) layer %u sector %u area %u direction %u animation %u", x, y, level, sector, area,
                    direction, animation);
    else
        std::printf(" inactive");
    std::printf(", link %d, quantity %u", static_cast<int16_t>(link), quantity);
    if (kind == 0x110C) std::printf(", arc %u..%u", arcStart, arcEnd);
    // Tobin's kit: what the engine links to him, and what his trail leads to.
    switch (kind) {
        case 0x1101: std::printf(", Tobin's dynamite"); break;
        case 0x1104: std::printf(", Tobin's snake"); break;
        case 0x1108: std::printf(", Tobin's keg (the powder trail's source)"); break;
        case 0x1110: std::printf(", a bundle of dynamite"); break;
        case 0x1106: std::printf(", Ysolde's cards"); break;
        // Quintaro's templates are out of play; in play they lie about.
        case 0x1103: std::printf(hidden != 0 ? ", Quintaro's tequila" : ", a bottle of tequila"); break;
        case 0x110D: std::printf(hidden != 0 ? ", Quintaro's stones" : ", a stone"); break;
        // The hidden flag and the sign of the link decide together: an object out of play or with
        // a negative link, such as 0xFFFF, gets no carrier.
        case 0x110B:
            if (hidden == 0 && static_cast<int16_t>(link) >= 0)
                std::printf(", on the horse or carrier of element %u", link);
            break;
        default: break;
    }
    std::printf("\n");
    return true;
}

// A script target's record (kind 0x0800): an effect's, then its own
// fields and its script class.
bool DumpTarget(QLRecordReader& body, uint16_t i) {
    std::string file, profile;
    int16_t sx = 0, sy = 0, x = 0, y = 0;
    uint16_t height = 0, layer = 0, sector = 0, obstacle = 0, length = 0;
    uint8_t blend = 0, active = 0, always = 0;
    uint32_t flags = 0;
    // The names, the first point, the height and the three single bytes are laid out as in an
    // effect's record; the map point and what follows belong to the target alone. sx, sy and x, y
    // are thus two separate points. The class name's length is checked before the string is sized
    // by it.
    if (!ReadName(body, file) || !ReadName(body, profile) || !body.Read(sx) || !body.Read(sy) ||
        !body.Read(height) || !body.Read(blend) || !body.Read(active) || !body.Read(always) || !body.Read(x) ||
        !body.Read(y) || !body.Read(layer) || !body.Read(sector) || !body.Read(obstacle) || !body.Read(flags) ||
        !body.Read(length) || !body.CheckCount(length, 1, "script class name")) {
        std::printf("  element %u: a cut target record (see the report above)\n", i);
        return false;
    }
    std::string name(length, '\0');
    if (length != 0 && !body.ReadBytes(name.data(), length)) {
        std::printf("  element %u: a cut target record (see the report above)\n", i);
        return false;
    }
    std::printf("  element %u: kind 0x0800 target \"%s\" profile \"%s\" at (%d, %d) height %u, blend %u, active %u, "
                "map point (%d, %d) layer %u sector %u obstacle %u, flags 0x%02X, class \"%s\"\n",
                i, file.c_str(), profile.c_str(), sx, sy, height, blend, active, x, y, layer, sector, obstacle, flags,
                name.c_str());
    return true;
}

// The element hunk's records. Only an effect's record (kind 0x1001), a
// script target's (0x0800), a player character's (kinds 1 to 6), an
// animal's (0x0007, 0x0210 to 0x0215), a horse's (0x0201) and an
// object's (0x0301, 0x1101 to 0x1117) have a length the dump knows; the
// listing stops at the first other kind.
bool DumpElements(QLRecordReader& body) {
    // The records carry no length of their own, so each must be read to its last byte for the next
    // kind to be found. A reader that returns false ends the hunk and makes the dump fail.
    uint32_t version = 0;
    uint16_t count = 0;
    if (!body.Read(version) || !body.Read(count)) {
        std::printf(", refused (see the report above)\n");
        return false;
    }
    std::printf(", version %u: %u element records\n", version, count);
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t kind = 0;
        if (!body.Read(kind)) return false;
        if ((kind >= 1 && kind <= 7) || kind == 0x0201 || (kind >= 0x0210 && kind <= 0x0215)) {
            if (!DumpCharacter(body, i, kind)) return false;
            continue;
        }
        // 0x110F lies inside the range but is not read as an object; it ends the listing below.
        if (kind == 0x0301 || (kind >= 0x1101 && kind <= 0x1117 && kind != 0x110F)) {
            if (!DumpObject(body, i, kind)) return false;
            continue;
        }
        if (kind == 0x0800) {
            if (!DumpTarget(body, i)) return false;
            continue;
        }
        // Without a known length the next record cannot be found. The result is still true, as no
        // damage was met, and Dump goes on with the next hunk, whose place does not depend on how
        // far this reader got.
        if (kind != 0x1001) {
            std::printf("  element %u: kind 0x%04X, not listed (the listing stops)\n", i, kind);
            return true;
        }
        std::string file, profile;
        int16_t x = 0, y = 0;
        uint16_t height = 0;
        uint8_t blend = 0, active = 0, always = 0;
        if (!ReadName(body, file) || !ReadName(body, profile) || !body.Read(x) || !body.Read(y) ||
            !body.Read(height) || !body.Read(blend) || !body.Read(active) || !body.Read(always)) {
            std::printf("  element %u: a cut effect record (see the report above)\n", i);
            return false;
        }
        std::printf("  element %u: kind 0x1001 effect \"%s\" profile \"%s\" at (%d, %d) height %u, blend %u, "
                    "active %u, always drawn %u\n",
                    i, file.c_str(), profile.c_str(), x, y, height, blend, active, always);
    }
    return true;
}

// A waypoint's vehicle program as text; "damaged" where an offset or a
// count leaves its bytes.
std::string VehicleProgramText(const uint8_t* data, uint32_t size) {
    // Joins two bytes, low one first. It checks nothing itself, so each use below comes after a
    // test that both bytes are inside size.
    auto u16 = [&](uint32_t at) { return static_cast<uint32_t>(data[at] | (data[at + 1] << 8)); };
    std::string text;
    char buffer[96];
    // The program starts with a 16-bit entry count, then for each entry a byte and a 16-bit table
    // offset. A table is a choice count, then for each choice a percentage byte and a list offset;
    // a list is a byte count and its opcodes. Offsets run from the program's start. The smallest
    // header is 2 + 3 = 5 bytes.
    if (size < 5) return " damaged";
    // Traced: the bytes 1 0, 0 5 0, 1 0, 100 10 0, 3 0, 131 20 0 have one entry with its table at
    // 5, one choice with its list at 10, and three bytes of opcodes, giving " entry 0: 100% [ wait
    // 20 ]".
    const uint32_t entries = u16(0);
    if (entries < 1 || entries > 2 || size < 2 + 3 * entries) return " damaged";
    for (uint32_t e = 0; e < entries; ++e) {
        const uint32_t table = u16(2 + 3 * e + 1);
        std::snprintf(buffer, sizeof buffer, " entry %u:", data[2 + 3 * e]);
        text += buffer;
        // The first half makes sure the count itself can be read before the second half uses it.
        // Both sums are 32-bit and built from 16-bit values, so they cannot wrap. A bad table
        // keeps the text gathered so far.
        if (table + 2 > size || table + 2 + 3 * u16(table) > size) return text + " damaged";
        for (uint32_t c = 0; c < u16(table); ++c) {
            const uint8_t* choice = data + table + 2 + 3 * c;
            const uint32_t list = static_cast<uint32_t>(choice[1] | (choice[2] << 8));
            if (list + 2 > size || list + 2 + u16(list) > size) return text + " damaged";
            std::snprintf(buffer, sizeof buffer, " %u%% [", choice[0]);
            text += buffer;
            const uint8_t* at = data + list + 2;
            const uint8_t* end = at + u16(list);
            while (at < end) {
                const uint8_t op = *at;
                // The length includes the opcode byte: 129 has a 4-byte float, 130 a float and a
                // 16-bit value, 132 nothing, the others from 128 to 134 a 16-bit value. Anything
                // outside that range counts as one byte, so the walk always moves on.
                const int length = op == 129 ? 5 : op == 130 ? 7 : op == 132 ? 1 : (op >= 128 && op <= 134) ? 3 : 1;
                // An opcode whose operand would pass the list's end stops this list only; the
                // bracket is still closed and the next choice is read.
                if (at + length > end) {
                    text += " cut";
                    break;
                }
                float value = 0.0f;
                if (op == 129 || op == 130) std::memcpy(&value, at + 1, 4);
                if (op == 129) std::snprintf(buffer, sizeof buffer, " speed %g", value);
                else if (op == 130) std::snprintf(buffer, sizeof buffer, " brake %g@%u", value, at[5] | (at[6] << 8));
                else if (op == 132) std::snprintf(buffer, sizeof buffer, " restart");
                else if (length == 3)
                    std::snprintf(buffer, sizeof buffer, " %s %u",
                                  op == 131 ? "wait" : op == 134 ? "direction" : "animation", at[1] | (at[2] << 8));
                else std::snprintf(buffer, sizeof buffer, " opcode %u", op);
                text += buffer;
                at += length;
            }
            text += " ]";
        }
    }
    return text;
}

// The patrol paths, each waypoint with its sector, layer and script.
bool DumpPaths(QLRecordReader& body, KRHikingGuide& guide, uint32_t length) {
    // The loader returns the bytes it used; anything but the hunk's whole length is refused, which
    // covers both a failed load and bytes left over.
    if (guide.LoadAllPathesFromFile(body) != static_cast<int>(length)) {
        std::printf(", paths refused (see the report above)\n");
        return false;
    }
    std::printf(", %d patrol paths\n", guide.mArrayPaths.Count());
    for (int i = 0; i < guide.mArrayPaths.Count(); ++i) {
        std::printf("  path %d:", i);
        for (const KRWaypoint* w : *guide.mArrayPaths[i]) {
            std::printf(" (%d, %d", w->mswX, w->mswY);
            if (w->mpSector != nullptr) std::printf(" sector %d", w->mpSector->mswNumber);
            if (w->muwLevel != 0) std::printf(" layer %u", w->muwLevel);
            if (w->mpszScriptName != nullptr) std::printf(" script %s", w->mpszScriptName);
            else if (w->muwDataSize != 0) std::printf(" %u bytes", w->muwDataSize);
            std::printf(")");
        }
        std::printf("\n");
        // The programs go below the path's line in a second pass. j counts each waypoint, with or
        // without a program, so its number is the place in the line above.
        int j = 0;
        for (const KRWaypoint* w : *guide.mArrayPaths[i]) {
            if (w->mpszScriptName == nullptr && w->muwDataSize != 0 && w->mpData != nullptr)
                std::printf("    waypoint %d program:%s\n", j, VehicleProgramText(w->mpData, w->muwDataSize).c_str());
            ++j;
        }
    }
    return true;
}

// The vehicles' records field by field.
bool DumpVehicles(QLRecordReader& body) {
    uint32_t version = 0;
    uint16_t count = 0;
    if (!body.Read(version) || !body.Read(count)) {
        std::printf(", refused (see the report above)\n");
        return false;
    }
    std::printf(", version %u: %u vehicles\n", version, count);
    // Prints the message and returns false, so that a failed read can leave with return cut(i).
    auto cut = [](uint16_t i) {
        std::printf("  vehicle %u: a cut record (see the report above)\n", i);
        return false;
    };
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t parts = 0;
        if (!body.Read(parts) || !body.CheckCount(parts, 2, "parts")) return cut(i);
        std::printf("  vehicle %u: %u parts\n", i, parts);
        for (uint16_t k = 0; k < parts; ++k) {
            uint16_t skipped = 0, height = 0;
            std::string file, profile;
            int16_t x = 0, y = 0;
            uint8_t blend = 0, active = 0, always = 0;
            if (!body.Read(skipped) || !ReadName(body, file) || !ReadName(body, profile) || !body.Read(x) ||
                !body.Read(y) || !body.Read(height) || !body.Read(blend) || !body.Read(active) || !body.Read(always))
                return cut(i);
            std::printf("    part %u: \"%s\" profile \"%s\" at (%d, %d) height %u, blend %u, active %u\n", k,
                        file.c_str(), profile.c_str(), x, y, height, blend, active);
        }
        uint16_t obstacles = 0;
        if (!body.Read(obstacles) || !body.CheckCount(obstacles, 2, "sight obstacles")) return cut(i);
        for (uint16_t k = 0; k < obstacles; ++k) {
            KRSightObstacle obstacle;
            if (obstacle.LoadFromFile(body) < 0) return cut(i);
            const QLGeoBoundingBox2D& box = obstacle.mBoundingBox;
            std::printf("    sight obstacle %u: (%g, %g) to (%g, %g)\n", k, box.GetMin().x, box.GetMin().y,
                        box.GetMax().x, box.GetMax().y);
        }
        uint16_t vertices = 0;
        if (!body.Read(vertices) || !body.CheckCount(vertices, 4, "sector vertices")) return cut(i);
        std::printf("    sector:");
        for (uint16_t k = 0; k < vertices; ++k) {
            int16_t x = 0, y = 0;
            if (!body.Read(x) || !body.Read(y)) return cut(i);
            std::printf(" (%d, %d)", x, y);
        }
        std::printf("\n");
        uint8_t locomotive = 0, jolting = 0, interactive = 0, rails = 0;
        if (!body.Read(locomotive)) return cut(i);
        // From here on optional fields follow their flag bytes. A locomotive adds 6 bytes for its
        // chimney; without the flag the jolting byte comes next.
        if (locomotive) {
            int16_t a = 0, b = 0, c = 0;
            if (!body.Read(a) || !body.Read(b) || !body.Read(c)) return cut(i);
            std::printf("    locomotive, chimney (%d, %d) height %d\n", a, b, c);
        }
        if (!body.Read(jolting) || !body.Read(interactive)) return cut(i);
        if (jolting) std::printf("    jolting\n");
        if (interactive) {
            int16_t x = 0, y = 0;
            if (!body.Read(x) || !body.Read(y)) return cut(i);
            std::printf("    interactive, pushed from (%d, %d)\n", x, y);
        }
        uint16_t path = 0, start = 0, stop = 0, obstacle = 0;
        if (!body.Read(path) || !body.Read(start) || !body.Read(stop) || !body.Read(rails)) return cut(i);
        std::printf("    path %u, start %u, stop %u\n", path, start, stop);
        // The rails add a 32-bit and a 16-bit value between the flag and the obstacle number,
        // which closes each record.
        if (rails) {
            uint32_t half = 0;
            uint16_t rail = 0;
            if (!body.Read(half) || !body.Read(rail)) return cut(i);
            std::printf("    on rails %u, half-width %u\n", rail, half);
        }
        if (!body.Read(obstacle)) return cut(i);
        std::printf("    sight obstacle %u\n", obstacle);
    }
    return true;
}

// The tactical records as the NPCs' lists hold them.
bool DumpTactical(QLRecordReader& body, KREngine& engine, uint32_t length) {
    // As with the paths, the loader has to use up the whole hunk. It fills static lists of
    // KRArtificialIntelligence and members of the engine, which is why the counts come from both.
    // Dump lends the engine its grid for the time of this call.
    if (engine.LoadTacticalInfosFromFile(body) != static_cast<int>(length)) {
        std::printf(", tactical records refused (see the report above)\n");
        return false;
    }
    using AI = KRArtificialIntelligence;
    std::printf(", %d rally, %d cover, %d ambush, %d siesta, %d combat (hot corners), %d seek points, "
                "%d surround rings, %d horse parkings\n",
                AI::marrayRallyPoints.Count(), AI::mlistCoverLines.Count(), AI::marrayAmbushPoints.Count(),
                AI::marraySiestaPoints.Count(), AI::marrayCombatPoints.Count(), AI::marraySeekPoints.Count(),
                engine.marraySectorsSurround.Count(), engine.mParkingAttendant.marrayParkings.Count());
    return true;
}

// The background patches: each record's rectangle, flags, element, picture
// and lists, read field by field.
bool DumpPatches(QLRecordReader& body) {
    uint32_t version = 0;
    uint16_t count = 0;
    if (!body.Read(version) || !body.Read(count)) return false;
    std::printf(", version %u, %u patches\n", version, count);
    if (version != 10) return body.Fail("patches of version %u", version);
    for (unsigned i = 0; i < count; ++i) {
        uint8_t usable = 0, hasElement = 0, show = 0, animate = 0, showApplied = 0, noLines = 0, reversible = 0;
        uint16_t element = 0, layer = 0, parameter = 0, x = 0, y = 0, width = 0, height = 0;
        if (!body.Read(usable) || !body.Read(hasElement)) return false;
        // The flag brings three bytes and a 16-bit element number, 5 bytes in all. Without it the
        // four variables stay 0 and are not shown.
        if (hasElement && (!body.Read(show) || !body.Read(animate) || !body.Read(showApplied) || !body.Read(element)))
            return false;
        if (!body.Read(noLines) || !body.Read(layer) || !body.Read(parameter) || !body.Read(reversible) ||
            !body.Read(x) || !body.Read(y) || !body.Read(width) || !body.Read(height))
            return false;
        QLPictureJpeg picture;
        // The picture lies in the middle of the record; loading it is what takes the reader to the
        // lists behind it, and gives the size shown below.
        if (!picture.LoadFromRecord(body, "patch picture") || !picture.IsValid()) return false;
        // Only the lowest bit of reversible counts: 3 shows as reversible, 2 as irreversible.
        std::printf("  patch %u: blocks (%u, %u) %u x %u, layer %u, parameter %u, %s, %s, %s", i, x, y, width, height,
                    layer, parameter, usable ? "usable" : "unusable", (reversible & 1) ? "reversible" : "irreversible",
                    noLines ? "no trigger lines" : "trigger lines");
        if (hasElement)
            std::printf(", element %u (show %u, transition %u, show applied %u)", element, show, animate, showApplied);
        std::printf(", picture %u x %u", picture.GetWidth(), picture.GetHeight());
        // The lists stand in a fixed order and each has a 16-bit count of its own. The mask items
        // take 4 bytes and are counted, then skipped: 3 masks are 2 + 12 bytes.
        for (const char* what : {"masks", "applied masks"}) {
            uint16_t n = 0;
            if (!body.Read(n) || !body.CheckCount(n, 4, what) || !body.Skip(4u * n)) return false;
            std::printf(", %u %s", n, what);
        }
        for (const char* what : {"obstacles", "applied obstacles"}) {
            uint16_t n = 0;
            if (!body.Read(n) || !body.CheckCount(n, 2, what) || !body.Skip(2u * n)) return false;
            std::printf(", %u %s", n, what);
        }
        std::printf("\n   ");
        // The names only label the counts: the six lists are told apart by their order in the
        // record, so the names must keep it.
        for (const char* what : {"walkable", "applied walkable", "obstacle", "applied obstacle", "trigger", "second"}) {
            uint16_t n = 0;
            if (!body.Read(n) || !body.CheckCount(n, 4, what) || !body.Skip(4u * n)) return false;
            std::printf(" %s %u,", what, n);
        }
        int16_t rx = 0, ry = 0;
        if (!body.Read(rx) || !body.Read(ry)) return false;
        std::printf(" reference (%d, %d)\n", rx, ry);
    }
    // Bytes left over mean that the records were not read as they were laid out, so they fail the
    // hunk.
    return body.Left() == 0 || body.Fail("%llu bytes after the patches", static_cast<unsigned long long>(body.Left()));
}

int Dump(const char* path, const char* size) {
    unsigned width = 64, height = 64;
    // The limit is that of the 16-bit sizes SizeMap is given: 65536 would turn into 0 in the cast.
    // A missing size keeps 64 x 64.
    if (size != nullptr && (std::sscanf(size, "%ux%u", &width, &height) != 2 || width == 0 || height == 0 ||
                            width > 0xFFFF || height > 0xFFFF)) {
        std::fprintf(stderr, "qlklevel: \"%s\" is no map size WxH in blocks\n", size);
        return 2;
    }
    Bytes bytes;
    std::string error;
    if (!ReadFileBytes(path, bytes, &error)) {
        std::fprintf(stderr, "qlklevel: %s\n", error.c_str());
        return 1;
    }
    KREngine engine;
    KRPathFinder pathFinder;
    KRFastFindGrid grid;
    grid.SizeMap(static_cast<uint16_t>(width), static_cast<uint16_t>(height));
    QLRecordReader file(bytes.data(), bytes.size(), path, "level");
    bool ok = true;
    for (;;) {
        const uint64_t offset = file.Offset();
        const Counts before = Counts::Of(grid);
        uint32_t tag = 0;
        int consumed = 0;
        // The result steers the pass: kEnd leaves the loop, kSkipped is a hunk not read into the
        // grid, which is looked at below from the raw bytes, kFailed ends the dump, and anything
        // else was added to the grid.
        const KRGridHunks::Result result = KRGridHunks::ReadHunk(file, grid, engine.marrayElements, tag, consumed);
        if (result == KRGridHunks::kEnd) break;
        uint32_t length = 0, version = 0;
        // The reader is already past the hunk, so its header is copied from the bytes: tag at
        // offset, length 4 on, body 8 on, the version being the body's first 4 bytes. For a hunk
        // at 100 these are 100, 104 and 108. A header cut short leaves 0.
        if (offset + 8 <= bytes.size()) std::memcpy(&length, bytes.data() + offset + 4, 4);
        if (offset + 12 <= bytes.size() && length >= 4) std::memcpy(&version, bytes.data() + offset + 8, 4);
        std::printf("%-6s at %llu: %u bytes", ("\"" + QLRecordReader::TagText(tag) + "\"").c_str(),
                    static_cast<unsigned long long>(offset), length);
        if (result == KRGridHunks::kSkipped && tag == KRGridHunks::Tag("DLGS")) {
            // This second reader is bounded by the hunk's length and separate from file: however
            // far it gets, the next pass starts at the next hunk. The other skipped hunks with a
            // branch of their own are read in the same way.
            QLRecordReader body(bytes.data() + offset + 8, length, path, "hunk DLGS");
            KRDialogue& dialogue = engine.mDialogue;
            const uint32_t read = dialogue.LoadDialogue(body);
            if (read != length) {
                std::printf(", dialogues refused (see the report above)\n");
                ok = false;
                break;
            }
            uint32_t lines = 0;
            for (uint32_t i = 0; i < dialogue.GetNumberOfDialogues(); ++i)
                lines += dialogue.marrayDialogues[static_cast<int>(i)].GetNumberOfLines();
            // One list holds both groups of debriefing texts, and the split is the number in the
            // first: with 10 texts and a split of 4 this shows 4 + 6.
            std::printf(", version %u: %u dialogues of %u lines, %d hints, %d menu texts, %d + %d debriefing texts\n",
                        version, dialogue.GetNumberOfDialogues(), lines, dialogue.marrayHints.Count(),
                        dialogue.marrayMenuTexts.Count(), static_cast<int>(dialogue.mulDebriefingSplit),
                        dialogue.marrayDebriefing.Count() - static_cast<int>(dialogue.mulDebriefingSplit));
            continue;
        }
        if (result == KRGridHunks::kSkipped && tag == KRGridHunks::Tag("WAYS")) {
            QLRecordReader body(bytes.data() + offset + 8, length, path, "hunk WAYS");
            if (!DumpPaths(body, engine.mHikingGuide, length)) {
                ok = false;
                break;
            }
            continue;
        }
        if (result == KRGridHunks::kSkipped && tag == KRGridHunks::Tag("AI  ")) {
            QLRecordReader body(bytes.data() + offset + 8, length, path, "hunk AI  ");
            // The engine has the grid only while the records are read. The pointer is cleared
            // before the result is tested, so it is gone on the failing path too; the grid,
            // declared after the engine, is destroyed before it.
            engine.mpFastFindGrid = &grid;
            const bool read = DumpTactical(body, engine, length);
            engine.mpFastFindGrid = nullptr;
            if (!read) {
                ok = false;
                break;
            }
            continue;
        }
        if (result == KRGridHunks::kSkipped && tag == KRGridHunks::Tag("PAT ")) {
            QLRecordReader body(bytes.data() + offset + 8, length, path, "hunk PAT ");
            if (!DumpPatches(body)) {
                std::printf(", patches refused (see the report above)\n");
                ok = false;
                break;
            }
            continue;
        }
        if (result == KRGridHunks::kSkipped && tag == KRGridHunks::Tag("CART")) {
            QLRecordReader body(bytes.data() + offset + 8, length, path, "hunk CART");
            if (!DumpVehicles(body)) {
                ok = false;
                break;
            }
            continue;
        }
        if (result == KRGridHunks::kSkipped && tag == KRGridHunks::Tag("ELEM")) {
            QLRecordReader body(bytes.data() + offset + 8, length, path, "hunk ELEM");
            if (!DumpElements(body)) {
                ok = false;
                break;
            }
            continue;
        }
        // Takes the skipped hunks that no branch above has claimed, so a new kind of hunk needs
        // its branch before this one.
        if (result == KRGridHunks::kSkipped) {
            if (length >= 4) std::printf(", version %u", version);
            std::printf(", not a grid hunk\n");
            continue;
        }
        // A refused hunk ends the loop, and ok then keeps DumpGraph and Finalize from working on a
        // half-filled grid.
        if (result == KRGridHunks::kFailed) {
            std::printf(", refused (see the report above)\n");
            ok = false;
            break;
        }
        const Counts after = Counts::Of(grid);
        std::printf(", version %u, consumed %d: %+d sectors, %+d lines, %+d points, %+d sight obstacles, "
                    "%+d projection areas, %+d masks, %+d doors, %+d buildings\n",
                    version, consumed, after.sectors - before.sectors, after.lines - before.lines,
                    after.points - before.points, after.obstacles - before.obstacles, after.areas - before.areas,
                    after.masks - before.masks, after.doors - before.doors, after.buildings - before.buildings);
        // The script objects and the jump lines below are totals of the whole grid, not what this
        // hunk added.
        if (tag == KRGridHunks::Tag("SCRP")) std::printf("  %d script objects\n", grid.mArrayScriptObjects.Count());
        if (tag == KRGridHunks::Tag("JUMP")) {
            int lines = 0;
            // dynamic_cast gives null for a null entry as for a sector of another type, so both
            // are passed over.
            for (KRSector* sector : grid.mArraySectors)
                if (const auto* jump = dynamic_cast<const KRSectorJump*>(sector)) lines += jump->marrayJumpLines.Count();
            std::printf("  %d jump lines\n", lines);
        }
    }
    // Each step needs the one before: the graph is checked after a complete read, and Finalize
    // runs only if no area was flagged. The closing line is therefore the sign of a dump without
    // failures.
    if (ok) ok = DumpGraph();
    if (ok && !grid.Finalize()) ok = false;
    if (ok) std::printf("grid: %u layers of %u x %u blocks, finalized\n", grid.muwNumberOfLayers, width, height);
    return ok ? 0 : 1;
}

}  // namespace

// The argument count is tested before argv[1] is compared, since without arguments there is none
// to compare. A known command with a wrong count falls through to the usage text.
int main(int argc, char** argv) {
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "make") == 0)
        return Make(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "dump") == 0) return Dump(argv[2], argc == 4 ? argv[3] : nullptr);
    if (argc == 4 && std::strcmp(argv[1], "strings") == 0) return Strings(argv[2], argv[3]);
    return Usage();
}

// Authors the records of level files: sector polygons, surround rings,
// script zones, sight obstacles and masks, each as the level file holds it,
// the script strings beside the level, and damaged variants for the
// readers' tests and the fuzzer's seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FileBytes.h"

namespace LevelWriter {

struct Point16 {
    int16_t x;
    int16_t y;
};

// u16 count, then i16 x and y per vertex.
Bytes Polygon(const std::vector<Point16>& vertices);

struct WayPoint {
    int16_t x;
    int16_t y;
    uint16_t sector = 0xFFFF;
    uint16_t level = 0;
    uint8_t flag = 0;
};
// The polygon, u16 count, 9 bytes per way point.
Bytes Surround(const std::vector<Point16>& polygon, const std::vector<WayPoint>& wayPoints);

struct ScriptZone {
    std::vector<Point16> polygon;
    uint16_t level = 0;
    int16_t sector = 0;
    bool hasScript = false;
    std::string className;  // written only with hasScript
};
Bytes Zone(const ScriptZone& zone);

struct ObstacleVertex {
    float x;
    float y;
    float bottom;
    float top;
};
struct SightObstacle {
    std::vector<ObstacleVertex> vertices;
    float minX = 0, minY = 0, minZ = 0;  // written x, z, y
    float maxX = 0, maxY = 0, maxZ = 0;
    bool projection = false;
    uint16_t layer = 0;
    uint16_t motionArea = 0;
    uint8_t stopsSight = 1;
    uint8_t stopsProjectiles = 1;
    uint8_t bit8 = 0;
    uint8_t material = 0;
    float bounce1 = 0;
    float bounce2 = 0;
    uint8_t extraFlag = 0;
};
// 44 + 16n bytes, 48 + 16n with the projection-area fields.
Bytes Obstacle(const SightObstacle& obstacle);

struct Mask {
    uint8_t flags = 0x4;
    std::vector<std::pair<uint16_t, uint16_t>> characterOutline;   // written with flag 0x1
    std::vector<std::pair<uint16_t, uint16_t>> projectileOutline;  // written with flag 0x2
    uint16_t obstacleIndex = 0;                                    // written with 0x2 and 0x10
    uint16_t x = 0, y = 0, width = 0, height = 0;
    Bytes data;
};
Bytes MaskRecord(const Mask& mask);

// The picture of a mask: one string per row, '#' a covering pixel. Equal
// bytes in a row become runs, others literal packets.
Bytes MaskData(const std::vector<std::string>& rows);

// Ways to damage a mask picture.
enum class MaskDamage {
    RowPastData,    // the last row's length byte counts a byte more than there is
    PacketPastRow,  // a literal packet counts a byte more than its row holds
    MissingRow,     // the last row is left out
};
Bytes DamagedMaskData(const std::vector<std::string>& rows, MaskDamage damage);

// The path graph that follows the motion obstacles in the motion hunk.
// Nodes name links and links name configurations by their index in the
// graph's arrays; a link names its nodes by layer, area, group and
// position in the group.
struct GraphNode {
    std::vector<uint8_t> masks;  // one place mask per size index
    int16_t x = 0, y = 0;
    int16_t bx = 0, by = 0;  // second side vector (written first)
    int16_t ax = 0, ay = 0;  // first side vector
    std::vector<uint16_t> links;
};
struct GraphNodeRef {
    uint16_t layer = 0, area = 0, group = 0, position = 0;
};
struct GraphLink {
    GraphNodeRef target;
    GraphNodeRef source;
    float length = 0;
    std::vector<uint16_t> configurations;  // one per size index
};
struct GraphConfiguration {
    uint8_t usable = 0;  // 255: unusable, written as this byte alone
    uint8_t targetPlaces = 0;
    std::vector<uint8_t> sources;
    std::vector<uint8_t> targets;
};
struct PathGraph {
    std::vector<std::pair<float, float>> halfDiagonals;
    // layers[l][a][g]: the nodes of obstacle group g of area a.
    std::vector<std::vector<std::vector<std::vector<GraphNode>>>> layers;
    std::vector<GraphLink> links;
    std::vector<GraphConfiguration> configurations;
};
Bytes PathGraphPart(const PathGraph& graph);
// The part's length by its counts.
size_t PathGraphSize(const PathGraph& graph);
// A square obstacle from (x1, y1) to (x2, y2) on one layer and area: its
// four corners with the places a body of half extents (h, h) can take,
// and the eight legs along its sides, for one size index.
PathGraph SquareObstacleGraph(int16_t x1, int16_t y1, int16_t x2, int16_t y2, float h);

// An effect's record in the element hunk (after its u16 kind 0x1001): the
// sprite part of an effect (file and profile names, then x, y and height
// of its sprite point), then the blend mode, active and always-drawn
// bytes.
struct Effect {
    std::string file;
    std::string profile;
    int16_t x = 0, y = 0;
    uint16_t height = 0;
    uint8_t blend = 1;
    uint8_t active = 1;
    uint8_t alwaysDrawn = 0;
};
Bytes EffectRecord(const Effect& effect);
// Ways to damage an effect record.
enum class EffectDamage {
    CutInName,      // stops inside the file name
    CutInPosition,  // stops inside the sprite point
    CutInTail,      // the always-drawn byte is missing
    LongName,       // the file name's length counts 200 bytes
};
Bytes DamagedEffectRecord(const Effect& effect, EffectDamage damage);

// A script target's record in the element hunk (after its u16 kind
// 0x0800): an effect's record, then its map point, u16 layer, u16 sector,
// u16 sight obstacle (0 none), u32 flags and the script class name (u16
// length, then the bytes without terminator).
struct Target {
    Effect effect;
    int16_t x = 0, y = 0;
    uint16_t level = 0;
    uint16_t sector = 0xFFFF;
    uint16_t obstacle = 0;
    uint32_t flags = 0;
    std::string scriptClass;
};
Bytes TargetRecord(const Target& target);
// Ways to damage a target record.
enum class TargetDamage {
    CutInFlags,    // stops inside the flags
    CutInName,     // the name is one byte short of its length
    LongName,      // a 33-byte name
    CountPastEnd,  // the name's length counts 30000 bytes
};
Bytes DamagedTargetRecord(const Target& target, TargetDamage damage);

// An object's record in the element hunk (after its u16 kind 0x0301 or
// 0x1101 to 0x1117): an object's sprite part (file and profile names, then
// the hidden byte and the link; a placed object's sprite point, layer,
// sector, sight obstacle, direction and animation), then the u16 quantity
// and, for a Gatling gun (kind 0x110C, `gatling`), its arc's u16 start and
// end.
struct Object {
    std::string file;
    std::string profile;
    bool placed = true;
    uint16_t link = 0xFFFF;
    int16_t x = 0, y = 0;
    uint16_t level = 0;
    uint16_t sector = 0xFFFF;
    uint16_t area = 0;
    uint16_t direction = 0;
    uint16_t animation = 123;
    uint16_t quantity = 0;
    bool gatling = false;
    uint16_t arcStart = 0, arcEnd = 15;
};
Bytes ObjectRecord(const Object& object);
// Ways to damage an object record.
enum class ObjectDamage {
    CutInSprite,    // stops inside the sprite point
    NoQuantity,     // the quantity is missing
    CutInArc,       // a Gatling gun's arc end is missing
    LongName,       // the file name's length counts 200 bytes
};
Bytes DamagedObjectRecord(const Object& object, ObjectDamage damage);

// A player character's record in the element hunk (after its u16 kind 1
// to 6): an actor's sprite part (file and profile names, the alternate
// sprite's when given, the 30-byte position part with the move boxes (the
// alternate box's centre is the sprite's hot spot), the sprite's point,
// layer, sector and direction), then a u16 count of bytes the game skips,
// those bytes, and the u16 start action (0 standing, 7 lying, 16 mounted,
// any other the default order kind).
struct Character {
    std::string file;
    std::string profile;
    std::string altFile;     // empty: no alternate sprite
    std::string altProfile;
    uint16_t box[4] = {0, 0, 8, 4};      // x1, y1, x2, y2
    uint16_t altBox[4] = {0, 0, 12, 6};
    int16_t x = 0, y = 0;
    uint16_t level = 0;
    uint16_t sector = 0xFFFF;
    uint8_t direction = 0;
    Bytes skipped;
    uint16_t action = 0;
};
Bytes CharacterRecord(const Character& character);
// Ways to damage a character record.
enum class CharacterDamage {
    CutInSprite,   // stops inside the position part
    CutInSkipped,  // the skipped bytes stop short of their count
    NoAction,      // the start action is missing
    LongSkip,      // the count of skipped bytes is 60000
};
Bytes DamagedCharacterRecord(const Character& character, CharacterDamage damage);
// An animal's record (Lirae's animal, kind 7; the wild species, kinds
// 0x0210 to 0x0215) has a character's layout, its last u16 unused.
inline Bytes AnimalRecord(const Character& animal) { return CharacterRecord(animal); }
inline Bytes DamagedAnimalRecord(const Character& animal, CharacterDamage damage) {
    return DamagedCharacterRecord(animal, damage);
}
// A horse's record (kind 0x0201) has an animal's layout. Its saddlebag is
// an object of kind 0x110B placed after it, whose link is the horse's
// index among the level's elements (not templates).
inline Bytes HorseRecord(const Character& horse) { return CharacterRecord(horse); }
inline Bytes DamagedHorseRecord(const Character& horse, CharacterDamage damage) {
    return DamagedCharacterRecord(horse, damage);
}
inline Object SaddlebagOf(Object bag, uint16_t horseIndex) {
    bag.link = horseIndex;
    return bag;
}

// An NPC's level record: the sprite record of a character, its script
// class name (counted, not terminated), its brain's attribute bytes, its
// patrol path index (0xFFFF none) and its initial action.
struct NPC {
    Character body;
    std::string script;
    Bytes attributes;
    uint16_t path = 0xFFFF;
    uint16_t action = 0;
};
Bytes NPCRecord(const NPC& npc);

// Civilians: the NPC record whose brain attributes are the civilian's six
// bytes (u32 speech id, the reaction byte 0-3, the blood alcohol).
Bytes CivilianAttributes(uint32_t speech, uint8_t reaction, uint8_t alcohol);
Bytes CivilianRecord(NPC npc, uint32_t speech, uint8_t reaction, uint8_t alcohol);
// Villains: a villain's level record (kind 0x0101), the NPC record whose
// attribute bytes are the villain's tail: profile ID, house order,
// awareness code and blood alcohol.
struct Villain {
    NPC npc;
    uint32_t profile = 0;
    uint16_t house = 0;
    uint8_t awareness = 0;
    uint8_t alcohol = 0;
};
Bytes VillainRecord(const Villain& villain);

// The level's script strings (".stf"): each string and a line feed.
Bytes ScriptStrings(const std::vector<std::string>& strings);

// Ways to damage a strings file.
enum class StringsDamage {
    UnterminatedLast,  // the last line loses its line feed
    CarriageReturns,   // every line ends with a carriage return and a line feed
    ZeroByte,          // a zero byte in the middle of the first string
    LongLine,          // a first line of 10,000 bytes
    Binary,            // every byte value, line feeds among them
};
Bytes DamagedScriptStrings(const std::vector<std::string>& strings, StringsDamage damage);

// A vehicle program of a waypoint (its trailing bytes): u16 entry count,
// each entry's direction flag (0 both ways, 1 forward, 2 backward) and
// the offset of its choice table; a choice table is a u16 count of
// {percentage, offset of a command list}; a command list is its u16
// length and the commands. Offsets count from the first byte.
struct VehicleCommand {
    uint8_t opcode = 0;   // 128 animation, 129 speed, 130 brake toward, 131 wait,
                          // 132 restart, 133 animation, 134 direction; others raw
    float value = 0.0f;   // 129, 130
    uint16_t operand = 0; // 128, 130 (the waypoint), 131, 133, 134
};
struct VehicleChoice {
    uint8_t percent = 100;
    std::vector<VehicleCommand> commands;
};
struct VehicleEntry {
    uint8_t direction = 0;
    std::vector<VehicleChoice> choices;
};
Bytes VehicleProgram(const std::vector<VehicleEntry>& entries);
// The bytes of one command; an unknown opcode is its byte alone.
Bytes VehicleCommandBytes(const VehicleCommand& command);

// A vehicle's record in the CART hunk: the parts (each a skipped u16 and
// an effect record, placed relative to the start waypoint), the carried
// sight obstacles, the moving obstacle sector, the locomotive's chimney,
// jolting, the interaction point, the path, start and stop waypoints, the
// rails (half-width, 0-based number) and the sight obstacle it stands in.
struct Vehicle {
    std::vector<Effect> parts;
    std::vector<SightObstacle> obstacles;
    std::vector<Point16> sector;
    bool locomotive = false;
    int16_t chimney[3] = {0, 0, 0};
    bool jolting = false;
    bool interactive = false;
    int16_t interactionX = 0, interactionY = 0;
    uint16_t path = 0;
    uint16_t start = 0;
    uint16_t stop = 0;
    bool onRails = false;
    uint32_t halfWidth = 0;
    uint16_t rail = 0;
    uint16_t obstacle = 0;
};
Bytes VehicleRecord(const Vehicle& vehicle);
// A carried sight obstacle: the box X1,Y1 to X2,Y2 from BOTTOM to TOP.
SightObstacle VehicleBox(float x1, float y1, float x2, float y2, float bottom, float top);
// Ways to damage a vehicle record.
enum class VehicleDamage {
    CutInPart,       // stops inside the first part's effect record
    PartCountPastEnd,  // the part count says 5000
    NoPath,          // the path index is 0xFFFF
    StartPastPath,   // the start index is 200
    CutInRails,      // on rails, the rail number is missing
};
Bytes DamagedVehicleRecord(const Vehicle& vehicle, VehicleDamage damage);

}  // namespace LevelWriter

/*
 * Turns level structures into the little-endian byte records of a level file, composing larger
 * records from smaller ones. EffectRecord opens a target, and CharacterRecord supplies the body
 * that NPCRecord gives a new tail, which the civilian and villain writers fill with their
 * attributes. The damaged effect, target, object and character variants write a sound record
 * first, then cut or overwrite it at offsets recomputed from the layout. A field added to one of
 * those records therefore has to be counted in its damaged variant too, just as PathGraphSize has
 * to follow PathGraphPart.
 */
#include "LevelWriter.h"

#include <algorithm>
#include <iterator>

#include "LittleEndianWriter.h"
#include "SpriteWriter.h"

namespace LevelWriter {
namespace {

// Shared by Polygon, Surround and Zone, so the three agree on the layout. An empty polygon is
// still written, as a zero count of two bytes.
void PutPolygon(LittleEndianWriter& out, const std::vector<Point16>& vertices) {
    out.U16(static_cast<uint16_t>(vertices.size()));
    for (const Point16& v : vertices) out.I16(v.x).I16(v.y);
}

// Mask outlines use unsigned coordinates, unlike the signed ones of PutPolygon.
void PutOutline(LittleEndianWriter& out, const std::vector<std::pair<uint16_t, uint16_t>>& outline) {
    out.U16(static_cast<uint16_t>(outline.size()));
    for (const auto& [x, y] : outline) out.U16(x).U16(y);
}

// The bytes of one row, 8 pixels a byte, the leftmost in the top bit.
Bytes RowBytes(const std::string& row) {
    // Rounds up to whole bytes: 10 pixels take 2, and the six spare low bits of the second stay
    // zero. Pixel 9 sets 0x80 >> 1 = 0x40 in byte 1.
    Bytes bytes((row.size() + 7) / 8, 0);
    for (size_t i = 0; i < row.size(); ++i)
        if (row[i] == '#') bytes[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    return bytes;
}

// Packets of one row, without the length byte.
Bytes Packets(const Bytes& bytes) {
    Bytes out;
    size_t i = 0;
    // Each pass emits one packet and moves i past the bytes it covers, at least one, so the loop
    // ends. Counts stop at 0x7F because the top bit of the count byte marks a run: 130 equal bytes
    // become a run of 127 and a run of 3.
    while (i < bytes.size()) {
        size_t run = 1;
        while (i + run < bytes.size() && bytes[i + run] == bytes[i] && run < 0x7F) ++run;
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(0x80 | run));
            out.push_back(bytes[i]);
            i += run;
            continue;
        }
        // Here the byte at i differs from its successor or is the last. The literal grows until
        // the next two bytes are equal, leaving them to start a run: 01 02 03 03 becomes 02 01 02,
        // then 82 03.
        size_t literal = 1;
        while (i + literal < bytes.size() && literal < 0x7F &&
               !(i + literal + 1 < bytes.size() && bytes[i + literal] == bytes[i + literal + 1]))
            ++literal;
        out.push_back(static_cast<uint8_t>(literal));
        out.insert(out.end(), bytes.begin() + static_cast<long>(i), bytes.begin() + static_cast<long>(i + literal));
        i += literal;
    }
    return out;
}

}  // namespace

Bytes Polygon(const std::vector<Point16>& vertices) {
    LittleEndianWriter out;
    PutPolygon(out, vertices);
    return out.bytes();
}

Bytes Surround(const std::vector<Point16>& polygon, const std::vector<WayPoint>& wayPoints) {
    LittleEndianWriter out;
    PutPolygon(out, polygon);
    out.U16(static_cast<uint16_t>(wayPoints.size()));
    for (const WayPoint& w : wayPoints) out.I16(w.x).I16(w.y).U16(w.sector).U16(w.level).U8(w.flag);
    return out.bytes();
}

Bytes Zone(const ScriptZone& zone) {
    LittleEndianWriter out;
    PutPolygon(out, zone.polygon);
    // The script byte tells a reader whether a name follows. With hasScript set, an empty name
    // still writes its zero length.
    out.U16(zone.level).I16(zone.sector).U8(zone.hasScript ? 1 : 0);
    if (zone.hasScript) {
        out.U16(static_cast<uint16_t>(zone.className.size()));
        out.Raw(zone.className.data(), zone.className.size());
    }
    return out.bytes();
}

Bytes Obstacle(const SightObstacle& o) {
    LittleEndianWriter out;
    out.U16(static_cast<uint16_t>(o.vertices.size()));
    for (const ObstacleVertex& v : o.vertices) out.F32(v.x).F32(v.y).F32(v.bottom).F32(v.top);
    // Both the minimum and the maximum go out as x, z, y, so the order here differs from the
    // struct's.
    out.F32(o.minX).F32(o.minZ).F32(o.minY).F32(o.maxX).F32(o.maxZ).F32(o.maxY);
    out.U8(o.projection ? 1 : 0);
    // These four bytes are the whole difference between the 44 + 16n and 48 + 16n sizes.
    if (o.projection) out.U16(o.layer).U16(o.motionArea);
    out.U8(o.stopsSight).U8(o.stopsProjectiles).U8(o.bit8).U8(o.material);
    out.F32(o.bounce1).F32(o.bounce2).U8(o.extraFlag).U32(0);
    return out.bytes();
}

Bytes MaskRecord(const Mask& mask) {
    LittleEndianWriter out;
    out.U8(mask.flags);
    if (mask.flags & 0x1) PutOutline(out, mask.characterOutline);
    if (mask.flags & 0x2) {
        PutOutline(out, mask.projectileOutline);
        // Nested on purpose within 0x2: flag 0x10 without 0x2 writes no obstacle index.
        if (mask.flags & 0x10) out.U16(mask.obstacleIndex);
    }
    out.U16(mask.x).U16(mask.y).U16(mask.width).U16(mask.height);
    out.U16(static_cast<uint16_t>(mask.data.size())).Raw(mask.data);
    return out.bytes();
}

// Rows are packed separately, so no run crosses a row boundary, and each gets a length byte in
// front. A row of 16 '#' is FF FF, packed as 82 FF and stored as 02 82 FF. An empty row is a
// single zero byte.
Bytes MaskData(const std::vector<std::string>& rows) {
    Bytes out;
    for (const std::string& row : rows) {
        const Bytes packets = Packets(RowBytes(row));
        out.push_back(static_cast<uint8_t>(packets.size()));
        out.insert(out.end(), packets.begin(), packets.end());
    }
    return out;
}

Bytes DamagedMaskData(const std::vector<std::string>& rows, MaskDamage damage) {
    switch (damage) {
        case MaskDamage::RowPastData: {
            Bytes out = MaskData(rows);
            // Packs the last row alone to learn its stored size; its length byte then lies that
            // far from the end. A final 02 82 FF becomes 03 82 FF. This case and MissingRow need
            // at least one row.
            Bytes last = MaskData({rows.back()});
            out[out.size() - last.size()] = static_cast<uint8_t>(last[0] + 1);
            return out;
        }
        case MaskDamage::PacketPastRow: {
            // One literal packet per row, its count one beyond the row.
            Bytes out;
            for (const std::string& row : rows) {
                const Bytes bytes = RowBytes(row);
                // The first byte is the row's true length, the packet's count byte plus its
                // pixels; the second is the false literal count. A two-byte row gives 03 03 and
                // then only two bytes, so the length byte is right and the packet alone overruns.
                out.push_back(static_cast<uint8_t>(bytes.size() + 1));
                out.push_back(static_cast<uint8_t>(bytes.size() + 1));
                out.insert(out.end(), bytes.begin(), bytes.end());
            }
            return out;
        }
        case MaskDamage::MissingRow:
            return MaskData(std::vector<std::string>(rows.begin(), rows.end() - 1));
    }
    return {};
}

// Writes the arrays depth first, with a u16 count ahead of each level, so a reader can size every
// array before filling it. Indices are written as stored, so the caller must keep the arrays in
// the order that the nodes and links refer to.
Bytes PathGraphPart(const PathGraph& graph) {
    LittleEndianWriter out;
    out.U16(static_cast<uint16_t>(graph.halfDiagonals.size()));
    for (const auto& [hx, hy] : graph.halfDiagonals) out.F32(hx).F32(hy);
    out.U16(static_cast<uint16_t>(graph.layers.size()));
    for (const auto& areas : graph.layers) {
        out.U16(static_cast<uint16_t>(areas.size()));
        for (const auto& groups : areas) {
            out.U16(static_cast<uint16_t>(groups.size()));
            for (const auto& nodes : groups) {
                out.U16(static_cast<uint16_t>(nodes.size()));
                for (const GraphNode& node : nodes) {
                    out.U16(static_cast<uint16_t>(node.masks.size()));
                    for (uint8_t mask : node.masks) out.U8(mask);
                    // The b vector goes before the a vector.
                    out.I16(node.x).I16(node.y).I16(node.bx).I16(node.by).I16(node.ax).I16(node.ay);
                    out.U16(static_cast<uint16_t>(node.links.size()));
                    for (uint16_t link : node.links) out.U16(link);
                }
            }
        }
    }
    out.U16(static_cast<uint16_t>(graph.links.size()));
    for (const GraphLink& link : graph.links) {
        // The target precedes the source, each as four u16 values.
        for (const GraphNodeRef& ref : {link.target, link.source})
            out.U16(ref.layer).U16(ref.area).U16(ref.group).U16(ref.position);
        out.F32(link.length);
        out.U16(static_cast<uint16_t>(link.configurations.size()));
        for (uint16_t configuration : link.configurations) out.U16(configuration);
    }
    out.U16(static_cast<uint16_t>(graph.configurations.size()));
    for (const GraphConfiguration& configuration : graph.configurations) {
        out.U8(configuration.usable);
        // An unusable configuration ends after its first byte; PathGraphSize counts it as 1 for
        // the same reason.
        if (configuration.usable == 255) continue;
        out.U8(configuration.targetPlaces);
        out.U16(static_cast<uint16_t>(configuration.sources.size()));
        for (uint8_t place : configuration.sources) out.U8(place);
        out.U16(static_cast<uint16_t>(configuration.targets.size()));
        for (uint8_t place : configuration.targets) out.U8(place);
    }
    return out.bytes();
}

// Adds up the layout of PathGraphPart without writing it, so the two must change together. The
// graph of SquareObstacleGraph comes to 362 bytes: 18 for the half-diagonals and the counts down
// to the nodes, 84 for four nodes, 2 + 192 for the links and 2 + 64 for the configurations.
size_t PathGraphSize(const PathGraph& graph) {
    size_t size = 2 + 8 * graph.halfDiagonals.size() + 2;
    for (const auto& areas : graph.layers) {
        size += 2;
        for (const auto& groups : areas) {
            size += 2;
            for (const auto& nodes : groups) {
                size += 2;
                // A mask count, the masks, six i16 values (12 bytes), a link count and two bytes
                // per link.
                for (const GraphNode& node : nodes) size += 2 + node.masks.size() + 12 + 2 + 2 * node.links.size();
            }
        }
    }
    size += 2;
    // 22 is two node references of 8 bytes, the float length and the configuration count.
    for (const GraphLink& link : graph.links) size += 22 + 2 * link.configurations.size();
    size += 2;
    for (const GraphConfiguration& configuration : graph.configurations)
        size += configuration.usable == 255 ? 1 : 4 + configuration.sources.size() + 2 + configuration.targets.size();
    return size;
}

PathGraph SquareObstacleGraph(int16_t x1, int16_t y1, int16_t x2, int16_t y2, float h) {
    PathGraph graph;
    graph.halfDiagonals = {{h, h}};
    // Corners clockwise on screen from the top left; the places a body can
    // take beside each (all but the one inside the obstacle), and side
    // vectors (n.y, -n.x) of the two outward normals n.
    std::vector<GraphNode> nodes(4);
    // Places are single bits. Corner 0 allows 1, 2 and 8 and leaves out 4; corners 1, 2 and 3
    // leave out 8, 1 and 2.
    nodes[0] = {{1 | 2 | 8}, x1, y1, -1, 0, 0, 1, {}};
    nodes[1] = {{1 | 2 | 4}, x2, y1, -1, 0, 0, -1, {}};
    nodes[2] = {{2 | 4 | 8}, x2, y2, 1, 0, 0, -1, {}};
    nodes[3] = {{1 | 4 | 8}, x1, y2, 1, 0, 0, 1, {}};
    // Legs along the sides, both ways: from place s of one corner to place
    // t of the next.
    struct Leg {
        uint16_t from, to;
        uint8_t source, target;
    };
    // Entries come in pairs, a leg and its reverse with the places swapped. Each place named must
    // be in the mask of its corner: leg 0 leaves corner 0 at place 2 and reaches corner 1 at place
    // 1, and both masks hold them.
    const Leg legs[] = {{0, 1, 2, 1}, {1, 0, 1, 2}, {1, 2, 4, 2}, {2, 1, 2, 4},
                        {2, 3, 8, 4}, {3, 2, 4, 8}, {3, 0, 1, 8}, {0, 3, 8, 1}};
    // Plain differences, so x1 < x2 and y1 < y2 are needed for positive lengths.
    const float lengthX = static_cast<float>(x2 - x1), lengthY = static_cast<float>(y2 - y1);
    // One index serves the leg, its link and its configuration, so both arrays must grow by one
    // entry per pass. Corner 0 ends up with links 0 and 7, the legs that leave it.
    for (uint16_t i = 0; i < 8; ++i) {
        const Leg& leg = legs[i];
        nodes[leg.from].links.push_back(i);
        GraphLink link;
        link.target = {0, 0, 0, leg.to};
        link.source = {0, 0, 0, leg.from};
        // Corners 0-1 and 2-3 share a horizontal side, 1-2 and 3-0 a vertical one.
        const bool horizontal = leg.from / 2 == leg.to / 2;
        link.length = horizontal ? lengthX : lengthY;
        link.configurations = {i};
        graph.links.push_back(link);
        // The leading 0 is the usable byte; as it is not 255, the places are written too.
        graph.configurations.push_back({0, leg.target, {leg.source}, {leg.target}});
    }
    graph.layers = {{{nodes}}};
    return graph;
}

Bytes EffectRecord(const Effect& effect) {
    Bytes bytes = SpriteWriter::FilePart(effect.file, effect.profile, true);
    const Bytes place = SpriteWriter::EffectPart(effect.x, effect.y, effect.height);
    bytes.insert(bytes.end(), place.begin(), place.end());
    // These three bytes close the record; DamagedEffectRecord drops the last one to lose only the
    // always-drawn byte.
    bytes.push_back(effect.blend);
    bytes.push_back(effect.active);
    bytes.push_back(effect.alwaysDrawn);
    return bytes;
}

Bytes DamagedEffectRecord(const Effect& effect, EffectDamage damage) {
    Bytes bytes = EffectRecord(effect);
    // Length of the two names with their u16 lengths, which is where the sprite point begins.
    const size_t names = 4 + effect.file.size() + effect.profile.size();
    switch (damage) {
        // Keeps the length and half the name: a six-letter name leaves 2 + 3 bytes.
        case EffectDamage::CutInName: bytes.resize(2 + effect.file.size() / 2); break;
        case EffectDamage::CutInPosition: bytes.resize(names + 3); break;
        case EffectDamage::CutInTail: bytes.pop_back(); break;
        case EffectDamage::LongName:
            // Only the length changes, 200 with its low byte first; no bytes are added to back it.
            bytes[0] = 200;
            bytes[1] = 0;
            break;
    }
    return bytes;
}

Bytes TargetRecord(const Target& target) {
    Bytes bytes = EffectRecord(target.effect);
    LittleEndianWriter tail;
    tail.I16(target.x).I16(target.y).U16(target.level).U16(target.sector).U16(target.obstacle).U32(target.flags);
    tail.U16(static_cast<uint16_t>(target.scriptClass.size()));
    for (char c : target.scriptClass) tail.U8(static_cast<uint8_t>(c));
    bytes.insert(bytes.end(), tail.bytes().begin(), tail.bytes().end());
    return bytes;
}

Bytes DamagedTargetRecord(const Target& target, TargetDamage damage) {
    Target changed = target;
    // Changed before writing, so the length and the 33 bytes agree; this record is too long rather
    // than inconsistent.
    if (damage == TargetDamage::LongName) changed.scriptClass = std::string(33, 'A');
    Bytes bytes = TargetRecord(changed);
    // Offset of the first byte of the class name: 14 bytes of point, layer, sector, obstacle and
    // flags, then the u16 length. The effect is the same in both copies, so the original serves
    // for measuring.
    const size_t name = EffectRecord(target.effect).size() + 16;
    switch (damage) {
        // Drops the length and the upper half of the flags, leaving two of their four bytes.
        case TargetDamage::CutInFlags: bytes.resize(name - 4); break;
        case TargetDamage::CutInName: bytes.pop_back(); break;
        case TargetDamage::LongName: break;
        case TargetDamage::CountPastEnd:
            // 0x7530 is 30000, low byte first, written over the name's length.
            bytes[name - 2] = 0x30;
            bytes[name - 1] = 0x75;
            break;
    }
    return bytes;
}

Bytes ObjectRecord(const Object& object) {
    Bytes bytes = SpriteWriter::FilePart(object.file, object.profile, false);
    const Bytes place = SpriteWriter::ObjectPart(object.placed, object.link, object.x, object.y, object.level,
                                                 object.sector, object.area, object.direction, object.animation);
    bytes.insert(bytes.end(), place.begin(), place.end());
    LittleEndianWriter tail;
    tail.U16(object.quantity);
    // No flag byte announces the arc, so a reader has to know from the object's kind whether these
    // four bytes follow.
    if (object.gatling) tail.U16(object.arcStart).U16(object.arcEnd);
    bytes.insert(bytes.end(), tail.bytes().begin(), tail.bytes().end());
    return bytes;
}

Bytes DamagedObjectRecord(const Object& object, ObjectDamage damage) {
    Bytes bytes = ObjectRecord(object);
    const size_t names = 5 + object.file.size() + object.profile.size();
    switch (damage) {
        case ObjectDamage::CutInSprite: bytes.resize(names + 5); break;
        // A gun has its arc behind the quantity, so all 6 bytes go; otherwise the quantity is the
        // last 2.
        case ObjectDamage::NoQuantity: bytes.resize(bytes.size() - (object.gatling ? 6 : 2)); break;
        // Without an arc nothing is cut and the record comes back whole.
        case ObjectDamage::CutInArc: bytes.resize(bytes.size() - (object.gatling ? 2 : 0)); break;
        case ObjectDamage::LongName:
            bytes[0] = 200;
            bytes[1] = 0;
            break;
    }
    return bytes;
}

Bytes CharacterRecord(const Character& character) {
    SpriteWriter::ActorPlace place;
    place.x = character.x;
    place.y = character.y;
    place.level = character.level;
    place.sector = character.sector;
    place.direction = character.direction;
    std::copy(std::begin(character.box), std::end(character.box), place.box);
    std::copy(std::begin(character.altBox), std::end(character.altBox), place.altBox);
    Bytes bytes =
        SpriteWriter::FilePart(character.file, character.profile, false, character.altFile, character.altProfile);
    const Bytes part = SpriteWriter::ActorPart(place);
    bytes.insert(bytes.end(), part.begin(), part.end());
    LittleEndianWriter tail;
    // With nothing skipped this tail is exactly four bytes, a zero count and the action, which
    // NPCRecord relies on.
    tail.U16(static_cast<uint16_t>(character.skipped.size()));
    for (uint8_t b : character.skipped) tail.U8(b);
    tail.U16(character.action);
    bytes.insert(bytes.end(), tail.bytes().begin(), tail.bytes().end());
    return bytes;
}

Bytes DamagedCharacterRecord(const Character& character, CharacterDamage damage) {
    Bytes bytes = CharacterRecord(character);
    // Becomes the offset of the skipped-byte count: the names, the 30-byte position part and, when
    // there is an alternate sprite, its two names with their lengths.
    size_t sprite = 5 + character.file.size() + character.profile.size() + 30;
    if (!character.altFile.empty()) sprite += 4 + character.altFile.size() + character.altProfile.size();
    switch (damage) {
        case CharacterDamage::CutInSprite: bytes.resize(sprite - 10); break;
        // The count stays true while half its bytes go: with 4 skipped bytes, the count and 2 of
        // them remain.
        case CharacterDamage::CutInSkipped: bytes.resize(sprite + 2 + character.skipped.size() / 2); break;
        case CharacterDamage::NoAction: bytes.resize(bytes.size() - 2); break;
        case CharacterDamage::LongSkip:
            // 0xEA60 is 60000, low byte first.
            bytes[sprite] = 0x60;
            bytes[sprite + 1] = 0xEA;
            break;
    }
    return bytes;
}

Bytes NPCRecord(const NPC& npc) {
    Character body = npc.body;
    // Needed for the cut below: it removes exactly four bytes, and any skipped bytes would
    // otherwise stay in the middle of the record.
    body.skipped.clear();
    Bytes bytes = CharacterRecord(body);
    // The character's tail (no skipped bytes, its action) gives way to the
    // NPC's own.
    bytes.resize(bytes.size() - 4);
    LittleEndianWriter tail;
    tail.U16(static_cast<uint16_t>(npc.script.size()));
    for (char c : npc.script) tail.U8(static_cast<uint8_t>(c));
    // Attributes carry no count, so their length must follow from the kind of NPC: 6 bytes for a
    // civilian, 8 for a villain.
    for (uint8_t b : npc.attributes) tail.U8(b);
    tail.U16(npc.path);
    tail.U16(npc.action);
    bytes.insert(bytes.end(), tail.bytes().begin(), tail.bytes().end());
    return bytes;
}

// Civilians.
Bytes CivilianAttributes(uint32_t speech, uint8_t reaction, uint8_t alcohol) {
    LittleEndianWriter w;
    w.U32(speech);
    w.U8(reaction);
    w.U8(alcohol);
    return w.bytes();
}

Bytes CivilianRecord(NPC npc, uint32_t speech, uint8_t reaction, uint8_t alcohol) {
    // Replaces any attributes the caller set; npc is a by-value copy, so the caller's own stays
    // unchanged.
    npc.attributes = CivilianAttributes(speech, reaction, alcohol);
    return NPCRecord(npc);
}

// Villains: the NPC record with the villain's tail.
Bytes VillainRecord(const Villain& villain) {
    NPC npc = villain.npc;
    LittleEndianWriter tail;
    // Eight bytes in this order; they override whatever attributes villain.npc holds.
    tail.U32(villain.profile).U16(villain.house).U8(villain.awareness).U8(villain.alcohol);
    npc.attributes = tail.bytes();
    return NPCRecord(npc);
}

Bytes ScriptStrings(const std::vector<std::string>& strings) {
    Bytes out;
    for (const std::string& text : strings) {
        // Text goes out verbatim, so a line feed inside a string would split it into two lines.
        out.insert(out.end(), text.begin(), text.end());
        out.push_back('\n');
    }
    return out;
}

Bytes DamagedScriptStrings(const std::vector<std::string>& strings, StringsDamage damage) {
    // An empty list becomes one empty line, so that lines[0] exists and there is a line feed to
    // remove.
    std::vector<std::string> lines = strings.empty() ? std::vector<std::string>{""} : strings;
    switch (damage) {
        case StringsDamage::UnterminatedLast: {
            Bytes out = ScriptStrings(lines);
            out.pop_back();
            return out;
        }
        case StringsDamage::CarriageReturns:
            // ScriptStrings adds the line feed after this, which gives the pair in the right
            // order.
            for (std::string& line : lines) line += '\r';
            return ScriptStrings(lines);
        case StringsDamage::ZeroByte:
            // "abcd" becomes ab, a zero byte, cd; an empty string becomes the zero byte alone.
            lines[0].insert(lines[0].size() / 2, 1, '\0');
            return ScriptStrings(lines);
        case StringsDamage::LongLine:
            lines[0] = std::string(10000, 'L');
            return ScriptStrings(lines);
        case StringsDamage::Binary: {
            Bytes out;
            // Ignores the given strings: 256 bytes, each value from 0 to 255 once, in ascending
            // order.
            for (int i = 0; i < 256; ++i) out.push_back(static_cast<uint8_t>(i));
            return out;
        }
    }
    return ScriptStrings(lines);
}

}  // namespace LevelWriter

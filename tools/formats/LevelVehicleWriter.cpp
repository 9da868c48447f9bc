/*
 * Serializes vehicle records and waypoint vehicle programs into little-endian bytes. VehicleRecord
 * builds on EffectRecord, Obstacle and Polygon, and DamagedVehicleRecord alters either a copy of
 * the vehicle or the finished bytes. VehicleProgram lays out its offsets before the bytes exist,
 * so its size arithmetic must match what it writes.
 */
#include <algorithm>

#include "LevelWriter.h"
#include "LittleEndianWriter.h"

namespace LevelWriter {

Bytes VehicleCommandBytes(const VehicleCommand& c) {
    LittleEndianWriter out;
    out.U8(c.opcode);
    // Sizes follow the opcode: 3 bytes for the u16 group, 5 for 129, 7 for 130, where the float
    // precedes the operand, and 1 for the rest, 132 included.
    switch (c.opcode) {
        case 128:
        case 131:
        case 133:
        case 134: out.U16(c.operand); break;
        case 129: out.F32(c.value); break;
        case 130: out.F32(c.value).U16(c.operand); break;
        default: break;
    }
    return out.bytes();
}

Bytes VehicleProgram(const std::vector<VehicleEntry>& entries) {
    // No entries give no bytes at all, not a zero count.
    if (entries.empty()) return {};
    // The head, then each entry's table followed by its lists.
    const size_t head = 2 + 3 * entries.size();
    Bytes body;
    std::vector<uint16_t> tables;
    for (const VehicleEntry& entry : entries) {
        const size_t table = head + body.size();
        tables.push_back(static_cast<uint16_t>(table));
        // The first list starts behind this entry's whole table. One entry with one choice has its
        // table at 5 and its list at 5 + 2 + 3 = 10; a single 129 command makes the program 17
        // bytes.
        size_t list = table + 2 + 3 * entry.choices.size();
        LittleEndianWriter t;
        t.U16(static_cast<uint16_t>(entry.choices.size()));
        LittleEndianWriter lists;
        for (const VehicleChoice& choice : entry.choices) {
            Bytes commands;
            for (const VehicleCommand& c : choice.commands) {
                const Bytes b = VehicleCommandBytes(c);
                commands.insert(commands.end(), b.begin(), b.end());
            }
            t.U8(choice.percent).U16(static_cast<uint16_t>(list));
            lists.U16(static_cast<uint16_t>(commands.size())).Raw(commands);
            list += 2 + commands.size();
        }
        const Bytes tb = t.bytes(), lb = lists.bytes();
        body.insert(body.end(), tb.begin(), tb.end());
        body.insert(body.end(), lb.begin(), lb.end());
    }
    LittleEndianWriter out;
    out.U16(static_cast<uint16_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) out.U8(entries[i].direction).U16(tables[i]);
    out.Raw(body);
    return out.bytes();
}

SightObstacle VehicleBox(float x1, float y1, float x2, float y2, float bottom, float top) {
    SightObstacle o;
    o.vertices = {{x1, y1, bottom, top}, {x2, y1, bottom, top}, {x2, y2, bottom, top}, {x1, y2, bottom, top}};
    // The corners may come in either order in x and y, but bottom and top are taken as given.
    o.minX = std::min(x1, x2);
    o.maxX = std::max(x1, x2);
    o.minY = std::min(y1, y2);
    o.maxY = std::max(y1, y2);
    o.minZ = bottom;
    o.maxZ = top;
    return o;
}

Bytes VehicleRecord(const Vehicle& v) {
    LittleEndianWriter out;
    out.U16(static_cast<uint16_t>(v.parts.size()));
    for (const Effect& part : v.parts) out.U16(0).Raw(EffectRecord(part));
    out.U16(static_cast<uint16_t>(v.obstacles.size()));
    for (const SightObstacle& o : v.obstacles) out.Raw(Obstacle(o));
    out.Raw(Polygon(v.sector));
    out.U8(v.locomotive ? 1 : 0);
    if (v.locomotive) out.I16(v.chimney[0]).I16(v.chimney[1]).I16(v.chimney[2]);
    out.U8(v.jolting ? 1 : 0).U8(v.interactive ? 1 : 0);
    if (v.interactive) out.I16(v.interactionX).I16(v.interactionY);
    out.U16(v.path).U16(v.start).U16(v.stop).U8(v.onRails ? 1 : 0);
    if (v.onRails) out.U32(v.halfWidth).U16(v.rail);
    out.U16(v.obstacle);
    return out.bytes();
}

Bytes DamagedVehicleRecord(const Vehicle& vehicle, VehicleDamage damage) {
    Vehicle v = vehicle;
    switch (damage) {
        case VehicleDamage::CutInPart: {
            Bytes bytes = VehicleRecord(v);
            // Keeps the part count, the skipped u16 and five bytes of the effect record. Without
            // parts, the cut falls inside the obstacle count.
            bytes.resize(v.parts.empty() ? 3 : 2 + 2 + 5);
            return bytes;
        }
        case VehicleDamage::PartCountPastEnd: {
            Bytes bytes = VehicleRecord(v);
            // 5000 is 0x1388, so the low byte 0x88 goes first.
            bytes[0] = 5000 & 0xFF;
            bytes[1] = 5000 >> 8;
            return bytes;
        }
        case VehicleDamage::NoPath: v.path = 0xFFFF; return VehicleRecord(v);
        case VehicleDamage::StartPastPath: v.start = 200; return VehicleRecord(v);
        case VehicleDamage::CutInRails: {
            // Forces the rail fields to exist; the last four bytes are then the rail number and
            // the obstacle, and the half-width ends the record.
            v.onRails = true;
            Bytes bytes = VehicleRecord(v);
            bytes.resize(bytes.size() - 4);
            return bytes;
        }
    }
    return VehicleRecord(v);
}

}  // namespace LevelWriter

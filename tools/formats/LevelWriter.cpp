#include "LevelWriter.h"

#include "LittleEndianWriter.h"

namespace LevelWriter {
namespace {

void PutPolygon(LittleEndianWriter& out, const std::vector<Point16>& vertices) {
    out.U16(static_cast<uint16_t>(vertices.size()));
    for (const Point16& v : vertices) out.I16(v.x).I16(v.y);
}

void PutOutline(LittleEndianWriter& out, const std::vector<std::pair<uint16_t, uint16_t>>& outline) {
    out.U16(static_cast<uint16_t>(outline.size()));
    for (const auto& [x, y] : outline) out.U16(x).U16(y);
}

// The bytes of one row, 8 pixels a byte, the leftmost in the top bit.
Bytes RowBytes(const std::string& row) {
    Bytes bytes((row.size() + 7) / 8, 0);
    for (size_t i = 0; i < row.size(); ++i)
        if (row[i] == '#') bytes[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    return bytes;
}

// Packets of one row, without the length byte.
Bytes Packets(const Bytes& bytes) {
    Bytes out;
    size_t i = 0;
    while (i < bytes.size()) {
        size_t run = 1;
        while (i + run < bytes.size() && bytes[i + run] == bytes[i] && run < 0x7F) ++run;
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(0x80 | run));
            out.push_back(bytes[i]);
            i += run;
            continue;
        }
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
    out.F32(o.minX).F32(o.minZ).F32(o.minY).F32(o.maxX).F32(o.maxZ).F32(o.maxY);
    out.U8(o.projection ? 1 : 0);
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
        if (mask.flags & 0x10) out.U16(mask.obstacleIndex);
    }
    out.U16(mask.x).U16(mask.y).U16(mask.width).U16(mask.height);
    out.U16(static_cast<uint16_t>(mask.data.size())).Raw(mask.data);
    return out.bytes();
}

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
            Bytes last = MaskData({rows.back()});
            out[out.size() - last.size()] = static_cast<uint8_t>(last[0] + 1);
            return out;
        }
        case MaskDamage::PacketPastRow: {
            // One literal packet per row, its count one beyond the row.
            Bytes out;
            for (const std::string& row : rows) {
                const Bytes bytes = RowBytes(row);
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

}  // namespace LevelWriter

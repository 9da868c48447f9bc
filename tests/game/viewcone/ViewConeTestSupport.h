// A small level for the view-cone tests: a grid of 4 x 4 blocks, a raised
// plane (a box 40 high) and masks made by the level writer's records.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "LevelWriter.h"
#include "engine/QLRecordReader.h"
#include "game/level/KRviewParameters.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRMask.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSectorPlane.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/viewcone/KRShadowPolygon.h"

namespace ViewConeTest {

// A mask of `rows` ('#' covers) at (x, y), filed on `layer`.
inline KRMask* AddMask(KRFastFindGrid& grid, uint16_t x, uint16_t y, const std::vector<std::string>& rows,
                       uint16_t layer) {
    LevelWriter::Mask record;
    record.x = x;
    record.y = y;
    record.width = static_cast<uint16_t>(rows[0].size());
    record.height = static_cast<uint16_t>(rows.size());
    record.data = LevelWriter::MaskData(rows);
    const Bytes bytes = LevelWriter::MaskRecord(record);
    QLRecordReader reader(bytes.data(), bytes.size(), "level.krd", "MASK");
    auto* mask = new KRMask;
    if (mask->LoadFromFile(reader, &grid) < 0 || !grid.AddMask(mask, layer, true)) {
        delete mask;
        return nullptr;
    }
    return mask;
}

// The obstacle read from its record and filed on layer 0.
inline KRSightObstacle* File(KRFastFindGrid& grid, const LevelWriter::SightObstacle& o) {
    const Bytes bytes = LevelWriter::Obstacle(o);
    QLRecordReader reader(bytes.data(), bytes.size(), "level.krd", "SGHT");
    auto* obstacle = new KRSightObstacle;
    if (obstacle->LoadFromFile(reader) < 0 || !grid.AddObstacle(obstacle, 0, true)) {
        delete obstacle;
        return nullptr;
    }
    return obstacle;
}

// A raised plane: the box (x0, y0)-(x1, y1), flat at `height`, its plane
// sector filed as the level reader files it.
inline KRSightObstacle* AddPlane(KRFastFindGrid& grid, float x0, float y0, float x1, float y1, float height,
                                 uint16_t layer) {
    LevelWriter::SightObstacle o;
    o.vertices = {{x0, y0, 0, height}, {x1, y0, 0, height}, {x1, y1, 0, height}, {x0, y1, 0, height}};
    o.minX = x0, o.minY = y0, o.maxX = x1, o.maxY = y1, o.maxZ = height;
    o.projection = true;
    o.layer = layer;
    KRSightObstacle* obstacle = File(grid, o);
    if (obstacle == nullptr) return nullptr;
    KRSectorPlane* plane = obstacle->CreateSectorPlane();
    obstacle->mpSectorPlane = plane;
    grid.AddSector(plane, 0, true);
    return obstacle;
}

// A sight obstacle standing on no projection area: `vertices` as
// {x, y, bottom, top}, its boxes from them.
inline KRSightObstacle* AddObstacle(KRFastFindGrid& grid, const std::vector<LevelWriter::ObstacleVertex>& vertices) {
    LevelWriter::SightObstacle o;
    o.vertices = vertices;
    o.minX = o.minY = o.minZ = 1e30f;
    o.maxX = o.maxY = o.maxZ = -1e30f;
    for (const LevelWriter::ObstacleVertex& v : vertices) {
        o.minX = std::min(o.minX, v.x), o.maxX = std::max(o.maxX, v.x);
        o.minY = std::min(o.minY, v.y), o.maxY = std::max(o.maxY, v.y);
        o.minZ = std::min(o.minZ, v.bottom), o.maxZ = std::max(o.maxZ, v.top);
    }
    return File(grid, o);
}

// A box-shaped obstacle from `bottom` to `top` over (x0, y0)-(x1, y1),
// its outline turning as the level files' do.
inline KRSightObstacle* AddBlock(KRFastFindGrid& grid, float x0, float y0, float x1, float y1, float bottom,
                                 float top) {
    return AddObstacle(grid, {{x0, y0, bottom, top}, {x0, y1, bottom, top}, {x1, y1, bottom, top}, {x1, y0, bottom, top}});
}

// A renderer without a grid, its slice 0..maxX by 0..maxY with both top
// counts at 1.
inline void SliceOnly(KRShadowPolygon& cone, int32_t maxX, int32_t maxY) {
    cone.mpGrid = nullptr;
    cone.Initialize(false, 128, 128);
    cone.mslSliceMinX = 0, cone.mslSliceMaxX = maxX;
    cone.mslSliceMinY = 0, cone.mslSliceMaxY = maxY;
    cone.muwGroundCount = cone.muwHeadCount = 1;
}

// The columns of the slice's events in list order.
inline std::vector<int32_t> EventColumns(const KRShadowPolygon& cone) {
    std::vector<int32_t> columns;
    for (const KRShadowPolygon::KRdrawEvent* e : cone.mlistEvents) columns.push_back(e->mslColumn);
    return columns;
}

// A shadow sector of 4 x 4 around (x, y).
inline KRSector* Shadow(float x, float y) {
    auto* sector = new KRSector(KRsectorTypeShadow);
    for (const QLGeoPoint2D& p : {QLGeoPoint2D(x - 2, y - 2), QLGeoPoint2D(x - 2, y + 2), QLGeoPoint2D(x + 2, y + 2),
                                  QLGeoPoint2D(x + 2, y - 2)}) {
        sector->AddLast(p);
        sector->mBoundingBox.Expand(p);
    }
    return sector;
}

inline void Prepare(KRFastFindGrid& grid, uint16_t blocks = 4, uint16_t layers = 2) {
    grid.SizeMap(blocks, blocks);
    grid.SizeLayers(layers);
}

// A view toward `direction`, half angle `a`, distance `d`.
inline KRviewParameters View(QLGeoVector2D direction, float a, uint16_t d) {
    KRviewParameters view;
    view.Reset(d);
    view.mViewDirection = direction;
    view.mfHalfAngle = a;
    return view;
}

}  // namespace ViewConeTest

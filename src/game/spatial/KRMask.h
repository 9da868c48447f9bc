// A part of the background drawn again over what stands behind it: a
// one-bit picture of the covering pixels over its box, and the outlines
// that tell whether a character's ground point or a point in space lies
// behind it. A mask may be linked to a sight obstacle, whose top then
// covers the points in space under it.
//
// The picture is one row per pixel row of the box: a length byte, then
// packets up to that length; a packet's header with bit 0x80 repeats the
// next byte (header & 0x7F) times, else (header & 0x7F) bytes follow as
// they are. The bytes hold 8 pixels each, the leftmost in the top bit. The
// rows are checked when the mask loads, so DecodeRow never leaves the data;
// a mask without data has no covering pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoPoint3D.h"
#include "geometry/QLGeoPolyLine2DArray.h"

class KRFastFindGrid;
class KRMaskArena;
class KRSightObstacle;
class QLFile;
class QLRecordReader;

enum KRmaskType : uint32_t {
    KRmaskCharacter = 0x1,   // has a character outline
    KRmaskProjectile = 0x2,  // has a projectile outline
    KRmaskBox = 0x4,         // tested by its box alone
    KRmaskObstacle = 0x10,   // linked to a sight obstacle (with 0x2)
};

class KRMask {
public:
    KRMask() = default;
    ~KRMask() = default;
    KRMask(const KRMask&) = delete;
    KRMask& operator=(const KRMask&) = delete;

    // One mask record; the grid gives layer 0's sight obstacles. The bytes
    // read, or -1 after the problem was reported: a cut record, an
    // obstacle index beyond the grid's list, or picture rows that do not
    // fit the box and the data.
    int LoadFromFile(QLRecordReader& parent, KRFastFindGrid* grid);
    int LoadFromFile(QLFile& file, KRFastFindGrid* grid);

    // Whether the point lies above the outline (on the side of smaller y)
    // and so behind the mask; an outline of fewer than two vertices covers
    // nothing.
    bool IsAppliedToPointCharacter(const QLGeoPoint2D& point) const;
    bool IsAppliedToPointProjectile(const QLGeoPoint2D& point) const;
    // A point in space: behind the projectile outline, or at least 0.1
    // under the linked obstacle's top.
    bool IsAppliedToPoint(const QLGeoPoint3D& point) const;
    bool IsAppliedToBox(const QLGeoBoundingBox2D& box) const;

    // The data byte at that index; 0 beyond the data.
    uint8_t operator[](uint32_t index) const { return index < muwDataSize ? mpData[index] : 0; }
    // The picture's bytes as read from the record.
    const uint8_t* Data() const { return mpData; }

    // The picture's bytes of one row of the box (8 pixels a byte, the
    // leftmost in the top bit) into `bytes`: as many as the box width
    // needs, zero where the row ends early. False for a row outside the box.
    bool DecodeRow(uint32_t row, std::vector<uint8_t>& bytes) const;
    // Bytes a decoded row holds.
    uint32_t RowBytes() const { return (muwWidth + 7u) / 8u; }

    uint8_t mbActive = 1;
    uint32_t mulType = 0;  // KRmaskType bits
    QLGeoBoundingBox2D mBoundingBox;
    float mfMaxOutlineY = 0.0f;
    uint16_t muwDataSize = 0;
    QLGeoPolyLine2DArray mCharacterOutline;
    QLGeoPolyLine2DArray mProjectileOutline;
    KRSightObstacle* mpObstacle = nullptr;  // not owned
    // The arena that made this mask and holds its data, which frees it; null
    // for a mask of its own, freed by delete.
    KRMaskArena* mpArena = nullptr;

private:
    bool ReadOutline(QLRecordReader& record, QLGeoPolyLine2DArray& outline);
    // The row offsets into the data; false when a row or a packet runs out
    // of its row or the data.
    bool CheckRows(QLRecordReader& record);
    static bool IsAppliedToPoint(const QLGeoPolyLine2DArray& outline, const QLGeoPoint2D& point);

    // Storage of `count` items for this mask: in its arena, or its own.
    uint8_t* StoreData(uint32_t count);
    uint32_t* StoreRowOffsets(uint32_t count);

    uint16_t muwWidth = 0;
    uint16_t muwHeight = 0;
    const uint8_t* mpData = nullptr;
    const uint32_t* mpRowOffsets = nullptr;  // one per box row, at its length byte
    uint32_t mulRowCount = 0;
    // A mask outside an arena keeps its bytes here.
    std::vector<uint8_t> mvectorOwnData;
    std::vector<uint32_t> mvectorOwnRowOffsets;
};

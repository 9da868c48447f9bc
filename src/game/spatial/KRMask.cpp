/*
 * Loads a background mask and answers whether points or boxes lie behind it. LoadFromFile reads
 * the outlines, the optional obstacle link, the box and the packed picture, then has CheckRows
 * walk every packet and record where each row starts. DecodeRow relies on that walk and does no
 * bounds checks of its own on the data. The cover tests use the outlines, not the picture. Picture
 * bytes and row offsets live in the arena if mpArena is set before loading, otherwise in the
 * mask's own vectors.
 */
#include "game/spatial/KRMask.h"

#include <algorithm>
#include <string>

#include "engine/QLRecordReader.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRMaskArena.h"
#include "game/spatial/KRSightObstacle.h"
#include "geometry/QLGeoLine2D.h"

namespace {
constexpr uint8_t kRunBit = 0x80;
constexpr uint8_t kCountBits = 0x7F;
constexpr float kUnderTop = 0.1f;
}  // namespace

int KRMask::LoadFromFile(QLRecordReader& parent, KRFastFindGrid* grid) {
    const uint64_t start = parent.Consumed();
    uint8_t flags = 0;
    if (!parent.Read(flags)) return -1;
    mulType = flags;
    if ((mulType & KRmaskCharacter) != 0 && !ReadOutline(parent, mCharacterOutline)) return -1;
    if ((mulType & KRmaskProjectile) != 0) {
        if (!ReadOutline(parent, mProjectileOutline)) return -1;
        // The obstacle index is in the record only behind a projectile outline, so the obstacle
        // bit without the projectile bit reads nothing here.
        if ((mulType & KRmaskObstacle) != 0) {
            uint16_t index = 0;
            if (!parent.Read(index)) return -1;
            // Without a grid the count is 0 and whatever index the record holds is refused.
            const int count = grid != nullptr ? grid->marrayLoadedSightObstacles.Count() : 0;
            if (index >= count)
                return parent.Fail("the mask names sight obstacle %u of the %d read", index, count), -1;
            mpObstacle = grid->marrayLoadedSightObstacles[index];
        }
    }
    uint16_t x = 0, y = 0;
    if (!parent.Read(x) || !parent.Read(y) || !parent.Read(muwWidth) || !parent.Read(muwHeight) ||
        !parent.Read(muwDataSize))
        return -1;
    mBoundingBox = QLGeoBoundingBox2D(QLGeoPoint2D(x, y), QLGeoPoint2D(x + muwWidth, y + muwHeight));
    mpData = nullptr;
    if (muwDataSize != 0) {
        uint8_t* data = StoreData(muwDataSize);
        mpData = data;
        if (!parent.ReadBytes(data, muwDataSize)) return -1;
    }
    if (!CheckRows(parent)) return -1;
    return static_cast<int>(parent.Consumed() - start);
}

int KRMask::LoadFromFile(QLFile& file, KRFastFindGrid* grid) {
    QLRecordReader reader(file, "mask");
    return LoadFromFile(reader, grid);
}

bool KRMask::ReadOutline(QLRecordReader& record, QLGeoPolyLine2DArray& outline) {
    uint16_t count = 0;
    // A vertex takes 4 bytes, two u16 values.
    if (!record.Read(count) || !record.CheckCount(count, 4, "outline vertices")) return false;
    for (unsigned i = 0; i < count; ++i) {
        uint16_t x = 0, y = 0;
        if (!record.Read(x) || !record.Read(y)) return false;
        outline.AddLast(QLGeoPoint2D(x, y));
        if (i == 0 || y > mfMaxOutlineY) mfMaxOutlineY = y;
    }
    return true;
}

uint8_t* KRMask::StoreData(uint32_t count) {
    if (mpArena != nullptr) return static_cast<uint8_t*>(mpArena->Allocate(count, 1));
    mvectorOwnData.resize(count);
    return mvectorOwnData.data();
}

uint32_t* KRMask::StoreRowOffsets(uint32_t count) {
    if (mpArena != nullptr) return static_cast<uint32_t*>(mpArena->Allocate(count * sizeof(uint32_t), alignof(uint32_t)));
    mvectorOwnRowOffsets.resize(count);
    return mvectorOwnRowOffsets.data();
}

bool KRMask::CheckRows(QLRecordReader& record) {
    // Cleared first, so that after a failed check mulRowCount is 0 and DecodeRow refuses each row.
    mpRowOffsets = nullptr;
    mulRowCount = 0;
    // No data at all: a picture without covering pixels.
    if (muwDataSize == 0) return true;
    const uint32_t size = muwDataSize;
    // Every row holds at least its length byte: a box taller than the data
    // fails below at the first row past it, so no more offsets are needed.
    uint32_t* offsets = StoreRowOffsets(std::min<uint32_t>(muwHeight, size));
    uint32_t offset = 0;
    for (uint32_t row = 0; row < muwHeight; ++row) {
        if (offset >= size) return record.Fail("mask row %u of %u lies beyond the %u data bytes", row, muwHeight, size);
        offsets[row] = offset;
        // The length byte does not count itself: a row at offset 0 with length 3 takes bytes 0 to
        // 3, and the next row starts at 4.
        const uint32_t end = offset + 1 + mpData[offset];
        if (end > size) return record.Fail("mask row %u runs past the %u data bytes", row, size);
        uint32_t at = offset + 1;
        while (at < end) {
            const uint8_t header = mpData[at++];
            // A run stores one byte whatever its count, a literal packet stores as many as it
            // counts. In the row 03 84 FF 00 the header 84 takes one byte, and the header 00 takes
            // none but still moves on, so the loop ends.
            const uint32_t length = (header & kRunBit) != 0 ? 1u : (header & kCountBits);
            if (at + length > end) return record.Fail("a packet of mask row %u runs past its row", row);
            at += length;
        }
        offset = end;
    }
    // The offsets are published after the last row has passed, so DecodeRow does not meet a
    // half-checked table.
    mpRowOffsets = offsets;
    mulRowCount = muwHeight;
    return true;
}

bool KRMask::DecodeRow(uint32_t row, std::vector<uint8_t>& bytes) const {
    const uint32_t width = RowBytes();
    // Zeroed up front, so a row whose packets end early has no covering pixels in the rest.
    bytes.assign(width, 0);
    if (row >= mulRowCount) return false;
    uint32_t at = mpRowOffsets[row];
    const uint32_t end = at + 1 + mpData[at];
    ++at;
    uint32_t out = 0;
    // Output stops at the box width even if packets go on. For 20 pixels the width is 3 bytes, and
    // the packets 82 FF 01 F0 give FF FF F0.
    while (at < end && out < width) {
        const uint8_t header = mpData[at++];
        const uint32_t count = header & kCountBits;
        if ((header & kRunBit) != 0) {
            const uint8_t value = mpData[at++];
            for (uint32_t i = 0; i < count && out < width; ++i) bytes[out++] = value;
        } else {
            for (uint32_t i = 0; i < count; ++i, ++at)
                if (out < width) bytes[out++] = mpData[at];
        }
    }
    return true;
}

bool KRMask::IsAppliedToPoint(const QLGeoPolyLine2DArray& outline, const QLGeoPoint2D& p) {
    const unsigned n = outline.Size();
    if (n < 2) return false;
    // The first and last vertex serve as the x range, so the outline has to run from left to
    // right; a point beyond either end is not covered.
    if (p.x < outline.Get(0).x || p.x > outline.Get(n - 1).x) return false;
    // Finds the segment under the point. With vertices at x 0, 10 and 30, x = 12 stops at j = 2,
    // the segment from 10 to 30, while x = 10 stops at j = 1.
    unsigned j = 1;
    while (j < n - 1 && outline.Get(j).x < p.x) ++j;
    // The comparison is strict: a point exactly on the outline is in front of the mask.
    return QLGeoLine2D(outline.Get(j - 1), outline.Get(j)).EvalY(p.x) > p.y;
}

bool KRMask::IsAppliedToPointCharacter(const QLGeoPoint2D& point) const {
    return IsAppliedToPoint(mCharacterOutline, point);
}

bool KRMask::IsAppliedToPointProjectile(const QLGeoPoint2D& point) const {
    return IsAppliedToPoint(mProjectileOutline, point);
}

bool KRMask::IsAppliedToPoint(const QLGeoPoint3D& q) const {
    const QLGeoPoint2D ground(q.x, q.y);
    if (IsAppliedToPointProjectile(ground)) return true;
    if ((mulType & KRmaskObstacle) == 0 || mpObstacle == nullptr) return false;
    // The box is a quick rejection before the polygon test.
    if (!mpObstacle->mBoundingBox.IsInside_p(ground) || !mpObstacle->mPolygon.IsInside_p(ground)) return false;
    // With the top at 50 above the point, z = 49.8 is covered and z = 49.95 is not.
    return q.z + kUnderTop <= mpObstacle->mTopPlane.ComputeZ(q.x, q.y);
}

bool KRMask::IsAppliedToBox(const QLGeoBoundingBox2D& box) const {
    const unsigned n = mCharacterOutline.Size();
    if (n < 2 || !box.IsSomewhere()) return false;
    const QLGeoPoint2D& f = mCharacterOutline.Get(0);
    const QLGeoPoint2D& g = mCharacterOutline.Get(n - 1);
    const QLGeoPoint2D& low = box.GetMin();
    const QLGeoPoint2D& high = box.GetMax();
    if (low.x < f.x && high.x > g.x) return mfMaxOutlineY > low.y;
    const bool lowWithin = f.x <= low.x && low.x <= g.x;
    const bool highWithin = f.x <= high.x && high.x <= g.x;
    // With neither side of the box inside the outline's x range, the outline has nothing to cover
    // it with.
    if (!lowWithin && !highWithin) return false;
    bool overlapped = false, higherOutside = false;
    for (unsigned i = 0; i < n; ++i) {
        const QLGeoPoint2D& v = mCharacterOutline.Get(i);
        if (low.x <= v.x && v.x <= high.x) {
            overlapped = true;
            // The box's top edge, low.y, decides: one vertex below it within the box's width is
            // enough to put the box behind the mask.
            if (v.y > low.y) return true;
        } else if (v.y > low.y) {
            higherOutside = true;
        }
    }
    if (!overlapped && higherOutside) return true;
    // Between vertices the outline is straight, so once no vertex within the box's width lies
    // below the top edge, only the two top corners can still be covered.
    return IsAppliedToPointCharacter(low) || IsAppliedToPointCharacter(QLGeoPoint2D(high.x, low.y));
}

/*
 * Builds a parking strip beside a line and answers where a horse should stand in it. Init
 * stretches map y to ground scale, derives depth, direction and projection there, then scales the
 * results back, so the later queries work directly on map coordinates. The position, direction and
 * inside tests all use what Init stored, so it has to succeed first.
 */
#include "game/spatial/KRHorseParking.h"

#include <cmath>

#include "game/spatial/KRDrawManagerInterface.h"
#include "game/spatial/KRFastFindGrid.h"
#include "geometry/QLGeoPolygon2DList.h"

namespace {
constexpr float kSin35 = 0.57357645f;
constexpr float kInverseSin35 = 1.7434468f;
constexpr float kHalfDepth = 35.0f;

// Drops the fraction: map y 100 gives 174.34 and becomes 174.
float Ground(uint16_t y) { return static_cast<float>(static_cast<uint16_t>(static_cast<uint32_t>(y * kInverseSin35))); }
}  // namespace

bool KRHorseParking::Init(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t sectorIndex,
                          uint16_t level) {
    QLGeoPoint2D first(x1, Ground(y1));
    QLGeoPoint2D second(x2, Ground(y2));
    const QLGeoVector2D line(second.x - first.x, second.y - first.y);
    // Returning here, before a member is written, keeps the former state and spares GetNormalized
    // a zero vector.
    if (line.x == 0.0f && line.y == 0.0f) return false;
    const QLGeoVector2D unit = line.GetNormalized();
    const QLGeoVector2D normal(-unit.y, unit.x);
    mDepth = QLGeoVector2D(normal.x * kHalfDepth, normal.y * kHalfDepth);
    mHalfLength = QLGeoVector2D(line.x * 0.5f, line.y * 0.5f);
    // Adding 8 of 16 directions turns the normal round, so the parking faces from the strip back
    // to the line: 12 becomes 4.
    muwDirection = static_cast<uint16_t>((normal.GetSector0to15(1.0f) + 8) % 16);
    mProjectionX = QLGeoVector2D(unit.x * unit.x, unit.x * unit.y);
    mProjectionY = QLGeoVector2D(unit.y * unit.x, unit.y * unit.y);
    // Back to the map.
    first.y *= kSin35;
    second.y *= kSin35;
    mProjectionX.y *= kSin35;
    mDepth.y *= kSin35;
    mHalfLength.y *= kSin35;
    // The two vectors are the columns of a projection onto the line. A map dy must first be
    // stretched to ground scale, hence the inverse factor for x; in mProjectionY.y that factor and
    // the scaling back cancel out, so it stays as it is.
    mProjectionY.x *= kInverseSin35;
    mArea.Delete();
    mArea.AddLast(first);
    mArea.AddLast(second);
    mArea.AddLast(QLGeoPoint2D(second.x + 2 * mDepth.x, second.y + 2 * mDepth.y));
    mArea.AddLast(QLGeoPoint2D(first.x + 2 * mDepth.x, first.y + 2 * mDepth.y));
    mOrigin = first;
    const KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
    mpSector = grid != nullptr ? grid->GetSector(sectorIndex) : nullptr;
    muwLevel = level;
    return true;
}

KRposition KRHorseParking::GetGoodParkingPosition(KRposition& position) const {
    const float dx = position.mfX - mOrigin.x, dy = position.mfY - mOrigin.y;
    KRposition parked = position;
    // For a level line from (100, 0) the projection keeps dx and drops dy: a horse at (130, 12) is
    // sent to (130, 20.08), as 35 ground units are 20.08 on the map.
    parked.mfX = mOrigin.x + mDepth.x + dx * mProjectionX.x + dy * mProjectionY.x;
    parked.mfY = mOrigin.y + mDepth.y + dx * mProjectionX.y + dy * mProjectionY.y;
    return parked;
}

KRposition KRHorseParking::GetGoodParkingPosition() const {
    KRposition centre;
    centre.mfX = mOrigin.x + mDepth.x + mHalfLength.x;
    centre.mfY = mOrigin.y + mDepth.y + mHalfLength.y;
    centre.mpSector = mpSector;
    centre.muwLevel = muwLevel;
    return centre;
}

uint16_t KRHorseParking::GetGoodParkingDirection(uint16_t direction) const {
    // The remainder of a negative number is negative in C++, so 16 is added: 2 - 4 gives -2, then
    // 14.
    const int c = ((direction - muwDirection) % 16 + 16) % 16;
    if (c == 0) return muwDirection;
    if (c <= 8) return static_cast<uint16_t>((muwDirection + 1) % 16);
    return static_cast<uint16_t>((muwDirection + 14) % 16);
}

bool KRHorseParking::IsInside(KRposition& position) const {
    return position.muwLevel == muwLevel && Contains(QLGeoPoint2D(position.mfX, position.mfY));
}

void KRHorseParking::Display(QLDrawManager*, unsigned, QLGeoBoundingBox2D const&, float, uint16_t) const {
    KRDrawManagerInterface* drawing = KRDrawManagerInterface::mpDrawManagerInterface;
    if (drawing == nullptr || mArea.Size() < 3) return;
    QLGeoPolygon2DList polygon;
    for (unsigned i = 0; i < mArea.Size(); ++i) polygon.AddLast(mArea.Get(i));
    drawing->DrawAlphaConstantPolygon(polygon, kColour, kAlpha, false);
}

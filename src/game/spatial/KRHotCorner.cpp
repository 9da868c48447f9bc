/*
 * Decides whether a wall corner gives cover from a threat, and which way to face there.
 * SetPositions stores the wall's end, corner and direction, which the other methods rely on.
 * Directions are numbers from 0 to 15 that wrap round.
 */
#include "game/spatial/KRHotCorner.h"

#include "geometry/QLGeoPoint3D.h"
#include "geometry/QLGeoVector2D.h"

namespace {
// Map y differences are ground differences times sin 35 degrees.
constexpr float kSin35 = 0.57357645f;
}  // namespace

int KRHotCorner::IsGoodHidingPlace(const QLGeoPoint3D& threat, KRFastFindGrid* grid) {
    // Shrinking x gives the same angle as stretching y to the ground. SetPositions does likewise,
    // so the two directions compare.
    const QLGeoVector2D toThreat((threat.x - mFirePoint.x) * kSin35, threat.y - mFirePoint.y);
    const int sector = toThreat.GetSector0to15(1.0f);
    const int k = muwDirection > sector ? muwDirection - sector : sector - muwDirection;
    // The shorter way round: directions 15 and 1 are 14 apart by number but 2 by turn.
    const int delta = k <= 8 ? k : 16 - k;
    if (delta < 2 || delta > 6) return kNoLineOfFire;
    return KRCombatPoint::IsGoodHidingPlace(threat, grid);
}

void KRHotCorner::SetPositions(KRposition end, KRposition corner) {
    mEndPosition = end;
    mCornerPosition = corner;
    QLGeoVector2D along = corner - end;
    along.x *= kSin35;
    muwDirection = static_cast<uint16_t>(along.GetSector0to15(1.0f));
}

namespace {
// Which side of the wall, seen from its end toward the corner, the threat
// stands on.
float Side(const KRHotCorner& corner, const KRposition& threat) {
    const QLGeoVector2D u = corner.mCornerPosition - corner.mEndPosition;
    const QLGeoVector2D w = threat - corner.mCornerPosition;
    // Map coordinates will do here, as scaling y by a positive factor keeps the sign.
    return u.Det(w);
}
}  // namespace

uint16_t KRHotCorner::GetHideDirection(KRposition threat) const {
    // Adding 13 is a turn of -3. GetFireDirection turns 4 the opposite way for the same side.
    return static_cast<uint16_t>((muwDirection + (Side(*this, threat) < 0.0f ? 3 : 13)) % 16);
}

uint16_t KRHotCorner::GetFireDirection(KRposition threat) const {
    return static_cast<uint16_t>((muwDirection + (Side(*this, threat) < 0.0f ? 12 : 4)) % 16);
}

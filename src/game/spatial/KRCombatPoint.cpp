/*
 * Judges a spot against one threat by asking the grid about the way from the threat to each of its
 * two points, and saves the occupied flag with a marker behind it.
 */
#include "game/spatial/KRCombatPoint.h"

#include "engine/QLFileField.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRtacticalRecord.h"
#include "geometry/QLGeoPoint3D.h"

namespace {
const char* const kSource = "game/spatial/KRCombatPoint";

QLGeoPoint3D PointOf(const QLGeoVector3D& v) { return QLGeoPoint3D(v.x, v.y, v.z); }
}  // namespace

int KRCombatPoint::IsGoodHidingPlace(const QLGeoPoint3D& threat, KRFastFindGrid* grid) {
    // Exposure is tested first, so a spot that fails both tests answers 1, not 2.
    if (grid->IsReachable(threat, PointOf(mHidePoint), false)) return kExposed;
    if (!grid->IsReachable(threat, PointOf(mFirePoint), false)) return kNoLineOfFire;
    return kGood;
}

bool KRCombatPoint::SerializeOccupied(QLFile& file) {
    if (QLSerializeField(file, mbOccupied) < 0) return file.ReportFailure(kSource, __LINE__);
    return KRtacticalRecord::SerializeMarker(file, kSource, __LINE__);
}

/*
 * Registers itself as the running level's list of horse parkings and searches that list in order,
 * for a position or a map point, or has the parkings draw themselves.
 */
#include "game/spatial/KRParkingAttendant.h"

#include "game/spatial/KRHorseParking.h"
#include "game/spatial/KRposition.h"

KRParkingAttendant* KRParkingAttendant::mpInstance = nullptr;

KRParkingAttendant::KRParkingAttendant() { mpInstance = this; }

KRParkingAttendant::~KRParkingAttendant() {
    // A registry created later may have taken over mpInstance; the older one must not clear it.
    if (mpInstance == this) mpInstance = nullptr;
}

KRHorseParking* KRParkingAttendant::GetPossibleHorseParking(KRposition& position) const {
    // The order of marrayParkings decides between overlapping parkings.
    for (KRHorseParking* parking : marrayParkings)
        if (parking->IsInside(position)) return parking;
    return nullptr;
}

void KRParkingAttendant::DisplayAllParkings(QLDrawManager* manager, unsigned target, QLGeoBoundingBox2D const& view,
                                            float zoom, uint16_t level) const {
    for (const KRHorseParking* parking : marrayParkings) parking->Display(manager, target, view, zoom, level);
}

bool KRParkingAttendant::MaybeDisplayParking(QLGeoPoint2D& point, QLDrawManager* manager, unsigned target,
                                             QLGeoBoundingBox2D const& view, float zoom) const {
    for (const KRHorseParking* parking : marrayParkings) {
        if (!parking->Contains(point)) continue;
        // The parking's own level is passed, since the point carries none to choose by.
        parking->Display(manager, target, view, zoom, parking->muwLevel);
        return true;
    }
    return false;
}

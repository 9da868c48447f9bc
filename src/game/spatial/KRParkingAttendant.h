// The level's horse parkings, one registry per level engine, in level-file
// order: where two overlap, the first wins.
#pragma once

#include <cstdint>

#include "engine/QLArrayAutoDelete.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"

class KRHorseParking;
class QLDrawManager;
struct KRposition;

class KRParkingAttendant {
public:
    // The registry of the running level; null outside one.
    static KRParkingAttendant* mpInstance;

    KRParkingAttendant();
    virtual ~KRParkingAttendant();
    KRParkingAttendant(const KRParkingAttendant&) = delete;
    KRParkingAttendant& operator=(const KRParkingAttendant&) = delete;

    // The first parking on the position's level whose area holds it.
    KRHorseParking* GetPossibleHorseParking(KRposition& position) const;
    // Fills every parking, on every level.
    void DisplayAllParkings(QLDrawManager* manager, unsigned target, QLGeoBoundingBox2D const& view, float zoom,
                            uint16_t level) const;
    // Fills the first parking holding the point, on any level; false when
    // none does.
    bool MaybeDisplayParking(QLGeoPoint2D& point, QLDrawManager* manager, unsigned target,
                             QLGeoBoundingBox2D const& view, float zoom) const;

    QLArrayAutoDelete<KRHorseParking*> marrayParkings;
};

// The track area of a vehicle on rails: it keeps the elements standing on
// the track, tells the train whether its way ahead of the stop is clear,
// tells an actor whether it may step onto the track, and draws the
// occupants ahead of the train on the right side of it.
#pragma once

#include <cstdint>

#include "engine/QLList.h"
#include "game/spatial/KRSector.h"
#include "geometry/QLGeoPoint2D.h"
#include "geometry/QLGeoVector2D.h"

class KRElement;
class KRLineDisplayOrder;
class KRMobileInterface;
class QLFile;

class KRSectorRailroad : public KRSector {
public:
    // Lying down (animation 14) or the row 2: never in a train's way.
    static constexpr uint32_t kLyingAnimation = 14;
    static constexpr uint32_t kLowAnimation = 2;

    KRSectorRailroad() : KRSector(KRsectorTypeRailroadArea) {}

    // Doubles are allowed: each entry is one crossing.
    void Enter(KRElement* element) { mlistOccupants.InsertLast(element); }
    // Removes the first entry of the element; nothing when absent.
    void Leave(KRElement* element);
    // Enters the element when it is not yet listed and stands inside.
    void CheckInside(KRElement* element);
    // Occupants lying or crouching on the track, and those level with or
    // ahead of the train's front between its two lines, draw under it.
    void AdjustOccupantsDisplayOrder();
    // No actor stands on the track at or ahead of the stop; prunes the
    // actors lying down or gone off the track.
    bool IsFreeForTrain();
    // The actor may step onto the track at the point.
    bool IsFreeForActor(const QLGeoPoint2D& point) const;
    // u16 count, the occupants' references, the marker. False after a
    // report.
    bool Serialize(QLFile& file);

    KRMobileInterface* mpTrain = nullptr;  // the vehicle, not owned
    KRLineDisplayOrder* mpDisplayOrderLine1 = nullptr;  // the grid's
    KRLineDisplayOrder* mpDisplayOrderLine2 = nullptr;
    QLList<KRElement*> mlistOccupants;
    QLGeoVector2D mTrackDirection;
    QLGeoVector2D mTrackNormal;
    QLGeoPoint2D mStopPoint;
};

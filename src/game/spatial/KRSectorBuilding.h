// A building interior: a sector of the last layer without a polygon of its
// own, entered through its doors. It keeps the actors inside, who are
// hidden from view, and Brannock's knife when it came to rest inside.
#pragma once

#include <cstdint>

#include "engine/QLArray.h"
#include "engine/QLList.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRposition.h"

class KRElement;
class KRElementActor;
class KRElementProjectile;
class KRFastFindGrid;
class QLDrawManager;
class QLFile;
class QLRecordReader;

class KRSectorBuilding : public KRSectorMotionArea {
public:
    // Every building holds this many.
    static constexpr uint16_t kCapacity = 100;
    // Ends the building's saved section.
    static constexpr uint16_t kMarker = 0x7777;
    // What GetKindOfOccupants answers.
    enum Occupants { kVillains = 0, kCivilians = 1, kNobody = 2 };

    KRSectorBuilding() { mulType = KRsectorTypeBuildingArea; }

    // The building record: capacity, occupants (indices into the engine's
    // actor table) and doors, which go to the grid's door table. The
    // occupants are hidden and put at the last door's second point. Its
    // size, or -1 after the reader reported the problem (an occupant beyond
    // the actor table, occupants without a door). The elements are not used.
    int LoadFromFile(QLRecordReader& parent, KRFastFindGrid& grid, QLArray<KRElement*>& elements);

    // The actor learns it is inside (a human's clean-up runs again). When
    // Brannock or Quintaro enters, the bodies inside show: knocked-out
    // humans not lying as a body, and NPCs whose corpse the script lets in
    // or with a knife in them.
    void Enter(KRElementActor* actor);
    // The actor learns it left (villains waiting for a character hear of
    // it). When Brannock or Quintaro leaves and the other is not inside, the
    // others inside are hidden again.
    void Leave(KRElementActor* actor);
    // The shown flags of those inside, which no saved game carries, as
    // entering and leaving leave them: the bodies Enter shows while Brannock
    // or Quintaro stands inside are shown; those the level's record hid and
    // the bodies carried in are hidden; whoever walked in keeps his flag.
    void ShowOccupantsAsEntered();
    // Villains or civilians inside (not lying in animation 14), with their
    // count; kNobody leaves `count` as it is when the building is empty.
    int GetKindOfOccupants(uint16_t& count) const;
    // The building's doors, as a motion area draws its doors.
    void DisplayDoors(QLDrawManager* manager, unsigned surface, const QLGeoBoundingBox2D& view, float zoom,
                      unsigned short colour);

    // The occupants and the knife as element references, then the marker.
    // False on a stream error (reported) and on a wrong marker.
    bool Serialize(QLFile& file);

    uint16_t muwCapacity = 0;
    QLList<KRElementActor*> mlistOccupants;
    KRElementProjectile* mpKnife = nullptr;

    // Villain calls: the points inside that villains go to; empty until a level gives them.
    QLList<KRposition> mlistPoints;

private:
    // An occupant of that type (Brannock 271, Quintaro 1295) stands in
    // this building's sector, not merely listed.
    bool StandsInside(uint32_t type) const;
};

// A door joins the sector on its first side (the outside) with the sector
// on its second side: another motion area, a building or a lift. It decides
// who may pass which way, which animations a passing actor plays, and how
// far it is to the other doors of a sector (the door graph's links).
// Inwards is the way from the first side to the second.
#pragma once

#include <cstdint>

#include "engine/QLList.h"
#include "geometry/QLGeoPoint2D.h"

class KRElementActor;
class KRFastFindGrid;
class KRPatch;
class KRSector;
class KRSectorBuilding;
class KRSectorDoor;
class QLFile;
class QLRecordReader;
struct KRdoorLink;
struct KRposition;

class KRDoor {
public:
    // Door kinds.
    static constexpr uint32_t kDefault = 0;
    static constexpr uint32_t kGate = 3;
    static constexpr uint32_t kLiftSecond = 4;
    static constexpr uint32_t kLiftFirst = 5;
    // The record's patch index that means none.
    static constexpr uint16_t kNoPatch = 0xFFFF;
    // Ends the door's saved section.
    static constexpr uint16_t kMarker = 0x7777;

    KRDoor();
    KRDoor(const KRDoor&) = delete;
    KRDoor& operator=(const KRDoor&) = delete;

    // One door record of a building (or of none): its size, or -1 after
    // the reader reported the problem. The sector serial numbers must name
    // sectors of the grid's table. The door joins its sectors' door lists
    // and its door sector is filed in the grid. A patch the record names
    // must be loaded already: it may take the door as its switched door,
    // with the record's alternative locks.
    int LoadFromFile(QLRecordReader& parent, KRFastFindGrid& grid, KRSectorBuilding* building);
    // Sets the kind and the actions of a kind read from a record (0 to 3).
    void SetKind(uint32_t kind);

    // Links this door with another that opens on one of the same sectors.
    void Link(KRDoor* other);

    bool IsActorAutorized(bool inwards, KRElementActor* actor) const;
    bool HasSpecialAutorisation(KRElementActor* actor, bool inwards) const;
    KRDoor* SpecialAutorisation(KRElementActor* actor, bool inwards);
    // The animations an actor passing the door plays, given its current one.
    uint32_t GetAction1(bool inwards, uint32_t current) const;
    uint32_t GetAction2(bool inwards, uint32_t current) const;
    // A body at that position stands where a passing actor stands.
    bool ABodyThereWouldBlockThisDoor(const KRposition& position) const;

    // The door's saved section: its locks, special authorisations and train
    // flags, then the marker. False on a stream error (reported).
    bool Serialize(QLFile& file);

    uint32_t mulKind = kDefault;
    uint8_t mbEnabled = 1;
    uint8_t mbLockedForSquad = 0;
    uint8_t mbLockedForVillains = 0;
    uint8_t mbLockedForOthers = 0;
    uint8_t mbLockPickable = 0;
    KRSector* mpFirstSector = nullptr;
    KRSector* mpSecondSector = nullptr;
    QLGeoPoint2D mFirstPoint;
    QLGeoPoint2D mSecondPoint;
    QLGeoPoint2D mMiddlePoint;
    uint16_t muwFirstLayer = 0;
    uint16_t muwSecondLayer = 0;
    QLList<KRdoorLink*> mlistLinksSecondSide;
    QLList<KRdoorLink*> mlistLinksFirstSide;
    // First and second action inwards, first and second action outwards.
    uint32_t marrayActions[4] = {3, 3, 3, 3};
    KRSectorDoor* mpSectorDoor = nullptr;
    KRPatch* mpPatch = nullptr;
    uint8_t mbHasSpecialAutorisations = 0;
    uint16_t muwSpecialAutorisationsIn = 0;
    uint16_t muwSpecialAutorisationsOut = 0;
    uint8_t mbTrainDoor = 0;
    uint8_t mbDisplayRequested = 0;
    // The door routing's search state.
    float mfPathCost = 0.0f;
    float mfEstimate = 0.0f;
    float mfTotalCost = 0.0f;
    uint8_t mbVisited = 0;
    uint8_t mbInwards = 0;
    KRdoorLink* mpPathLink = nullptr;
};

// The lift rule of doors of kinds 4 and 5 and of the lift itself: whether
// an actor of that type and species may ride a lift of that kind.
bool KRLiftAdmits(uint32_t liftKind, uint32_t actorType, uint32_t species);

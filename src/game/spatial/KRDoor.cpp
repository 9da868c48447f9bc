/*
 * Loads doors from level records, links them through the sectors they share, and answers who may
 * pass and with which animations. LoadFromFile fills in the sectors and points that Link,
 * IsActorAutorized and the blocking test read, so it has to run before them. Link builds the graph
 * edges between two loaded doors. IsActorAutorized weighs the kind, the locks and the character
 * masks that SpecialAutorisation fills. Serialize carries the locks and masks, but not the kind,
 * the sectors or mbEnabled.
 */
#include "game/spatial/KRDoor.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/spatial/KRActorInterface.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRPatch.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorDoor.h"
#include "game/spatial/KRSectorLift.h"
#include "game/spatial/KRdoorLink.h"
#include "game/spatial/KRposition.h"

namespace {

const char* const kSource = "game/spatial/KRDoor";

// Type bits of the actors the doors tell apart.
constexpr uint32_t kBrannock = 271;
constexpr uint32_t kPellam = 527;
constexpr uint32_t kTobin = 783;
constexpr uint32_t kYsolde = 1039;
constexpr uint32_t kQuintaro = 1295;
constexpr uint32_t kLirae = 1551;
constexpr uint32_t kHorse = 259;
constexpr uint32_t kLiraeAnimal = 515;
constexpr uint32_t kLiraeSpecies = 7;

// The classes are told apart by the low bits. 271 is 0x10F, whose low four bits are all set: a
// character, and so also human. 259 is 0x103, whose low three bits give 3: an animal. Villains and
// civilians differ only in bit 4, and bit 3 is clear in both.
bool IsCharacter(uint32_t type) { return (type & 0xF) == 0xF; }
bool IsVillain(uint32_t type) { return (type & 0x1F) == 0x17; }
bool IsCivilian(uint32_t type) { return (type & 0x1F) == 0x7; }
bool IsHuman(uint32_t type) { return (type & 0x7) == 0x7; }
bool IsAnimal(uint32_t type) { return (type & 0x7) == 0x3; }

// A character's bit in the special authorisations; 0 for anyone else.
uint16_t CharacterBit(uint32_t type) {
    switch (type) {
        case kBrannock: return 1;
        case kTobin: return 2;
        case kPellam: return 4;
        case kYsolde: return 8;
        case kQuintaro: return 16;
        case kLirae: return 32;
        default: return 0;
    }
}

// The sector a record's serial number names, when it can have doors.
KRSectorMotionArea* DoorSide(KRFastFindGrid& grid, uint16_t number) {
    // The cast gives null for a sector of another class, so the caller needs a single null test.
    return dynamic_cast<KRSectorMotionArea*>(grid.GetSector(number));
}

}  // namespace

bool KRLiftAdmits(uint32_t liftKind, uint32_t actorType, uint32_t species) {
    switch (liftKind) {
        case 1: return !IsAnimal(actorType) || species == 1 || species == kLiraeSpecies;
        case 2: return (IsHuman(actorType) && !IsCivilian(actorType)) || actorType == kLiraeAnimal;
        case 4: return actorType == kBrannock || actorType == kLiraeAnimal;
        // Kind 0 ends here too; IsActorAutorized passes it when the second sector is no lift, and
        // everyone is admitted.
        default: return true;
    }
}

KRDoor::KRDoor() = default;

void KRDoor::SetKind(uint32_t kind) {
    mulKind = kind;
    // Slots 0 and 1 serve the way in, 2 and 3 the way out. Only kind 2 departs from 3 throughout:
    // it plays 3 then 194 inwards, and 12 then 3 outwards.
    const uint32_t second = kind == 2 ? 194 : 3;
    const uint32_t third = kind == 2 ? 12 : 3;
    marrayActions[0] = 3;
    marrayActions[1] = second;
    marrayActions[2] = third;
    marrayActions[3] = 3;
}

int KRDoor::LoadFromFile(QLRecordReader& parent, KRFastFindGrid& grid, KRSectorBuilding* building) {
    QLRecordReader& r = parent;
    // The record's length varies with its patch part, so the returned size is measured from here.
    const uint64_t start = r.Consumed();
    uint8_t kind = 0, alternative[4] = {};
    if (!r.Read(kind) || !r.Read(mbEnabled) || !r.Read(mbLockedForSquad) || !r.Read(mbLockPickable) ||
        !r.Read(mbLockedForVillains) || !r.Read(mbLockedForOthers) || !r.ReadBytes(alternative, 4))
        return -1;
    // Until the grid accepts the door sector it belongs to this method, and each early return has
    // to delete it.
    auto* sector = new KRSectorDoor;
    if (sector->LoadFromFile(r) < 0) {
        delete sector;
        return -1;
    }
    uint16_t count = 0;
    int16_t x[3] = {}, y[3] = {};
    uint16_t number[3] = {}, layer[3] = {};
    bool read = r.Read(count);
    for (int i = 0; read && i < 3; ++i) read = r.Read(x[i]) && r.Read(y[i]) && r.Read(number[i]) && r.Read(layer[i]);
    uint16_t patch = kNoPatch;
    uint8_t linkActive = 0, switches = 0;
    read = read && r.Read(patch);
    // The two flag bytes are present only when a patch is named; reading them regardless would
    // shift whatever follows.
    if (read && patch != kNoPatch) read = r.Read(linkActive) && r.Read(switches);
    if (!read) {
        delete sector;
        return -1;
    }
    // Three points are read above whatever the count holds; it serves only this check.
    if (count != 3)
        QLError(true, kSource, __LINE__, "A door is not valid (%d points) (%d,%d) !", count, x[0], y[0]);

    // Both sides must be sectors that keep doors, before the door joins them.
    KRSectorMotionArea* first = DoorSide(grid, number[0]);
    // A given building is itself the second side, and the sector number of the third point is then
    // ignored.
    KRSectorMotionArea* second = building != nullptr ? building : DoorSide(grid, number[2]);
    if (first == nullptr || second == nullptr) {
        delete sector;
        r.Fail("the door at (%d,%d) names sector %u, which is no area a door opens on", x[0], y[0],
               first == nullptr ? number[0] : number[2]);
        return -1;
    }
    // The guard keeps a grid without layers from wrapping round to 65535.
    const uint16_t last = grid.muwNumberOfLayers > 0 ? grid.muwNumberOfLayers - 1 : 0;
    // The door sector is filed on the higher of the two layers, unless the second equals the layer
    // count. With 4 layers, 1 and 2 give 2, while 1 and 4 stay at 1.
    uint16_t registration = layer[0];
    if (layer[2] > registration && layer[2] != grid.muwNumberOfLayers) registration = layer[2];
    if (sector->Size() > 0) {
        // The back pointer is set before filing, so the grid receives a sector that already knows
        // its door.
        sector->mpDoor = this;
        if (!grid.AddSector(sector, registration, true)) {
            delete sector;  // refused before the table took it
            r.Fail("the door at (%d,%d) cannot be filed on layer %u", x[0], y[0], registration);
            return -1;
        }
        mpSectorDoor = sector;
    } else {
        delete sector;
    }

    mFirstPoint = QLGeoPoint2D(x[0], y[0]);
    mMiddlePoint = QLGeoPoint2D(x[1], y[1]);
    mSecondPoint = QLGeoPoint2D(x[2], y[2]);
    mpFirstSector = first;
    muwFirstLayer = layer[0];
    // No failure return follows, so the sectors' door lists do not take up a door whose load then
    // answers -1.
    first->AddDoor(this, true);
    mpSecondSector = second;
    // Inside a building the second side takes the grid's top layer, not the one recorded.
    muwSecondLayer = building != nullptr ? last : layer[2];
    second->AddDoor(this, false);
    // A kind above 3 is not taken from a record; the door keeps the kind and actions it had.
    if (kind <= 3) SetKind(kind);

    if (patch != kNoPatch) {
        if (patch >= grid.mArrayPatches.Count())
            QLError(true, kSource, __LINE__, "%s, %s, offset %llu: the door at (%d,%d) names patch %u of %d; it has none.",
                    r.FileName().c_str(), r.RecordName().c_str(), static_cast<unsigned long long>(r.Offset()), x[0],
                    y[0], patch, grid.mArrayPatches.Count());
        else {
            KRPatch* named = grid.mArrayPatches[patch];
            // The patch may switch the door's locks without passing the
            // door applying it.
            if (switches != 0) {
                named->mpSwitchedDoor = this;
                std::copy(std::begin(alternative), std::end(alternative), std::begin(named->mubAlternativeDoorFlags));
            }
            if (linkActive != 0) mpPatch = named;
        }
    }
    return static_cast<int>(r.Consumed() - start);
}

// Compares both sides of each door, four pairs in all, and makes one link for each sector in
// common. Doors joining yard to house and yard to barn get one link, through the yard; two doors
// both joining yard to house get two. Nothing looks for an existing link, so call it once per pair
// of doors, not once from each end.
void KRDoor::Link(KRDoor* other) {
    struct Side {
        KRSector* sector;
        QLGeoPoint2D point;
        QLList<KRdoorLink*>* links;
    };
    const Side mine[2] = {{mpSecondSector, mSecondPoint, &mlistLinksSecondSide},
                          {mpFirstSector, mFirstPoint, &mlistLinksFirstSide}};
    const Side theirs[2] = {{other->mpSecondSector, other->mSecondPoint, &other->mlistLinksSecondSide},
                            {other->mpFirstSector, other->mFirstPoint, &other->mlistLinksFirstSide}};
    for (const Side& a : mine)
        for (const Side& b : theirs) {
            if (a.sector == nullptr || a.sector != b.sector) continue;
            auto* link = new KRdoorLink;
            link->mpOtherDoor = other;
            link->mpThisDoor = this;
            link->mpCommonSector = a.sector;
            // Every pair of doors of a building is 500 apart.
            link->mfCost = (a.sector->mulType & KRsectorTypeBuilding) != 0 ? 500.0f : (b.point - a.point).Norm();
            // The same link object goes into the global list and into one list of each door, so
            // removing it means clearing all three.
            glistAllDoorLinks.InsertLast(link);
            a.links->InsertLast(link);
            b.links->InsertLast(link);
        }
}

bool KRDoor::HasSpecialAutorisation(KRElementActor* actor, bool inwards) const {
    const KRActorInterface* who = KRActorInterfaceOf(actor);
    // An actor with no character bit gets 0, which matches no mask, so the answer is false.
    const uint16_t bit = who != nullptr ? CharacterBit(who->GetActorType()) : 0;
    return (bit & (inwards ? muwSpecialAutorisationsIn : muwSpecialAutorisationsOut)) != 0;
}

KRDoor* KRDoor::SpecialAutorisation(KRElementActor* actor, bool inwards) {
    // The flag is raised even when the actor has no bit to add. From then on a door locked for the
    // squad judges characters by the masks alone. Calls add up, since bits are only ever set here.
    mbHasSpecialAutorisations = 1;
    const KRActorInterface* who = KRActorInterfaceOf(actor);
    const uint16_t bit = who != nullptr ? CharacterBit(who->GetActorType()) : 0;
    (inwards ? muwSpecialAutorisationsIn : muwSpecialAutorisationsOut) |= bit;
    return this;
}

bool KRDoor::IsActorAutorized(bool inwards, KRElementActor* actor) const {
    const KRActorInterface* who = KRActorInterfaceOf(actor);
    if (who == nullptr) return false;
    const uint32_t type = who->GetActorType();
    // This comes before the enabled test and the lock picking: an authorised character passes even
    // a disabled door, and an unauthorised one is refused even if able to pick the lock.
    if (mbLockedForSquad && mbHasSpecialAutorisations && IsCharacter(type)) return HasSpecialAutorisation(actor, inwards);
    if (!mbEnabled) return false;
    if (mulKind == kLiftFirst || mulKind == kLiftSecond) {
        const auto* lift = dynamic_cast<const KRSectorLift*>(mpSecondSector);
        return KRLiftAdmits(lift != nullptr ? lift->mulLiftKind : 0, type, who->GetSpecies());
    }
    if (mulKind > kLiftFirst) return true;
    // For characters only the squad lock counts on kinds 0 to 3; the room in the building is not
    // asked.
    const bool character = IsCharacter(type) && (!mbLockedForSquad || (type == kPellam && mbLockPickable));
    if (IsCharacter(type)) return character;
    // Going in, a building that is full refuses people.
    const auto* building = dynamic_cast<const KRSectorBuilding*>(mpSecondSector);
    // With capacity 4 and 4 occupants the way in is refused but the way out stays open. Only kinds
    // 1 and 2 consult this.
    const bool room = !inwards || building == nullptr || building->mlistOccupants.Count() < building->muwCapacity;
    switch (mulKind) {
        case kDefault:
        case kGate:
            if (IsVillain(type)) return !mbLockedForVillains;
            if (IsCivilian(type) || type == kHorse) return !mbLockedForOthers;
            if (IsAnimal(type)) return who->GetSpecies() == kLiraeSpecies && !mbLockedForOthers;
            return false;
        case 1:
            if (IsVillain(type)) return room && !mbLockedForVillains;
            if (IsCivilian(type)) return room && !mbLockedForOthers;
            return false;
        default:  // kind 2
            return IsVillain(type) && room && !mbLockedForVillains;
    }
}

// The current animation can override the table. On kinds 0 and 3, 9 and 197 give 9. Otherwise 5,
// 196 and 199 turn a table value of 3 or 4 into 5, so 196 gives 5 against a 3 but leaves the 12 of
// kind 2 outwards alone.
uint32_t KRDoor::GetAction1(bool inwards, uint32_t current) const {
    if ((mulKind == kDefault || mulKind == kGate) && (current == 9 || current == 197)) return 9;
    const uint32_t action = marrayActions[inwards ? 0 : 2];
    if ((current == 5 || current == 196 || current == 199) && (action == 3 || action == 4)) return 5;
    return action;
}

// Unlike the first action, this has no case for 9 or 197, and 199 does not turn 3 into 5.
uint32_t KRDoor::GetAction2(bool inwards, uint32_t current) const {
    const uint32_t action = marrayActions[inwards ? 1 : 3];
    if ((current == 5 || current == 196) && (action == 3 || action == 4)) return 5;
    return action;
}

bool KRDoor::ABodyThereWouldBlockThisDoor(const KRposition& position) const {
    auto near = [&](const QLGeoPoint2D& point) {
        // The zone is a square, not a circle: a body 12 off on both axes still blocks, though it
        // is about 17 away.
        return std::fabs(position.mfX - point.x) <= 12.0f && std::fabs(position.mfY - point.y) <= 12.0f;
    };
    // Without this test a position in no sector would match a door side whose sector is null.
    if (position.mpSector == nullptr) return false;
    return (position.mpSector == mpSecondSector && near(mSecondPoint)) ||
           (position.mpSector == mpFirstSector && near(mFirstPoint));
}

bool KRDoor::Serialize(QLFile& file) {
    // The read and write lists must keep the same fields in the same order. The marker comes last,
    // so a mismatch shows that the two went out of step.
    uint16_t marker = kMarker;
    if (file.mbRead) {
        QLRecordReader reader(file, "door");
        if (!reader.Read(mbLockedForSquad) || !reader.Read(mbLockedForVillains) || !reader.Read(mbLockedForOthers) ||
            !reader.Read(mbLockPickable) || !reader.Read(mbHasSpecialAutorisations) ||
            !reader.Read(muwSpecialAutorisationsIn) || !reader.Read(muwSpecialAutorisationsOut) ||
            !reader.Read(mbTrainDoor) || !reader.Read(mbDisplayRequested) || !reader.Read(marker))
            return false;
        if (marker != kMarker) return reader.Fail("Read error: File has shifted.");
    } else if (QLSerializeField(file, mbLockedForSquad) < 0 || QLSerializeField(file, mbLockedForVillains) < 0 ||
               QLSerializeField(file, mbLockedForOthers) < 0 || QLSerializeField(file, mbLockPickable) < 0 ||
               QLSerializeField(file, mbHasSpecialAutorisations) < 0 ||
               QLSerializeField(file, muwSpecialAutorisationsIn) < 0 ||
               QLSerializeField(file, muwSpecialAutorisationsOut) < 0 || QLSerializeField(file, mbTrainDoor) < 0 ||
               QLSerializeField(file, mbDisplayRequested) < 0 || QLSerializeField(file, marker) < 0) {
        return file.ReportFailure(kSource, __LINE__);
    }
    return true;
}

/*
 * Builds a lift from its level record, decides who may ride and when, and saves its occupancy.
 * Loading makes two doors, each joining an outside area to the cabin, and one floor sector filed
 * on both doors' layers. In play, the two IsAutorized polls tell whether a direction is open, and
 * SetOccupied records boarding and leaving. Both directions share one occupant count and one wait,
 * so a boarding in either direction holds up the polls of both.
 */
#include "game/spatial/KRSectorLift.h"

#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/spatial/KRActorInterface.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRSectorAssociated.h"

namespace {

const char* const kSource = "game/spatial/KRSectorLift";

// The save version from which the squad's count is kept.
constexpr uint32_t kSquadCountVersion = 285;

// The actions of the two doors by lift code: first door, then second.
struct CodeRow {
    // The kind is not the row number: lift code 3 selects kind 4, and the kind is what the action
    // methods test.
    uint32_t kind;
    uint32_t first[4];
    uint32_t second[4];
};
constexpr CodeRow kCodes[4] = {
    {0, {3, 3, 3, 3}, {3, 3, 3, 3}},
    {1, {3, 4, 4, 3}, {3, 4, 4, 3}},
    {2, {3, 11, 14, 3}, {3, 194, 12, 3}},
    {4, {3, 45, 48, 3}, {3, 47, 46, 3}},
};

}  // namespace

KRSectorLift* KRSectorLift::Of(KRSector* sector) {
    return sector != nullptr && (sector->mulType & KRsectorTypeLift) != 0 ? dynamic_cast<KRSectorLift*>(sector)
                                                                          : nullptr;
}

int KRSectorLift::LoadFromFile(QLRecordReader& parent, KRFastFindGrid& grid) {
    QLRecordReader& r = parent;
    const uint64_t start = r.Consumed();
    uint8_t code = 0;
    uint16_t sectors[2] = {}, layers[2] = {};
    if (!r.Read(code) || !r.Read(sectors[0]) || !r.Read(layers[0]) || !r.Read(sectors[1]) || !r.Read(layers[1]))
        return -1;
    // Until the grid has accepted this floor, every failing path below has to delete it.
    auto* associated = new KRSectorAssociated;
    int16_t points[2][6] = {};
    bool read = associated->LoadFromFile(r) >= 0;
    for (int door = 0; read && door < 2; ++door)
        for (int i = 0; read && i < 6; ++i) read = r.Read(points[door][i]);
    read = read && r.Read(muwDirection);
    if (!read) {
        delete associated;
        return -1;
    }
    // A sector of another class comes out of the cast as null, just as a missing one does, so one
    // test covers both.
    KRSectorMotionArea* outside[2] = {dynamic_cast<KRSectorMotionArea*>(grid.GetSector(sectors[0])),
                                      dynamic_cast<KRSectorMotionArea*>(grid.GetSector(sectors[1]))};
    for (int door = 0; door < 2; ++door)
        if (outside[door] == nullptr) {
            delete associated;
            return r.Fail("lift %d: its door %d names sector %u, which is no area a door opens on", mswNumber,
                          door + 1, sectors[door]),
                   -1;
        }
    if (code > 3) {
        delete associated;
        return r.Fail("lift %d: lift code %u is none of 0 to 3", mswNumber, code), -1;
    }
    // 1088 is 0x440, the associated bit 0x400 with the motion layer bit 0x40 added to what the
    // constructor wrote.
    associated->mulType = 1088;
    associated->mpLift = this;
    if (!grid.AddSector(associated, layers[0], true)) {
        delete associated;
        return r.Fail("lift %d: its floor cannot be filed on layer %u", mswNumber, layers[0]), -1;
    }
    // The first filing handed the floor to the grid's sector table, so a failure here must not
    // delete it.
    if (!grid.AddSector(associated, layers[1], false))
        return r.Fail("lift %d: its floor cannot be filed on layer %u", mswNumber, layers[1]), -1;

    // The code was checked to be 0 to 3, so it is a valid row index.
    const CodeRow& row = kCodes[code];
    mulLiftKind = row.kind;
    const uint16_t last = grid.muwNumberOfLayers > 0 ? grid.muwNumberOfLayers - 1 : 0;
    for (int door = 0; door < 2; ++door) {
        auto* made = new KRDoor;
        made->mulKind = door == 0 ? KRDoor::kLiftFirst : KRDoor::kLiftSecond;
        for (int i = 0; i < 4; ++i) made->marrayActions[i] = door == 0 ? row.first[i] : row.second[i];
        made->mFirstPoint = QLGeoPoint2D(points[door][0], points[door][1]);
        made->mMiddlePoint = QLGeoPoint2D(points[door][2], points[door][3]);
        made->mSecondPoint = QLGeoPoint2D(points[door][4], points[door][5]);
        // For both doors the first side is the outside area and the second side the cabin on the
        // last layer. The flags given to AddDoor below must agree with this: false for the cabin,
        // true for the area outside.
        made->mpFirstSector = outside[door];
        made->muwFirstLayer = layers[door];
        made->mpSecondSector = this;
        made->muwSecondLayer = last;
        AddDoor(made, false);
        outside[door]->AddDoor(made, true);
        grid.mArrayDoors.InsertLast(made);
    }
    return static_cast<int>(r.Consumed() - start);
}

bool KRSectorLift::IsActorAutorized(KRElementActor* actor) const {
    const KRActorInterface* who = KRActorInterfaceOf(actor);
    return who != nullptr && KRLiftAdmits(mulLiftKind, who->GetActorType(), who->GetSpecies());
}

// Kinds 0 and 1 keep a current action of 196 or 5 and otherwise answer 3 or 4; kinds 2 and 4
// ignore the current action. For kind 1, a current 5 stays 5 and a current 7 becomes 4.
uint32_t KRSectorLift::GetActionUpwards(uint32_t current) const {
    switch (mulLiftKind) {
        case 0: return current == 196 || current == 5 ? current : 3;
        case 1: return current == 196 ? 196 : current == 5 ? 5 : 4;
        case 2: return 11;
        case 4: return 45;
        default: return 4;
    }
}

uint32_t KRSectorLift::GetActionDownwards(uint32_t current) const {
    switch (mulLiftKind) {
        case 0: return current == 196 || current == 5 ? current : 3;
        case 1: return current == 196 ? 196 : current == 5 ? 5 : 4;
        // 14 here and 48 below are the third entries of the first door's rows in kCodes, as 11 and
        // 45 for riding upwards are the second.
        case 2: return 14;
        case 4: return 48;
        default: return 4;
    }
}

bool KRSectorLift::IsAutorizedUpwards() {
    // The wait counts polls, not time: after a boarding upwards sets 80, eighty polls are refused
    // and the next one is decided by occupancy. Polls in both directions draw on the same counter,
    // so two actors polling in turn use it up after 40 each.
    if (mslWait != 0) {
        --mslWait;
        return false;
    }
    return muwOccupants == 0 || mbGoingUp;
}

bool KRSectorLift::IsAutorizedDownwards() {
    if (mslWait != 0) {
        --mslWait;
        return false;
    }
    return muwOccupants == 0 || mbGoingDown;
}

KRSectorLift* KRSectorLift::SetOccupied(KRElementActor* actor, bool taken, bool upwards) {
    const KRActorInterface* who = KRActorInterfaceOf(actor);
    // The low four bits must all be set: 0x10F counts for the squad, 0x17 does not.
    const bool squad = who != nullptr && (who->GetActorType() & 0xF) == 0xF;
    if (taken) {
        ++muwOccupants;
        if (squad) ++muwSquadOccupants;
        (upwards ? mbGoingUp : mbGoingDown) = 1;
        // Every boarding starts the wait afresh, even when others are already inside.
        mslWait = upwards ? kWaitUpwards : kWaitDownwards;
        return this;
    }
    // Leaving an empty lift changes nothing.
    if (muwOccupants > 0) --muwOccupants;
    if (squad && muwSquadOccupants > 0) --muwSquadOccupants;
    // The direction flags and the wait last until the final occupant is out; the direction passed
    // in plays no part in leaving.
    if (muwOccupants == 0) {
        mslWait = 0;
        mbGoingUp = 0;
        mbGoingDown = 0;
    }
    return this;
}

KRSectorLift* KRSectorLift::SetOccupiedUpwards(KRElementActor* actor, bool taken) {
    return SetOccupied(actor, taken, true);
}

KRSectorLift* KRSectorLift::SetOccupiedDownwards(KRElementActor* actor, bool taken) {
    return SetOccupied(actor, taken, false);
}

bool KRSectorLift::Serialize(QLFile& file) {
    // For older versions the squad's count is neither read nor written, and the member keeps the
    // value it had.
    const bool squad = file.mlVersion >= static_cast<int32_t>(kSquadCountVersion);
    if (file.mbRead) {
        QLRecordReader reader(file, "lift " + std::to_string(mswNumber));
        // The chain stops at the first failed read, leaving the earlier fields already changed.
        // Its order must match the writing below.
        return (!squad || reader.Read(muwSquadOccupants)) && reader.Read(muwOccupants) && reader.Read(mbGoingUp) &&
               reader.Read(mbGoingDown) && reader.Read(mslWait);
    }
    if ((squad && QLSerializeField(file, muwSquadOccupants) < 0) || QLSerializeField(file, muwOccupants) < 0 ||
        QLSerializeField(file, mbGoingUp) < 0 || QLSerializeField(file, mbGoingDown) < 0 ||
        QLSerializeField(file, mslWait) < 0)
        return file.ReportFailure(kSource, __LINE__);
    return true;
}

// The villain's save record: the head by the save's version, his fields in
// order, a marker. Tactical points and powder marks go by their index in
// the level's lists; an index past them, a count past the bytes left or a
// wrong marker fails the record after a report.
#include "engine/QLError.h"
#include "engine/QLFieldTransfer.h"
#include "game/level/KREngine.h"
#include "game/npc/KRAISaveForms.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/spatial/KRAmbushPoint.h"
#include "game/spatial/KRSeekPoint.h"
#include "game/villain/KRArtificialMalignity.h"

namespace {
// Moves one villain's state between memory and a save, using the same calls for writing and
// reading: fields go by reference to the transfer, which stores or fills them. The order of the
// calls is therefore the record's layout, and a field moved, added or dropped shifts what follows
// it. Pointers are stored as list positions or reserved numbers and turned back through the
// level's lists, so those lists must be filled before a read. Failure travels up as false, and the
// chained conditions stop at the first one. Lists are read into local copies and replace the
// villain's own once complete.
constexpr const char* kVillainSaveSource = "game/villain/KRArtificialMalignitySave";
// The own seek points and none, in the seek-point references.
constexpr uint32_t kOwnSeekPointA = 1111;
constexpr uint32_t kOwnSeekPointB = 2222;
// Stands for a null current point. It shares one number range with the level's indexes and is
// tested before them on reading, so it is a reserved value like the two own points.
constexpr uint32_t kNoSeekPoint = 6666;
// An AI position's smallest size: x, y, level, sector, marker.
constexpr uint64_t kPositionBytes = 14;

// A sub-record's failure, reported as the villain's.
bool VillainPart(bool done) {
    // The result goes back unchanged, so a sub-record can sit in a chain of conditions and still
    // add its own report on the way out.
    if (!done) QLError(true, kVillainSaveSource, __LINE__, "Serialization failed");
    return done;
}

bool VillainPosition(QLFieldTransfer& t, KRposition& position) {
    return VillainPart(KRArtificialIntelligence::SerializePosition(position, t.Pause()));
}

template <class... T>
bool VillainFields(QLFieldTransfer& t, T&... values) {
    // The fold runs left to right and stops at the first false, so the argument order is the order
    // in the record and no field after a failed one is touched.
    return (t.Field(values) && ...);
}

// A list of positions: its count, then each position.
template <class Each>
bool PositionList(QLFieldTransfer& t, uint32_t count, Each each) {
    // On reading, the count passed in is replaced by the record's before the loop uses it. With at
    // least 14 bytes a position, a count of 3 needs 42 bytes left.
    if (!t.Count(count, kPositionBytes)) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!each(i)) return false;
    return true;
}

bool SeekDirections(QLFieldTransfer& t, QLList<uint16_t>& directions) {
    uint32_t count = static_cast<uint32_t>(directions.Count());
    if (!t.Count(count, 2)) return false;
    if (!t.Reading()) {
        for (uint16_t& direction : directions)
            if (!t.Field(direction)) return false;
        return true;
    }
    // Read into a local list so that a failure halfway leaves the villain's own directions as they
    // were.
    QLList<uint16_t> read;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t direction = 0;
        if (!t.Field(direction)) return false;
        read.InsertLast(direction);
    }
    directions = std::move(read);
    return true;
}

// An own seek point: present or not, then its data. Reading replaces the
// old one with a new point of that index.
bool OwnSeekPoint(QLFieldTransfer& t, KRSeekPoint*& point, uint16_t index) {
    // Only a write uses this value; on a read the record's byte replaces it before it is looked
    // at.
    uint8_t present = point != nullptr ? 1 : 0;
    if (!t.Field(present)) return false;
    if (t.Reading()) {
        // The own points belong to the villain, so the old one is freed here. On a read the caller
        // has already rebuilt the route from level points alone, so the route does not hold the
        // freed point.
        delete point;
        point = present != 0 ? new KRSeekPoint : nullptr;
        if (point != nullptr) point->muwIndex = index;
    }
    return point == nullptr || VillainPart(point->SerializeAllData(t.Pause()));
}

// Own points are told by address before muwIndex is used. For a level point the number written is
// muwIndex, while reading takes it as a place in marraySeekPoints, so the two must agree.
uint32_t SeekReference(const KRArtificialMalignity& villain, const KRSeekPoint* point) {
    if (point == nullptr) return kNoSeekPoint;
    if (point == villain.mpOwnSeekPointA) return kOwnSeekPointA;
    if (point == villain.mpOwnSeekPointB) return kOwnSeekPointB;
    return point->muwIndex;
}
}  // namespace

// A flag the version lacks is not touched and keeps the value it had before. Version 290, for
// example, transfers mbMonkeySeen and mbSleeperRemarkSaid but not muwMonkeyDirection.
bool KRArtificialMalignity::SerializeVillainHead(QLFieldTransfer& t) {
    const int32_t version = t.Pause().mlVersion;
    if (version >= 256 && version <= 282) return true;
    if (version >= 283 && version <= 287) return t.Field(mbSleeperRemarkSaid);
    if (version >= 288 && version <= 291) return VillainFields(t, mbMonkeySeen, mbSleeperRemarkSaid);
    // Reached by whatever the ranges above leave over: versions from 292 on, and also those below
    // 256.
    return VillainFields(t, muwMonkeyDirection, mbMonkeySeen, mbSleeperRemarkSaid);
}

bool KRArtificialMalignity::SerializeAmbushPoints(QLFieldTransfer& t) {
    const QLArrayAutoDelete<KRAmbushPoint*>& level = marrayAmbushPoints;
    uint32_t count = static_cast<uint32_t>(mlistAmbushPoints.Count());
    if (!t.Count(count, 4)) return false;
    if (!t.Reading()) {
        for (KRAmbushPoint* point : mlistAmbushPoints) {
            // The list holds pointers, which mean nothing in a later run, so each is stored as its
            // place in the level's array. A point not found there has no such number and ends the
            // write.
            const int at = level.Find(point);
            if (at < 0) {
                QLError(true, kVillainSaveSource, __LINE__, "Serialize failed: an ambush point is not the level's");
                return false;
            }
            uint32_t index = static_cast<uint32_t>(at);
            if (!t.Field(index)) return false;
        }
        return true;
    }
    QLList<KRAmbushPoint*> read;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t index = 0;
        if (!t.Field(index)) return false;
        // Checked before the array is accessed: with 5 ambush points in the level, 4 is the
        // highest index accepted.
        if (index >= static_cast<uint32_t>(level.Count()))
            return t.Reader().Fail("ambush point %u past the level's %d", index, level.Count());
        read.InsertLast(level[static_cast<int>(index)]);
    }
    mlistAmbushPoints = std::move(read);
    return true;
}

// The record gives the route, the current point, the directions and then the two own points.
// References to own points come before the points themselves, so a read can only note them and
// must resolve them at the end.
bool KRArtificialMalignity::SerializeSeekPoints(QLFieldTransfer& t) {
    // #36: the route by reference, the own points noted.
    bool ownA = false;
    bool ownB = false;
    uint32_t count = 0;
    if (!t.Reading()) {
        // Null entries are dropped from the live route before counting, so that the count matches
        // the number of references written after it.
        QLList<KRSeekPoint*> kept;
        for (KRSeekPoint* point : mlistSeekPoints)
            if (point != nullptr) kept.InsertLast(point);
        mlistSeekPoints = std::move(kept);
        count = static_cast<uint32_t>(mlistSeekPoints.Count());
    }
    if (!t.Count(count, 4)) return false;
    if (!t.Reading()) {
        for (KRSeekPoint* point : mlistSeekPoints) {
            uint32_t reference = SeekReference(*this, point);
            if (!t.Field(reference)) return false;
        }
    } else {
        QLList<KRSeekPoint*> read;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t reference = 0;
            if (!t.Field(reference)) return false;
            if (reference == kOwnSeekPointA) {
                // Only noted, since the own point of this record has not been read yet; the object
                // in memory is about to be replaced.
                ownA = true;
            } else if (reference == kOwnSeekPointB) {
                ownB = true;
            } else if (reference < static_cast<uint32_t>(marraySeekPoints.Count())) {
                // Level points keep their order from the record. A number that is neither an own
                // point nor inside the level's array adds nothing to the route.
                read.InsertLast(marraySeekPoints[static_cast<int>(reference)]);
            }
        }
        mlistSeekPoints = std::move(read);
    }
    // #37, resolved once the own points are read.
    uint32_t current = SeekReference(*this, mpCurrentSeekPoint);
    // On a read, the value worked out from the old pointer is overwritten here, so the old point
    // is not consulted again after the own points are replaced.
    if (!t.Field(current) || !SeekDirections(t, mlistSeekDirections)) return false;
    if (!OwnSeekPoint(t, mpOwnSeekPointA, kOwnSeekPointA) || !OwnSeekPoint(t, mpOwnSeekPointB, kOwnSeekPointB))
        return false;
    if (!t.Reading()) return true;
    // A route naming an own point the record does not hold would walk to none.
    if ((ownA && mpOwnSeekPointA == nullptr) || (ownB && mpOwnSeekPointB == nullptr))
        return t.Reader().Fail("the seek route names an own seek point that is absent");
    // The own points return to fixed ends, A to the front and B to the back, whatever place their
    // references had among the others.
    if (ownA) mlistSeekPoints.InsertFirst(mpOwnSeekPointA);
    if (ownB) mlistSeekPoints.InsertLast(mpOwnSeekPointB);
    if (current == kOwnSeekPointA) {
        mpCurrentSeekPoint = mpOwnSeekPointA;
    } else if (current == kOwnSeekPointB) {
        mpCurrentSeekPoint = mpOwnSeekPointB;
    } else if (current == kNoSeekPoint) {
        mpCurrentSeekPoint = nullptr;
    } else if (current < static_cast<uint32_t>(marraySeekPoints.Count())) {
        mpCurrentSeekPoint = marraySeekPoints[static_cast<int>(current)];
    } else {
        return t.Reader().Fail("current seek point %u past the level's %d", current, marraySeekPoints.Count());
    }
    return true;
}

// #50: the mark's place in the powder trail's list.
bool KRArtificialMalignity::SerializePowderInfo(QLFieldTransfer& t) {
    const KRPowderMark* trail = KRPowderMark::mpPowderMark;
    // No trail, no mark and a mark that is no longer in the trail all give -1, and all three are
    // saved as absent.
    const int at = trail != nullptr && mpPowderInfo != nullptr ? trail->mlistMarks.Find(mpPowderInfo) : -1;
    uint8_t present = at >= 0 ? 1 : 0;
    uint16_t index = at >= 0 ? static_cast<uint16_t>(at) : 0;
    if (!t.Field(present)) return false;
    // The index follows only when the first byte says so, which makes this part one byte or three.
    // The reader decides by the byte just read.
    if (present != 0 && !t.Field(index)) return false;
    if (!t.Reading()) return true;
    if (present == 0) {
        mpPowderInfo = nullptr;
        return true;
    }
    const int marks = trail != nullptr ? trail->mlistMarks.Count() : 0;
    // Without a trail the number of marks is 0, so every index fails here and the null trail below
    // is never dereferenced.
    if (index >= marks) return t.Reader().Fail("powder mark %u past the trail's %d", index, marks);
    mpPowderInfo = trail->mlistMarks[index];
    return true;
}

// Fields are filled directly as they come, so a read that fails midway leaves the earlier ones
// already changed. A false result means the villain is only partly loaded.
bool KRArtificialMalignity::SerializeExactlyThisAI(QLFile& file) {
    QLFieldTransfer t(file, "villain");
    if (!SerializeVillainHead(t)) return false;
    if (!VillainFields(t, mvLostTargetDirection.x, mvLostTargetDirection.y, mbDisturbanceKnown) ||
        !VillainPosition(t, mposDisturbance) ||
        !VillainPart(SerializePointerToElement(mpLostTarget, t.Pause())) ||
        !VillainFields(t, mubLookDirection, mbSeekingLostTarget, mbBattleFlag, mbMenaceAllowed))
        return false;
    // #6: the trail owns its positions.
    const bool reading = t.Reading();
    QLList<KRposition*> trail;
    const auto trailEntry = [&](uint32_t i) {
        KRposition* position = reading ? new KRposition : mlistTrail[static_cast<int>(i)];
        // Listed before it is filled, so that the clean-up below also frees the position whose own
        // read failed.
        if (reading) trail.InsertLast(position);
        return VillainPosition(t, *position);
    };
    const bool trailDone = PositionList(t, static_cast<uint32_t>(mlistTrail.Count()), trailEntry);
    if (reading) {
        if (!trailDone) {
            for (KRposition* position : trail) delete position;
            return false;
        }
        // The list holds bare pointers, so the old positions are freed by hand before it is
        // replaced. This waits until the new trail is complete.
        for (KRposition* position : mlistTrail) delete position;
        mlistTrail = std::move(trail);
    } else if (!trailDone) {
        return false;
    }
    if (!VillainFields(t, mbSurroundOrdered, mbMenaceDisturbed, muwTaskPriority, muwDutyTaskPriority,
                       muwNewTaskPriority))
        return false;
    // No count stands before these points: the length of the array is itself part of the layout.
    // mubWatchPointCount is transferred after them and does not limit the loop.
    for (QLGeoPoint2D& point : mpointWatch)
        if (!VillainFields(t, point.x, point.y)) return false;
    if (!VillainFields(t, mubWatchPointCount, mubLastWatchDirection, muwWatchIncrement) ||
        !VillainPart(SerializeListOfPointersToActorsNPC(mlistMissingFriends, t.Pause())) ||
        !VillainPart(SerializeListOfPointersToActorsNPC(mlistMissedComrades, t.Pause())) || !t.Field(mbMayIdle) ||
        !SerializeAmbushPoints(t))
        return false;
    if (!VillainFields(t, mubIQ, mubCourage, mubShootingSkill, mubFitness, mubLaziness, mubAggressiveness, mubEnergy,
                       mubHobby, mubLastHealth, mubInitialHealth) ||
        !t.Bytes(marrCuriosity, sizeof marrCuriosity) ||
        !VillainFields(t, mubTiredness, mubShownTiredness, mubStress) ||
        !VillainPart(SerializeListOfPointersToActorsNPC(mlistSavedNPCs, t.Pause())) ||
        !VillainPart(SerializeThemList(mlistThem, t.Pause())) ||
        !VillainFields(t, muwConfidence, mslApproachDistance, mbApproachForced))
        return false;
    // #25: the characters' bytes; the scarecrow's last entry stays.
    const int characters = GetNumberOfPC();
    // One entry more than is read, for the scarecrow. With 4 characters the record holds 4 bytes
    // and the array has at least 5 entries; a longer array is not cut.
    if (reading && marrPerPC.Count() < characters + 1) marrPerPC.Resize(characters + 1);
    for (int i = 0; i < characters; ++i) {
        // On a write, a missing entry goes out as 0, so the record still has one byte per
        // character. No count is stored, so the reader's number of characters must match the
        // writer's.
        uint8_t value = i < marrPerPC.Count() ? marrPerPC[i] : 0;
        if (!t.Field(value)) return false;
        if (reading) marrPerPC[i] = value;
    }
    if (!VillainFields(t, mbThrowerLocated, muwTrailWait, muwTrailStopDistance)) return false;
    // #28: positions held by value.
    QLList<KRposition> positions;
    const auto positionEntry = [&](uint32_t i) {
        if (!reading) return VillainPosition(t, mlistPositions[static_cast<int>(i)]);
        KRposition position;
        if (!VillainPosition(t, position)) return false;
        positions.InsertLast(position);
        return true;
    };
    if (!PositionList(t, static_cast<uint32_t>(mlistPositions.Count()), positionEntry)) return false;
    if (reading) mlistPositions = std::move(positions);
    if (!VillainFields(t, mvAim.x, mvAim.y, mvAim.z, mbAmbushStatusCleared)) return false;
    // #31: one status per ambush point of the level.
    const int ambushPoints = marrayAmbushPoints.Count();
    // The record carries no count here either; the level's own number is used. It is checked
    // against the bytes left before the array grows: 10 points need 40 bytes.
    if (reading && !t.Reader().CheckCount(static_cast<uint32_t>(ambushPoints), 4, "ambush point statuses"))
        return false;
    if (marrAmbushPointStatus.Count() < ambushPoints) marrAmbushPointStatus.Resize(ambushPoints);
    for (int i = 0; i < ambushPoints; ++i)
        if (!t.Field(marrAmbushPointStatus[i])) return false;
    // SerializeSeekPoints has already transferred the search directions, and they follow once more
    // after mposSeekCentre. The record holds them twice, and on a read the second list is the one
    // that stays.
    if (!VillainFields(t, mbAtGoodPosition, mubCartridgesLeft, mbRidesToPost) || !VillainPosition(t, mposPost) ||
        !VillainFields(t, muwPostDirection, muwQuestionCooldown, muwHouseOrder, mbLeftHouse) ||
        !SerializeSeekPoints(t) || !VillainPosition(t, mposSeekCentre) || !SeekDirections(t, mlistSeekDirections))
        return false;
    if (!VillainFields(t, muwSeekFlags, mulTactic, mbResetTactic, mbMonkeyFlag, mbMayCommentSearch, mbHearFlag,
                       mbRunRemark, muwAwaitedWaypoint) ||
        !VillainPosition(t, mposMonkey) ||
        !VillainFields(t, mbComradeFoundKilled, mbSearchingComrade, mbAlarmAfterSearch) ||
        !SerializePowderInfo(t) || !t.Field(mslDefaultViewCone))
        return false;
    // Closes the record: if the fields before it were read out of step, the marker is unlikely to
    // match.
    return KRAISaveForms::Marker(t);
}

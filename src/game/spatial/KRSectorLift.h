// A lift cabin: a motion area of the last layer with two doors, the first
// of kind 5 and the second of kind 4, and a small occupancy state that
// makes riders going the other way wait their turn.
#pragma once

#include <cstdint>

#include "game/spatial/KRSectorMotionArea.h"

class KRElementActor;
class KRFastFindGrid;
class QLFile;
class QLRecordReader;

class KRSectorLift : public KRSectorMotionArea {
public:
    // Polls refused after the lift was taken upwards and downwards.
    static constexpr int32_t kWaitUpwards = 80;
    static constexpr int32_t kWaitDownwards = 100;

    KRSectorLift() { mulType = KRsectorTypeLiftArea; }

    // The sector as a lift, else none.
    static KRSectorLift* Of(KRSector* sector);

    // The lift record: its two doors, filed in the grid's door table and in
    // the door lists, and its associated sector on both doors' layers. Its
    // size, or -1 after the reader reported the problem.
    int LoadFromFile(QLRecordReader& parent, KRFastFindGrid& grid);

    // Whether the lift takes that actor at all.
    bool IsActorAutorized(KRElementActor* actor) const;
    // The animations of riding and of getting in and out.
    uint32_t GetActionUpwards(uint32_t current) const;
    uint32_t GetActionDownwards(uint32_t current) const;
    uint32_t GetActionEntryHigh1(uint32_t action) const { return mulLiftKind == 2 ? 194 : action; }
    uint32_t GetActionEntryLow1(uint32_t action) const { return action; }
    uint32_t GetActionExitHigh1(uint32_t action) const {
        return mulLiftKind == 4 ? 46 : mulLiftKind == 2 ? 12 : action;
    }
    uint32_t GetActionExitLow1(uint32_t action) const { return action; }

    // While a wait is running each poll spends one and is refused; then the
    // lift goes when empty or already going that way.
    bool IsAutorizedUpwards();
    bool IsAutorizedDownwards();
    KRSectorLift* SetOccupiedUpwards(KRElementActor* actor, bool taken);
    KRSectorLift* SetOccupiedDownwards(KRElementActor* actor, bool taken);

    // The occupancy (the squad's count only from save version 285 on). No
    // marker. False on a stream error (reported).
    bool Serialize(QLFile& file);

    uint32_t mulLiftKind = 0;
    uint16_t muwOccupants = 0;
    uint16_t muwSquadOccupants = 0;
    uint8_t mbGoingUp = 0;
    uint8_t mbGoingDown = 0;
    uint16_t muwDirection = 0;
    int32_t mslWait = 0;

private:
    KRSectorLift* SetOccupied(KRElementActor* actor, bool taken, bool upwards);
};

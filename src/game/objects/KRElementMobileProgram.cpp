/*
 * Runs the small byte program a waypoint may carry and then sends the vehicle to the next
 * waypoint. ExecuteWayPoint has ChooseProgram draw a command list by travel direction and chance,
 * then feeds it to ExecuteMacroCommand one command at a time. mpProgramCursor and
 * mswProgramBytesLeft hold the place between ticks, so a wait can break off the list and a later
 * call resumes it. When the list is done, the path advances and the goal, direction and facing are
 * set anew.
 */
#include <cmath>
#include <cstring>

#include "engine/QLError.h"
#include "game/objects/KRElementMobile.h"
#include "game/spatial/KRPath.h"
#include "game/spatial/KRSectorRailroad.h"
#include "game/spatial/KRWaypoint.h"
#include "game/sprite/KRSprite.h"
#include "platform/zarsdlfw.h"

namespace {
const char* const kProgramSource = "game/objects/KRElementMobileProgram";

// Low byte first: 0x2C, 0x01 reads as 300. Going byte by byte allows odd addresses in the data.
uint16_t ProgramU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

float ProgramFloat(const uint8_t* at) {
    const uint32_t bits = static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
                          (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Bytes of each command, opcode included; 0 for an unknown opcode.
int ProgramCommandLength(uint8_t opcode) {
    // The opcode plus its operands: a 16-bit value makes 3, a float 5, a float and a waypoint
    // index 7. An opcode added to the switch in ExecuteMacroCommand needs its length here too, or
    // it is reported as unknown and the program dropped.
    switch (opcode) {
        case KRElementMobile::kOpAnimation:
        case KRElementMobile::kOpWait:
        case KRElementMobile::kOpAnimationToo:
        case KRElementMobile::kOpDirection: return 3;
        case KRElementMobile::kOpSpeed: return 5;
        case KRElementMobile::kOpBrakeTo: return 7;
        case KRElementMobile::kOpRestart: return 1;
        default: return 0;
    }
}
}  // namespace

bool KRElementMobile::ChooseProgram(const KRWaypoint& waypoint) {
    // The offsets were checked against the data when the vehicle was read.
    const uint8_t* data = waypoint.mpData;
    // The data starts with the entry count, then three bytes an entry: a direction and the offset
    // of its table. A table is a count and three bytes a choice: a weight and the offset of a
    // command list, which starts with its length in bytes. Offsets count from the start of the
    // data.
    const uint16_t entries = ProgramU16(data);
    uint16_t table = 0;
    if (mpPath->HasRightDirection(data[2]))
        table = ProgramU16(data + 3);
    else if (entries == 2 && mpPath->HasRightDirection(data[5]))
        table = ProgramU16(data + 6);
    else
        return false;
    const uint16_t choices = ProgramU16(data + table);
    // Draws 1 to 100 and takes each weight off in turn. With weights 30 and 70, a draw of 45
    // passes the first, becomes 15 and takes the second. Weights that sum to less than 100 leave a
    // chance of no program, and a weight of 0 is never taken.
    uint8_t r = static_cast<uint8_t>(vardrand() % 100 + 1);
    for (uint16_t c = 0; c < choices; ++c) {
        const uint8_t* choice = data + table + 2 + 3 * c;
        if (choice[0] >= r) {
            const uint16_t list = ProgramU16(choice + 1);
            mpProgramCursor = data + list + 2;
            mswProgramBytesLeft = static_cast<int16_t>(ProgramU16(data + list));
            return true;
        }
        r = static_cast<uint8_t>(r - choice[0]);
    }
    return false;
}

void KRElementMobile::ExecuteWayPoint() {
    if (mpPath == nullptr || mpPath->mpWaypoints == nullptr) return;
    // A cursor already set means a program broken off by a wait, which must go on rather than be
    // drawn again.
    if (mpProgramCursor == nullptr && mpCurrentWaypoint != nullptr && mpCurrentWaypoint->muwDataSize != 0) {
        if (mpCurrentWaypoint->mbHasScript) {
            if (mpCurrentWaypoint->HasRunningScript()) mpCurrentWaypoint->ReachPoint(this);
        } else if (mpCurrentWaypoint->mpData != nullptr) {
            ChooseProgram(*mpCurrentWaypoint);
        }
    }
    if (mpProgramCursor != nullptr) {
        while (mswProgramBytesLeft > 0) {
            // A stop with bytes left resumes at the next command once the
            // wait is over.
            if (!ExecuteMacroCommand() && mswProgramBytesLeft > 0) return;
        }
    }
    // Out for the next waypoint.
    ++*mpPath;
    const KRWaypoint* next = mpPath->mubCurrentWaypoint < mpPath->mpWaypoints->Count()
                                 ? (*mpPath->mpWaypoints)[mpPath->mubCurrentWaypoint]
                                 : nullptr;
    if (next != nullptr) {
        const QLGeoPoint2D goal(next->mswX, next->mswY);
        mpSprite->mGoalMap = goal;
        // Made a unit vector, so the speed is the distance of one tick: a goal 30 and 40 away
        // gives (0.6, 0.8), and speed 10 moves 6 and 8. At length 0 the division is skipped and
        // the facing kept.
        QLGeoVector2D direction = goal - mpSprite->mPositionMap;
        const float length = std::sqrt(direction * direction);
        direction = length > 0.0f ? direction * (1.0f / length) : QLGeoVector2D(0.0f, 0.0f);
        mpSprite->mIncrementMap = direction;
        // The vehicle faces its way: what stands on its track is ahead of
        // it or behind by that facing.
        if (length > 0.0f)
            mpSprite->muwDirection = mpSprite->muwDesiredDirection =
                static_cast<uint16_t>(direction.GetSector0to15(1.0f) & 15);
        for (KRElementFXMasked* part : marrayParts) part->mpSprite->mIncrementMap = direction;
    }
    mpCurrentWaypoint = nullptr;
    mpProgramCursor = nullptr;
    mswProgramBytesLeft = 0;
    if (mpRailroadSector != nullptr) mpRailroadSector->AdjustOccupantsDisplayOrder();
}

bool KRElementMobile::ExecuteMacroCommand() {
    if (mpProgramCursor == nullptr || mswProgramBytesLeft <= 0) return false;
    const uint8_t* at = mpProgramCursor;
    const uint8_t opcode = at[0];
    const int length = ProgramCommandLength(opcode);
    if (length == 0 || length > mswProgramBytesLeft) {
        if (length == 0)
            QLError(false, kProgramSource, __LINE__, "VERBOTEN : Unknown mobile element waypoint command !");
        else
            QLError(false, kProgramSource, __LINE__, "A mobile element waypoint command runs past its program (%d).",
                    opcode);
        // The rest of the program cannot be read: it is dropped and the
        // vehicle sets out for the next waypoint.
        mpProgramCursor = nullptr;
        mswProgramBytesLeft = 0;
        return false;
    }
    // Stepped past the command before it runs, so that after a wait the program resumes behind it;
    // the operands are still read through at.
    mpProgramCursor += length;
    mswProgramBytesLeft = static_cast<int16_t>(mswProgramBytesLeft - length);
    switch (opcode) {
        case kOpAnimation:
        case kOpAnimationToo: SetAnimationAllSprites(ProgramU16(at + 1)); return true;
        case kOpSpeed: mfSpeed = ProgramFloat(at + 1); return true;
        case kOpBrakeTo: {
            float target = ProgramFloat(at + 1);
            // At speed 0 Update makes no move, so the vehicle would never reach its goal.
            if (target == 0.0f) target = 0.1f;
            const uint16_t index = ProgramU16(at + 5);
            if (index >= mpPath->mpWaypoints->Count()) {
                QLError(false, kProgramSource, __LINE__,
                        "VERBOTEN : Mobile element waypoint command referencing non-existing waypoint (%d) !", index);
                return true;
            }
            const KRWaypoint& waypoint = *(*mpPath->mpWaypoints)[index];
            const QLGeoVector2D to = QLGeoPoint2D(waypoint.mswX, waypoint.mswY) - mpSprite->mPositionMap;
            const float d = std::sqrt(to * to);
            mfTargetSpeed = target;
            if (d == 0.0f) {
                // Already there: the target speed at once.
                mfSpeed = target;
                mfAcceleration = 0.0f;
            } else {
                // This is (target² - speed²) / 2d, the steady change that reaches the target after
                // about the distance d. From 10 to 2 over 96 it is 12 * -4 / 96 = -0.5 a tick.
                mfAcceleration = (target + mfSpeed) * ((target - mfSpeed) * 0.5f) / d;
            }
            return true;
        }
        case kOpWait:
            // A wait of 3 holds the next three ticks and goes on at the fourth. As the last
            // command it does not stop ExecuteWayPoint, so the next goal is set at once and the
            // wait delays the first step.
            mulWaitTicks = ProgramU16(at + 1);
            for (KRElementFXMasked* part : marrayParts) part->mfAnimationFactor = KRElementFXMasked::kFrozenFactor;
            return false;
        case kOpRestart: {
            const int count = mpPath->mpWaypoints->Count();
            const uint16_t index = mpPath->mbForward ? 0 : static_cast<uint16_t>(count - 1);
            mpPath->SetCurrentWaypointIndex(index);
            const KRWaypoint& waypoint = *(*mpPath->mpWaypoints)[index];
            // One big step through Move, so everything the vehicle carries jumps along with it.
            Move(QLGeoPoint2D(waypoint.mswX, waypoint.mswY) - mpSprite->mPositionMap);
            return true;
        }
        case kOpDirection: SetDirectionInstantlyAllSprites(ProgramU16(at + 1)); return true;
        default: return true;
    }
}

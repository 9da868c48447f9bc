/*
 * Walks an actor back and forth along a waypoint list that stays in the hiking guide's table; a
 * path keeps the table index, a pointer to the list and a cursor with a direction. Init or
 * LoadFromFile resolves the index to the list, after which the increment and decrement operators
 * move the cursor and turn it round at the ends. Without a list Count gives 0, which the stepping,
 * look-ahead and checking code treats as nothing to do. SerializeStatus saves the cursor and
 * index, never the pointer, so the guide must hold its paths before a read.
 */
#include "game/spatial/KRPath.h"

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/spatial/KRActorInterface.h"
#include "game/spatial/KREngineInterface.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRHikingGuide.h"
#include "game/spatial/KRWaypoint.h"

namespace {
const char* const kSource = "game/spatial/KRPath";
constexpr uint32_t kHorse = 259;

QLGeoPoint2D PointOf(const KRWaypoint* waypoint) { return QLGeoPoint2D(waypoint->mswX, waypoint->mswY); }

// The coordinates pass through uint16_t to match %u, so a coordinate of -1 prints as 65535.
void ReportLeg(const char* text, const KRWaypoint* a, const KRWaypoint* b) {
    QLError(false, kSource, __LINE__, text, static_cast<unsigned>(static_cast<uint16_t>(a->mswX)),
            static_cast<unsigned>(static_cast<uint16_t>(a->mswY)), static_cast<unsigned>(static_cast<uint16_t>(b->mswX)),
            static_cast<unsigned>(static_cast<uint16_t>(b->mswY)));
}

}  // namespace

KRPath::Waypoints* KRPath::Lookup(uint16_t index) {
    const KRHikingGuide* guide = KRHikingGuide::mpInstance;
    if (index == kNoPath || guide == nullptr || index >= guide->mArrayPaths.Count()) return nullptr;
    return guide->mArrayPaths[index];
}

int KRPath::Count() const { return mpWaypoints != nullptr ? mpWaypoints->Count() : 0; }

// An index without a list leaves cursor and direction as they were.
void KRPath::Init(uint16_t index) {
    muwPathIndex = index;
    mpWaypoints = Lookup(index);
    if (mpWaypoints == nullptr) return;
    mubCurrentWaypoint = 0;
    mbForward = 1;
}

// Gives the bytes consumed, or -1 when the read fails. An index the guide lacks is no failure: the
// path then has no waypoints. The cursor is not reset here, unlike in Init.
int KRPath::LoadFromFile(QLRecordReader& reader) {
    if (!reader.Read(muwPathIndex)) return -1;
    mpWaypoints = Lookup(muwPathIndex);
    return 2;
}

// Direction is kept. The index must lie within the path, since nothing here compares it with
// Count.
void KRPath::SetCurrentWaypointIndex(uint16_t index) {
    mubPreviousWaypoint = mubCurrentWaypoint;
    mubCurrentWaypoint = static_cast<uint8_t>(index);
}

// With three waypoints the cursor runs 0, 1, 2, 1, 0, 1: an end is visited once and the turn
// happens on the step that leaves it.
KRPath& KRPath::operator++() {
    mubPreviousWaypoint = mubCurrentWaypoint;
    const int count = Count();
    // With a single waypoint the turn below would take the cursor from 0 to 255.
    if (count < 2) return *this;
    if (mbForward != 0) {
        if (mubCurrentWaypoint < count - 1) {
            ++mubCurrentWaypoint;
        } else {
            --mubCurrentWaypoint;
            mbForward = 0;
        }
    } else if (mubCurrentWaypoint > 0) {
        --mubCurrentWaypoint;
    } else {
        mubCurrentWaypoint = 1;
        mbForward = 1;
    }
    return *this;
}

// Retraces the positions of the increment. Moving against the direction, it flips the direction at
// the end where the walk had turned: from 0 going forward it steps to 1 going backward.
KRPath& KRPath::operator--() {
    mubPreviousWaypoint = mubCurrentWaypoint;
    const int count = Count();
    if (count < 2) return *this;
    if (mbForward != 0) {
        if (mubCurrentWaypoint > 0) {
            --mubCurrentWaypoint;
        } else {
            mubCurrentWaypoint = 1;
            mbForward = 0;
        }
    } else if (mubCurrentWaypoint < count - 1) {
        ++mubCurrentWaypoint;
    } else {
        mubCurrentWaypoint = static_cast<uint8_t>(count - 2);
        mbForward = 1;
    }
    return *this;
}

// 1 asks for forward, 2 for backward; other values accept both.
bool KRPath::HasRightDirection(KRdirectionFlag flag) const {
    if (flag == 1) return mbForward != 0;
    if (flag == 2) return mbForward == 0;
    return true;
}

// Foretells where the increment would go without moving the cursor; a single waypoint is its own
// successor.
KRWaypoint* KRPath::LookupNextWaypoint() const {
    const int count = Count();
    if (count == 0) return nullptr;
    const Waypoints& path = *mpWaypoints;
    if (count == 1) return path[0];
    // The cursor may exceed a list that LoadFromFile has just put in place, so it is clamped to
    // the last waypoint.
    const int current = mubCurrentWaypoint < count ? mubCurrentWaypoint : count - 1;
    if (current == 0) return path[1];
    if (current == count - 1 || mbForward == 0) return path[current - 1];
    return path[current + 1];
}

// Tests each leg without stopping at the first bad one, so that all are reported. True also when
// there is nothing to test with: no grid, no actor body or fewer than two waypoints.
bool KRPath::TestIfPathIsFine(KRElementActor* actor) {
    const int count = Count();
    if (count < 2) return true;
    const KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
    const KRActorInterface* body = KRActorInterfaceOf(actor);
    if (grid == nullptr || body == nullptr) return true;
    // The move box around the origin.
    const QLGeoPoint2D at = body->GetPositionMap();
    // Relative to the actor's position, so the grid can apply the box along a leg anywhere on the
    // map.
    const QLGeoBoundingBox2D box = body->GetMoveBoxMap() - QLGeoVector2D(at.x, at.y);
    QLGeoBoundingBox2D riderBox, lying;
    const KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    // Only the first box is used later; the second is just filled by the call.
    const bool rider = body->GetActorType() == kHorse && engine != nullptr &&
                       engine->GetFirstCharacterMoveBoxes(riderBox, lying);
    bool fine = true;
    for (int i = 0; i + 1 < count; ++i) {
        const KRWaypoint* a = (*mpWaypoints)[i];
        const KRWaypoint* b = (*mpWaypoints)[i + 1];
        // A leg that changes level or sector is not tested and does not fail the path.
        if (a->muwLevel != b->muwLevel || a->mpSector != b->mpSector) continue;
        const QLGeoPoint2D from = PointOf(a), to = PointOf(b);
        if (!grid->IsReachable(from, to, a->muwLevel)) {
            ReportLeg("Path intersects obstacle between waypoints (%u, %u) and (%u, %u).", a, b);
            if (engine != nullptr) KREngineInterface::mpEngineInterface->AddBadPathToDisplay(mpWaypoints, i);
            fine = false;
        } else if (!grid->IsStraightMovementAutorized(from, to, a->muwLevel, box)) {
            if (engine != nullptr) KREngineInterface::mpEngineInterface->AddBadPathToDisplay(mpWaypoints, i);
            fine = false;
            // The rider's box only picks the message: the leg has already failed with the actor's
            // own box.
            if (rider && grid->IsStraightMovementAutorized(from, to, a->muwLevel, riderBox))
                ReportLeg("Path too near to obstacle (for a rider) between waypoints (%u, %u) and (%u, %u).", a, b);
            else
                ReportLeg("Path too near to obstacle between waypoints (%u, %u) and (%u, %u).", a, b);
        }
    }
    return fine;
}

bool KRPath::SerializeStatus(QLFile& file) {
    // These two versions carry the waypoints ahead of the cursor. On reading, they go into the
    // list already attached, so it must match the saved one for the following fields to line up.
    if ((file.mlVersion == 275 || file.mlVersion == 276) && mpWaypoints != nullptr) {
        for (KRWaypoint* waypoint : *mpWaypoints) {
            if (!waypoint->Serialize(file)) {
                QLError(true, kSource, __LINE__, "Serialization of the waypoint (%d, %d) failed.", waypoint->mswX,
                        waypoint->mswY);
                return false;
            }
        }
    }
    // Writing without a list stores kNoPath, even if muwPathIndex holds an unresolved index.
    uint16_t index = file.mbRead || mpWaypoints != nullptr ? muwPathIndex : kNoPath;
    // The order of these fields is the saved layout.
    if (QLSerializeField(file, mubCurrentWaypoint) < 0 || QLSerializeField(file, mubPreviousWaypoint) < 0 ||
        QLSerializeField(file, mbForward) < 0 || QLSerializeField(file, index) < 0)
        return file.ReportFailure(kSource, __LINE__);
    if (file.mbRead) {
        muwPathIndex = index;
        mpWaypoints = Lookup(index);
        // The cursor indexes the path: a damaged one must not read past it
        // (an empty path keeps its cursor at 0).
        const int count = Count();
        // Four waypoints allow cursors 0 to 3.
        const int limit = count > 0 ? count : 1;
        if (mpWaypoints != nullptr && (mubCurrentWaypoint >= limit || mubPreviousWaypoint >= limit)) {
            QLError(false, kSource, __LINE__,
                    "A saved patrol cursor (waypoint %u, previous %u) lies beyond path %u of %d waypoints.",
                    mubCurrentWaypoint, mubPreviousWaypoint, muwPathIndex, count);
            mubCurrentWaypoint = mubPreviousWaypoint = 0;
            return false;
        }
    }
    return true;
}

/*
 * Loads the level's paths into a catalogue and lets waypoints near a house door be moved inside.
 * LoadAllPathesFromFile checks the version and calls LoadNewPathFromFile for each path, and both
 * add up the bytes read. BeamDoorWaypointsIntoHouses works on the loaded paths and takes the doors
 * from the global grid, so both have to be filled before it has an effect.
 */
#include "game/spatial/KRHikingGuide.h"

#include <string>

#include "engine/QLRecordReader.h"
#include "game/spatial/KRDoor.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRWaypoint.h"
#include "geometry/QLGeoVector2D.h"

namespace {
constexpr float kDoorReach = 5.0f;
}  // namespace

KRHikingGuide* KRHikingGuide::mpInstance = nullptr;

KRHikingGuide::KRHikingGuide() { mpInstance = this; }

KRHikingGuide::~KRHikingGuide() {
    // A newer guide may have registered itself meanwhile; its entry must survive the end of an
    // older one.
    if (mpInstance == this) mpInstance = nullptr;
}

int KRHikingGuide::LoadAllPathesFromFile(QLRecordReader& hunk) {
    uint32_t version = 0;
    if (!hunk.Read(version)) return -1;
    if (version != 1)
        return hunk.Fail("Version Check Failed on %s (file version %u, expected version %u).", "Hunk Ways", version,
                         1u),
               -1;
    // The old paths go only after the version is accepted, so a refused version leaves the
    // catalogue as it was.
    mArrayPaths.Destroy();
    uint16_t count = 0;
    if (!hunk.Read(count) || !hunk.CheckCount(count, 2, "paths")) return -1;
    int bytes = 6;
    for (unsigned i = 0; i < count; ++i) {
        const int path = LoadNewPathFromFile(hunk);
        if (path < 0) return -1;
        bytes += path;
    }
    return bytes;
}

int KRHikingGuide::LoadNewPathFromFile(QLRecordReader& hunk) {
    auto* path = new Path;
    // The path is filed before it is filled, so the auto-deleting array owns it when a read fails;
    // a partial path then stays in the catalogue.
    mArrayPaths.InsertLast(path);
    uint16_t count = 0;
    if (!hunk.Read(count) || !hunk.CheckCount(count, KRWaypoint::kRecordSize, "waypoints")) return -1;
    int bytes = 2;
    for (unsigned i = 0; i < count; ++i) {
        auto* waypoint = new KRWaypoint;
        path->InsertLast(waypoint);
        const int read = waypoint->LoadDataFromFile(hunk);
        if (read < 0) return -1;
        bytes += read;
    }
    return bytes;
}

void KRHikingGuide::BeamDoorWaypointsIntoHouses() {
    const KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
    if (grid == nullptr) return;
    for (Path* path : mArrayPaths) {
        for (KRWaypoint* waypoint : *path) {
            for (const KRDoor* door : grid->mArrayDoors) {
                if (door == nullptr || door->mulKind != 1) continue;
                const float apart =
                    QLGeoVector2D(door->mFirstPoint.x - waypoint->mswX, door->mFirstPoint.y - waypoint->mswY).MaxNorm();
                // The larger of the two distances counts: 3 and 5 apart is within reach, 0 and 6
                // is not. The negated test also passes over a NaN.
                if (!(apart <= kDoorReach)) continue;
                waypoint->mswX = static_cast<int16_t>(static_cast<int32_t>(door->mSecondPoint.x));
                waypoint->mswY = static_cast<int16_t>(static_cast<int32_t>(door->mSecondPoint.y));
                waypoint->mpSector = door->mpSecondSector;
                waypoint->muwLevel = door->muwSecondLayer;
                // The first door in reach wins. Without the break, the moved waypoint would be
                // compared with the remaining doors and could be moved again.
                break;
            }
        }
    }
}

bool KRHikingGuide::Serialize(QLFile& file) {
    bool fine = true;
    for (Path* path : mArrayPaths)
        for (KRWaypoint* waypoint : *path)
            if (!waypoint->Serialize(file)) fine = false;
    return fine;
}

// The level's patrol paths (the WAYS hunk), one catalogue per level engine.
// A path is an ordered list of waypoints; its index in the catalogue is how
// NPC and vehicle records name it.
#pragma once

#include <cstdint>

#include "engine/QLArrayAutoDelete.h"

class KRWaypoint;
class QLFile;
class QLRecordReader;

class KRHikingGuide {
public:
    using Path = QLArrayAutoDelete<KRWaypoint*>;

    // The catalogue of the running level; null outside one.
    static KRHikingGuide* mpInstance;

    KRHikingGuide();
    virtual ~KRHikingGuide();
    KRHikingGuide(const KRHikingGuide&) = delete;
    KRHikingGuide& operator=(const KRHikingGuide&) = delete;

    // The WAYS hunk: version 1, u16 path count, the paths. Replaces the
    // catalogue. The bytes read, or -1 after the reader reported (another
    // version is refused).
    int LoadAllPathesFromFile(QLRecordReader& hunk);
    // One path: u16 waypoint count, the waypoints; appended.
    int LoadNewPathFromFile(QLRecordReader& hunk);
    // Moves every waypoint within 5 units (max norm) of the outer side of
    // a house door (kind 1) to the door's inner side.
    void BeamDoorWaypointsIntoHouses();
    // The waypoints' script state, every waypoint visited; false when any
    // failed.
    bool Serialize(QLFile& file);

    QLArrayAutoDelete<Path*> mArrayPaths;
};

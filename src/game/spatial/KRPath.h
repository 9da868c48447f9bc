// A cursor on a patrol path of the hiking guide's catalogue: the current
// and previous waypoint and the running direction. It goes back and forth,
// turning at the ends; it never owns the path. The cursor's indices are
// 8 bits wide, so a path is followed up to its waypoint 255.
#pragma once

#include <cstdint>

#include "engine/QLArrayAutoDelete.h"

class KRElementActor;
class KRWaypoint;
class QLFile;
class QLRecordReader;

// 1 forward only, 2 backward only, anything else either way.
using KRdirectionFlag = uint32_t;

class KRPath {
public:
    using Waypoints = QLArrayAutoDelete<KRWaypoint*>;
    static constexpr uint16_t kNoPath = 0xFFFF;

    // Binds the catalogue path of that index (current 0, forward); 0xFFFF,
    // or an index the catalogue does not have, leaves the path unbound and
    // the cursor as it is.
    void Init(uint16_t index);
    // A u16 catalogue index from a level record: 2, or -1 after the reader
    // reported. The cursor is not touched.
    int LoadFromFile(QLRecordReader& reader);
    void SetCurrentWaypointIndex(uint16_t index);
    // A step with the running direction, and one against it.
    KRPath& operator++();
    KRPath& operator--();
    bool HasRightDirection(KRdirectionFlag flag) const;
    // The waypoint the next step would reach; none on an unbound or empty
    // path.
    KRWaypoint* LookupNextWaypoint() const;
    // Every leg within one sector and layer is walkable for the actor's
    // body; bad legs are reported and shown on the bad-path display.
    bool TestIfPathIsFine(KRElementActor* actor);
    // The cursor and the catalogue index (0xFFFF unbound); saves of
    // version 275 and 276 carry the waypoints' script state first. A read
    // cursor beyond the bound path's waypoints is refused (reported).
    bool SerializeStatus(QLFile& file);

    uint8_t mubCurrentWaypoint = 0;
    uint8_t mubPreviousWaypoint = 0;
    uint8_t mbForward = 1;
    Waypoints* mpWaypoints = nullptr;
    uint16_t muwPathIndex = kNoPath;

private:
    // The catalogue path of that index, or none.
    static Waypoints* Lookup(uint16_t index);
    int Count() const;
};

// One point of a patrol path. A waypoint may carry a level-script class
// whose Initialize runs when the level loads and whose ReachPoint runs when
// an NPC arrives; an unscripted one keeps its record's trailing bytes for
// the NPC and vehicle programs that read them.
#pragma once

#include <cstdint>

#include "game/scripting/IWaypointScript.h"
#include "game/scripting/VMCoreCustom.h"

class KRSector;
class QLFile;
class QLRecordReader;

class KRWaypoint : public VMCoreCustom, public IWaypointScript {
public:
    // Bytes of a record before its trailing bytes.
    static constexpr int kRecordSize = 11;

    KRWaypoint();
    ~KRWaypoint() override;
    KRWaypoint(const KRWaypoint&) = delete;
    KRWaypoint& operator=(const KRWaypoint&) = delete;

    // x, y, sector serial (0xFFFF none), layer, has-script byte, u16 d and
    // d bytes: 11 + d, or -1 after the reader reported. A d beyond the
    // bytes left is refused. With d = 0 nothing is bound, flag or not.
    int LoadDataFromFile(QLRecordReader& reader);
    // The script object's member variables, when the waypoint runs one.
    bool Serialize(QLFile& file);
    // The waypoint's class is bound and its events may run.
    bool HasRunningScript() const { return mbScriptBound; }

    int16_t mswX = 0;
    int16_t mswY = 0;
    KRSector* mpSector = nullptr;
    uint16_t muwLevel = 0;
    uint8_t mbHasScript = 0;
    uint16_t muwDataSize = 0;
    uint8_t* mpData = nullptr;         // owned; without a script only
    char* mpszScriptName = nullptr;    // owned; with a script only

private:
    bool mbScriptBound = false;
};

/*
 * Reads a waypoint's level record, binds its script class when scripts are on, and passes the
 * script's variables to a save file. Loading must come before Serialize, which decides by the flag
 * and the name that loading left.
 */
#include "game/spatial/KRWaypoint.h"

#include <cstring>

#include "engine/QLError.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/spatial/KRFastFindGrid.h"

namespace {
const char* const kSource = "game/spatial/KRWaypoint";
}  // namespace

KRWaypoint::KRWaypoint() { InitializeExtensions(); }

KRWaypoint::~KRWaypoint() {
    delete[] mpData;
    delete[] mpszScriptName;
}

int KRWaypoint::LoadDataFromFile(QLRecordReader& reader) {
    uint16_t sector = 0;
    if (!reader.Read(mswX) || !reader.Read(mswY) || !reader.Read(sector) || !reader.Read(muwLevel) ||
        !reader.Read(mbHasScript) || !reader.Read(muwDataSize))
        return -1;
    const KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
    mpSector = grid != nullptr ? grid->GetSector(sector) : nullptr;
    if (muwDataSize == 0) return kRecordSize;
    if (!reader.CheckCount(muwDataSize, 1, "waypoint data")) return -1;
    if (mbHasScript == 0) {
        mpData = new uint8_t[muwDataSize];
        if (!reader.ReadBytes(mpData, muwDataSize)) return -1;
        return kRecordSize + muwDataSize;
    }
    mpszScriptName = new char[muwDataSize + 1];
    if (!reader.ReadBytes(mpszScriptName, muwDataSize)) return -1;
    mpszScriptName[muwDataSize] = '\0';
    // The name is used as a C string, so a zero byte inside would cut it: four bytes holding "ab",
    // zero, "c" measure 2 and are refused.
    if (std::strlen(mpszScriptName) != muwDataSize) return reader.Fail("a waypoint's script name holds a zero byte"), -1;
    // With scripts off the name is kept but not bound; its bytes still count, so a 5-byte name
    // returns 16.
    if (gGlobalOptions.mbScriptOption != 0) {
        mbScriptBound = Bind(mpszScriptName);
        if (!mbScriptBound)
            // The waypoint keeps its flag; its events are skipped.
            QLError(true, kSource, __LINE__,
                    "Structural error in KRD, a Waypoint has got a script reference that does not exist !");
        mpVirtualMachine = this;
        if (mbScriptBound) IWaypointScript::Initialize();
    }
    return kRecordSize + muwDataSize;
}

bool KRWaypoint::Serialize(QLFile& file) {
    // Having no script to transfer counts as success.
    if (gGlobalOptions.mbScriptOption == 0 || mbHasScript == 0 || mpszScriptName == nullptr) return true;
    return SerializeMemberVariable(file) != 0;
}

/*
 * Saves or loads the active flag of a door's area, reporting a stream failure.
 */
#include "game/spatial/KRSectorDoor.h"

#include "engine/QLFile.h"
#include "engine/QLFileField.h"

namespace {
const char* const kSource = "game/spatial/KRSectorDoor";
}

bool KRSectorDoor::Serialize(QLFile& file) {
    if (QLSerializeField(file, mbActive) < 0) return file.ReportFailure(kSource, __LINE__);
    return true;
}

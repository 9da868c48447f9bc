#include "game/spatial/KRSectorDoor.h"

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"

namespace {
const char* const kSource = "game/spatial/KRSectorDoor";
}

bool KRSectorDoor::Serialize(QLFile& file) {
    if (QLSerializeField(file, mbActive) < 0) {
        QLError(false, kSource, __LINE__, "Serialize failed reason is %s", file.TranslateLastError().c_str());
        return false;
    }
    return true;
}

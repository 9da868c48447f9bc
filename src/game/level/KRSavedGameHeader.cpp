/*
 * Reads the saved-game header field by field, setting kCutShort beforehand so that a failed read
 * returns with the right result, and kWhole only after the name.
 */
#include "game/level/KRSavedGameHeader.h"

#include "engine/QLRecordReader.h"

bool KRSavedGameHeader::Read(QLRecordReader& reader) {
    meResult = Result::kCutShort;
    mulVersion = 0;
    mstrLevelName.clear();
    uint32_t magic = 0;
    if (!reader.Read(magic)) return false;
    if (magic != kMagic) {
        meResult = Result::kNotASavedGame;
        return false;
    }
    uint16_t length = 0;
    if (!reader.Read(mulVersion) || !reader.Read(length) || !reader.ReadFixedText(mstrLevelName, length)) return false;
    meResult = Result::kWhole;
    return true;
}

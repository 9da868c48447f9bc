/*
 * Reads one search record and turns its direction half round, so users of muwDirection must not
 * turn it again.
 */
#include "game/spatial/KRSeekPointDirection.h"

#include "engine/QLRecordReader.h"
#include "game/spatial/KRtacticalRecord.h"

int KRSeekPointDirection::LoadFromFile(QLRecordReader& reader) {
    uint16_t direction = 0;
    if (!KRtacticalRecord::ReadPosition(reader, mPosition) || !reader.Read(direction)) return -1;
    muwDirection = KRtacticalRecord::Opposite(direction);
    return kRecordSize;
}

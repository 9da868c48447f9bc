/*
 * Loads a rally point's position, then its value, stopping at the first failed read.
 */
#include "game/spatial/KRRallyPoint.h"

#include "engine/QLRecordReader.h"
#include "game/spatial/KRtacticalRecord.h"

int KRRallyPoint::LoadFromFile(QLRecordReader& reader) {
    if (!KRtacticalRecord::ReadPosition(reader, mPosition) || !reader.Read(muwValue)) return -1;
    return kRecordSize;
}

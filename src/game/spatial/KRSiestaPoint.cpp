/*
 * Loads a resting place from its level record, with the direction turned half round, and saves its
 * occupied flag. Position and direction are not in the saved status, so the level record must
 * supply them.
 */
#include "game/spatial/KRSiestaPoint.h"

#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/spatial/KRtacticalRecord.h"

namespace {
const char* const kSource = "game/spatial/KRSiestaPoint";
}  // namespace

int KRSiestaPoint::LoadFromFile(QLRecordReader& reader) {
    uint16_t direction = 0;
    if (!KRtacticalRecord::ReadPosition(reader, mPosition) || !reader.Read(direction)) return -1;
    muwDirection = KRtacticalRecord::Opposite(direction);
    return kRecordSize;
}

bool KRSiestaPoint::SerializeStatus(QLFile& file) {
    if (QLSerializeField(file, mubOccupied) < 0) return file.ReportFailure(kSource, __LINE__);
    return KRtacticalRecord::SerializeMarker(file, kSource, __LINE__);
}

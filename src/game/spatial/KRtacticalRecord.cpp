/*
 * Reads positions out of level records and transfers the marker that shows whether a saved status
 * was read in step.
 */
#include "game/spatial/KRtacticalRecord.h"

#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRposition.h"

namespace KRtacticalRecord {

bool ReadPosition(QLRecordReader& reader, KRposition& position) {
    int16_t x = 0, y = 0;
    uint16_t sector = 0;
    // A failed read may leave the level already set, while x, y and the sector keep their old
    // values.
    if (!reader.Read(x) || !reader.Read(y) || !reader.Read(sector) || !reader.Read(position.muwLevel)) return false;
    position.mfX = x;
    position.mfY = y;
    const KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
    position.mpSector = grid != nullptr ? grid->GetSector(sector) : nullptr;
    return true;
}

bool SerializeMarker(QLFile& file, const char* source, int line) {
    // Saving writes this value; loading overwrites it, so the comparison below matters when
    // reading.
    uint16_t marker = kMarker;
    if (QLSerializeField(file, marker) < 0) return file.ReportFailure(source, line);
    if (marker != kMarker) return file.ReportProblem(source, line, "Read error: File has shifted.");
    return true;
}

}  // namespace KRtacticalRecord

/*
 * Reads a point's position; the file overload wraps its file in a reader and delegates.
 */
#include "game/spatial/KRPoint.h"

#include "engine/QLRecordReader.h"

int KRPoint::LoadFromFile(QLRecordReader& parent) {
    QLRecordReader record(parent, "point", kRecordSize);
    int16_t px = 0, py = 0;
    const bool read = record.Read(px) && record.Read(py);
    if (read) {
        x = px;
        y = py;
    }
    // Finish stands first so that it runs even after a failed read.
    return record.Finish() && read ? kRecordSize : -1;
}

int KRPoint::LoadFromFile(QLFile& file) {
    QLRecordReader reader(file, "point");
    return LoadFromFile(reader);
}

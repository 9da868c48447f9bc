/*
 * Reads a script line's fixed-size record, with the file overload wrapping its file in a reader
 * for the other one.
 */
#include "game/spatial/KRLineScript.h"

#include "engine/QLRecordReader.h"

int KRLineScript::LoadFromFile(QLRecordReader& parent) {
    QLRecordReader record(parent, "script line", kRecordSize);
    const bool read =
        ReadSegment(record) && record.Read(muwLevel) && record.Read(muwRecordValue) && record.Read(mbHasScript);
    // Finish stands first so that it also runs after a failed read.
    return record.Finish() && read ? kRecordSize : -1;
}

int KRLineScript::LoadFromFile(QLFile& file) {
    QLRecordReader reader(file, "script line");
    return LoadFromFile(reader);
}

/*
 * Serialises a Hunk into one flat run of little-endian 32-bit words, with the length of each list
 * written just before its entries.
 */
#include "DialogueWriter.h"

#include "LittleEndianWriter.h"

namespace DialogueWriter {

namespace {
void Ids(LittleEndianWriter& w, const std::vector<uint32_t>& ids) {
    w.U32(static_cast<uint32_t>(ids.size()));
    for (uint32_t id : ids) w.U32(id);
}
}  // namespace

Bytes Body(const Hunk& hunk) {
    LittleEndianWriter w;
    w.U32(hunk.version).U32(hunk.textTable).U32(hunk.sampleTable);
    w.U32(static_cast<uint32_t>(hunk.dialogues.size()));
    for (const std::vector<Line>& lines : hunk.dialogues) {
        w.U32(static_cast<uint32_t>(lines.size()));
        for (const Line& line : lines) w.U32(line.speaker).U32(line.text).U32(line.sample);
    }
    w.U32(hunk.hintTable);
    Ids(w, hunk.hints);
    w.U32(hunk.menuTextTable);
    Ids(w, hunk.menuTexts);
    // One table id serves both debriefing lists, but each has its own count, so an empty hunk
    // comes to eleven words.
    w.U32(hunk.debriefingTable);
    Ids(w, hunk.debriefingFirst);
    Ids(w, hunk.debriefingSecond);
    return w.bytes();
}

}  // namespace DialogueWriter

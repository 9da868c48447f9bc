// A line that scripts watch: the border of a script sector, or a line of
// the level's script hunk.
#pragma once

#include <cstdint>

#include "game/spatial/KRLine.h"
#include "game/spatial/KRObjectScript.h"

class KRElementActor;
class KRSectorScript;

class KRLineScript : public KRLine, public KRObjectScript {
public:
    // Bytes of the script-line record.
    static constexpr int kRecordSize = 13;

    KRLineScript() : KRObjectScript(kKindLine) { mulType = kLineScript; }

    // The segment, the level (u16), the record's second value (u16, kept
    // as it is) and the has-script byte: its size, or -1 after the reader
    // reported the problem.
    int LoadFromFile(QLRecordReader& parent);
    int LoadFromFile(QLFile& file);

    // Called when an actor crosses a line that belongs to no script sector:
    // such a line raises no event, so the hook does nothing.
    void Cross(KRElementActor* actor) {}

    uint16_t muwLevel = 0;
    uint16_t muwRecordValue = 0;
    KRSectorScript* mpSectorScript = nullptr;
};

// The level engine's part that reaches the player characters: one class
// over topic files, as the command operations are.
#include "game/characters/KRElementActorPC.h"
#include "game/level/KREngine.h"
#include "engine/QLError.h"
#include "game/level/KRElementReference.h"

void KREngine::LastMinuteInitializationsPC() {
    // The count is a byte: a list of more than 255 would wrap.
    const uint8_t count = static_cast<uint8_t>(mlistPC.Count());
    uint8_t done = 0;
    for (KRElementActorPC* pc : mlistPC) {
        if (done++ == count) break;
        pc->LastMinuteInitialization();
    }
}

bool KREngine::SerializeElementPointer(QLFile& file, KRElementActorPC*& character) {
    return SerializeElementPointerForEngine(file, &character);
}

bool KREngine::ReadElementPointer(QLRecordReader& reader, KRElementActorPC*& character) {
    return ReadElementPointerForEngine(reader, &character);
}

bool KREngine::WriteCharacterReference(QLFile& file, KRElementActorPC* character) {
    if (!file.mbRead) return SerializeElementPointer(file, character);
    QLError(false, "game/characters/KREnginePC", __LINE__, "A character reference is written to a stream opened for reading.");
    return false;
}

bool KREngine::ReadCharacterReference(QLRecordReader& reader, KRElementActorPC*& character) {
    return ReadElementPointer(reader, character);
}

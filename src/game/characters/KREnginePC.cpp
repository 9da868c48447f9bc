// The level engine's part that reaches the player characters: one class
// over topic files, as the command operations are.
#include "game/characters/KRElementActorPC.h"
#include "game/level/KREngine.h"

void KREngine::LastMinuteInitializationsPC() {
    // The count is a byte: a list of more than 255 would wrap.
    const uint8_t count = static_cast<uint8_t>(mlistPC.Count());
    uint8_t done = 0;
    for (KRElementActorPC* pc : mlistPC) {
        if (done++ == count) break;
        pc->LastMinuteInitialization();
    }
}

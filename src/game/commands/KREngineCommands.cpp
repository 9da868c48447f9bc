// The engine's commands that sequence elements carry: camera moves and
// jumps, zoom, waits, dialogues, cut-scenes, the user lock, the thunder.
// The engine declares them in level/; they are carried out here, above
// the actors whose elements they end.
#include "game/actors/KRSequenceElement.h"
#include "game/level/KREngine.h"

void KREngine::PerformExecuteCommand(KRSequenceElement* element) {
    if (element == nullptr) return;
    // The commands come with the engine's tick and the player's commands;
    // until then every element keeps its state, as an unknown one does.
}

// The level engine's part that reaches the NPCs: one class over topic
// files, as the command operations are.
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"

void KREngine::PublishUniversalFrameCounter(uint32_t* counter) { KRElementActorNPC::SetUniversalFrameCounter(counter); }

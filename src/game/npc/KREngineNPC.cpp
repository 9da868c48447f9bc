// The level engine's part that reaches the NPCs: one class over topic
// files, as the command operations are.
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"

void KREngine::PublishUniversalFrameCounter(uint32_t* counter) { KRElementActorNPC::SetUniversalFrameCounter(counter); }

// The NPCs that keep animals, and the alert command they would be sent,
// come with the NPCs' perception: until then no animal hears a shot.
void KREngine::ApplyAnimalAlert(const QLGeoPoint3D&, uint16_t) {}

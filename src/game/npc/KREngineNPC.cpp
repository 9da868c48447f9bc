// The level engine's part that reaches the NPCs: one class over topic
// files, as the command operations are.
#include "game/level/KREngine.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/npc/KRElementActorNPC.h"

void KREngine::PublishUniversalFrameCounter(uint32_t* counter) { KRElementActorNPC::SetUniversalFrameCounter(counter); }

// The NPCs that keep animals, and the alert command they would be sent,
// come with the NPCs' perception: until then no animal hears a shot.
void KREngine::ApplyAnimalAlert(const QLGeoPoint3D&, uint16_t) {}

void KREngine::PublishPerception(const uint32_t colours[3], uint16_t viewRadius, float hearingFactor) {
    KRElementActorNPC::InitColors(colours[0], colours[1], colours[2], 0xFFA0FF);
    KRElementActorNPC::InitCivilianColors(0xAFFFAF, 0xA0F8FF, 0x618EFF);
    KRArtificialIntelligence::muwStandardViewPolygonRadius = viewRadius;
    KRElementActorNPC::mfHearingFactor = hearingFactor;
}

// What the level engine's debug overlays read of the NPCs and the AI.
#include "game/level/KRElementActorNPCInterface.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/npc/KRElementActorNPC.h"

bool KRElementActorNPCInterface::IsAttributeDisplayOn() { return KRArtificialIntelligence::mbDebugDisplay != 0; }

bool KRElementActorNPCInterface::IsHidePointDisplayOn() { return KRArtificialIntelligence::mbHidePointDisplay; }

void KRElementActorNPCInterface::SetDebugView(const QLGeoBoundingBox2D& view, float zoom) {
    KRArtificialIntelligence::mboxViewRect = view;
    KRArtificialIntelligence::mfZoomFactor = zoom;
}

const QLList<KRElement*>& KRElementActorNPCInterface::GetCardsHeap() { return KRArtificialIntelligence::mlistCardsHeap; }

const QLArray<KRCombatPoint*>& KRElementActorNPCInterface::GetHidingPlaces() {
    return KRArtificialIntelligence::marrayCombatPoints;
}

// The level's colours hold red in the lowest byte. The base colour of each
// level is the first entry of its ramp, which is the level's colour itself.
void KRElementActorNPCInterface::GetStandardAlertColor(uint8_t& red, uint8_t& green, uint8_t& blue, uint32_t level) {
    if (level > 2) return;
    const uint32_t colour = KRElementActorNPC::mulColors[level];
    red = static_cast<uint8_t>(colour & 0xFF);
    green = static_cast<uint8_t>((colour >> 8) & 0xFF);
    blue = static_cast<uint8_t>((colour >> 16) & 0xFF);
}

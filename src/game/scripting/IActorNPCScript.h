// The script events of a scripted NPC. Each sets pScriptThis to the NPC
// while it runs, except FilterEvent raised for the service
// PrototypeFilterEvent, which leaves it as it is.
#pragma once

#include <cstdint>

class KRElement;
class VMCore;

class IActorNPCScript {
public:
    int32_t Initialize(KRElement* pNPC);
    // States 0 to 11; the concerned element of the AI's last stimulus.
    int32_t AIStateChange(KRElement* pNPC, int32_t newState, int32_t previousState, KRElement* pConcerned);
    int32_t ActionChange(KRElement* pNPC, int32_t action, int32_t previousAction);
    // 0 drops the event.
    int32_t FilterEvent(KRElement* pNPC, KRElement* pElement, int32_t code);
    int32_t FilterEvent(KRElement* pElement, int32_t code);

    VMCore* mpVirtualMachine = nullptr;
};

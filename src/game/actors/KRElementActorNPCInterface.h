// What the actors read of an NPC's AI: its state and the element it is
// after. The NPCs lie above the actors and implement this;
// KRElementActorNPCInterfaceOf (defined with them) reaches it from an NPC.
#pragma once

#include <cstdint>

class KRElement;
class KRElementActorNPC;

class KRElementActorNPCInterface {
public:
    KRElementActorNPCInterface() = default;
    KRElementActorNPCInterface(const KRElementActorNPCInterface&) = delete;
    KRElementActorNPCInterface& operator=(const KRElementActorNPCInterface&) = delete;
    virtual ~KRElementActorNPCInterface() = default;

    virtual uint32_t GetAIState() const = 0;
    virtual const KRElement* GetAITarget() const = 0;
};

// The NPC's interface; null for none.
KRElementActorNPCInterface* KRElementActorNPCInterfaceOf(KRElementActorNPC* npc);

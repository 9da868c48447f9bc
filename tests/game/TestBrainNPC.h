// An NPC with the plainest brain: the operations every brain must give,
// answered with nothing of a brain's own (no save data, no level
// attributes, state and substate stored as they come). The thinks it is
// handed are recorded.
#pragma once

#include <vector>

#include "game/npc/KRElementActorNPC.h"

class TestBrainNPC : public KRElementActorNPC {
public:
    bool SerializeExactlyThisAI(QLFile&) override { return true; }
    int LoadAttributesFromFile(QLRecordReader&) override { return 0; }
    void SetState(KRaIState state, KRsubstate substate) override {
        mulAIState = state;
        mulSubstate = substate;
    }
};

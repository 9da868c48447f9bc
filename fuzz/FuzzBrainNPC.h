// The plainest brain for the fuzzers' NPCs: no save data of its own, no
// level attributes, state and substate stored as they come.
#pragma once

#include "game/npc/KRElementActorNPC.h"

class FuzzBrainNPC : public KRElementActorNPC {
public:
    bool SerializeExactlyThisAI(QLFile&) override { return true; }
    int LoadAttributesFromFile(QLRecordReader&) override { return 0; }
    void SetState(KRaIState state, KRsubstate substate) override {
        mulAIState = state;
        mulSubstate = substate;
    }
};

// A townsperson: the NPC with the civilian brain (element kind 0x0102 of
// a level file). It adds its kind, its outline colours and three orders.
#pragma once

#include <cstdint>

#include "game/npc/KRArtificialBonhomie.h"
#include "game/npc/KRElementActorNPC.h"

class KROrder;

class KRElementActorNPCCivilian : public KRElementActorNPC, public KRArtificialBonhomie {
public:
    static constexpr uint16_t kKind = 0x0102;

    KRElementActorNPCCivilian();
    ~KRElementActorNPCCivilian() override = default;

    // Orders 266 (a fixed pose), 105 (the dazzled turn) and 34 without
    // its own animation; the rest to the NPC layers.
    int32_t Execute(KROrder* order) override;

    // The level file's kind 0x0102 makes a civilian.
    static void RegisterCreator();

    // The brain's answers reach the framework through both bases.
    using KRArtificialBonhomie::DontGoAway;
    using KRArtificialBonhomie::GetSpeechID;
    using KRArtificialBonhomie::InitOneAI;
    using KRArtificialBonhomie::LoadAttributesFromFile;
    using KRArtificialBonhomie::ReturnToDutyStandardProcedure;
    using KRArtificialBonhomie::SerializeExactlyThisAI;
    using KRArtificialBonhomie::SetState;
    using KRArtificialBonhomie::The16thFrame;
    using KRArtificialBonhomie::Think;
};

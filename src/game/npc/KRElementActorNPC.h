// The non-player humans. So far what the engine publishes to them (the
// tick counter, the view-cone colours and the hearing factor), their
// references in saved sections and what the actors read of their AI.
#pragma once

#include <cstdint>

#include "game/actors/KRElementActorHuman.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/npc/KRArtificialIntelligence.h"

class KRElementActorNPC : public KRElementActorHuman,
                          public KRElementActorNPCInterface,
                          public virtual KRArtificialIntelligence {
public:
    // Blind until NPC detection comes.
    bool IsDetecting(const QLGeoPoint3D&, KRSightObstacle*) override { return false; }
    // Calm and after nothing until the AI comes.
    uint32_t GetAIState() const override { return 0; }
    const KRElement* GetAITarget() const override { return nullptr; }
    void CondoleOn(uint8_t index) override { KRArtificialIntelligence::CondoleOn(index); }

    // NPCs and animals pace themselves by the engine's tick counter.
    static void SetUniversalFrameCounter(uint32_t* counter);
    // The view-cone colours of the villains (three alert levels and one
    // more) and of the civilians.
    static void InitColors(uint32_t first, uint32_t second, uint32_t third, uint32_t fourth);
    static void InitCivilianColors(uint32_t first, uint32_t second, uint32_t third);

    static uint32_t mulColors[4];
    static uint32_t mulCivilianColors[3];
    // Scales what an NPC hears; a level sets it.
    static float mfHearingFactor;
};

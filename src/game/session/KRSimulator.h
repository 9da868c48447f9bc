// The input simulator: a random tester that plays the level in place of a
// player while the simulation option is set. It sends Brannock on walks
// of 750 frames towards a random NPC, or has him shoot at every NPC within
// 250 of him, choosing again after each walk and after each volley.
#pragma once

#include <cstdint>

#include "game/level/KRSimulatorInterface.h"

class KREngine;

class KRSimulator : public KRSimulatorInterface {
public:
    static constexpr uint32_t kWalk = 0;
    static constexpr uint32_t kShootAround = 1;
    static constexpr uint32_t kWalkFrames = 750;
    static constexpr float kShootRange = 250.0f;

    KRSimulator();
    ~KRSimulator() override = default;

    // The one simulator, made on first use and never freed.
    static KRSimulator* GetInstance();
    // Lets the engine reach the simulator.
    static void RegisterEngineCreator();

    // Draws a behaviour and starts it; the behaviour.
    uint32_t ChooseRandomBehaviour(KRrawInput& input);
    bool DoesWeChangeBehaviour() const { return mulBehaviour != kWalk || mulCountdown == 0; }
    void SimulateForPerformEvaluateInput(KRrawInput& input) override;
    void SimulateForPerformManageKeyScrolling(KRrawInput&) override {}

    static KRSimulator* mpInstance;

    KREngine* mpEngine;
    uint32_t mulCountdown = 0;
    uint32_t mulBehaviour = kWalk;
};

// What the level engine calls of the input simulator, the random tester
// that plays a level in place of a player while the simulation option is
// set. The session's simulator registers how it is reached; without a
// registration the engine has none.
#pragma once

class KRrawInput;

class KRSimulatorInterface {
public:
    using Instance = KRSimulatorInterface* (*)();

    virtual ~KRSimulatorInterface() = default;
    // Before the frame's real input is evaluated.
    virtual void SimulateForPerformEvaluateInput(KRrawInput& input) = 0;
    // Before the key scrolling; changes nothing.
    virtual void SimulateForPerformManageKeyScrolling(KRrawInput& input) = 0;

    // The simulator, made on first use; null when none is registered.
    static KRSimulatorInterface* GetRunning() { return mpInstanceOf != nullptr ? mpInstanceOf() : nullptr; }
    static inline Instance mpInstanceOf = nullptr;
};

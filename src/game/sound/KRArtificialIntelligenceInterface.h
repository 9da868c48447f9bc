// What the music reads of the AI: the villains' overall alert status (0
// calm, 1 alert, 2 fight). The AI lies above the sound and registers an
// implementation while a level runs.
#pragma once

#include <cstdint>

class KRArtificialIntelligenceInterface {
public:
    // The registered AI; null while there is none (the status reads 0).
    static KRArtificialIntelligenceInterface* mpArtificialIntelligence;

    KRArtificialIntelligenceInterface() = default;
    KRArtificialIntelligenceInterface(const KRArtificialIntelligenceInterface&) = delete;
    KRArtificialIntelligenceInterface& operator=(const KRArtificialIntelligenceInterface&) = delete;
    virtual ~KRArtificialIntelligenceInterface();

    virtual uint32_t GetOverallVillainAlertStatus() const = 0;

    // The status of the registered AI, 0 without one.
    static uint32_t CurrentOverallVillainAlertStatus() {
        return mpArtificialIntelligence != nullptr ? mpArtificialIntelligence->GetOverallVillainAlertStatus() : 0;
    }
};

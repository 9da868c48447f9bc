/*
 * Keeps the registered AI's pointer from dangling: the destructor resets it only when it names
 * itself.
 */
#include "game/sound/KRArtificialIntelligenceInterface.h"

KRArtificialIntelligenceInterface* KRArtificialIntelligenceInterface::mpArtificialIntelligence = nullptr;

KRArtificialIntelligenceInterface::~KRArtificialIntelligenceInterface() {
    if (mpArtificialIntelligence == this) mpArtificialIntelligence = nullptr;
}

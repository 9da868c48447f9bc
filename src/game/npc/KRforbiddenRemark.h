// A remark some NPCs may not say again until its end frame: who is kept
// from it by the forbid flags (1 the same voice, 2 every civilian, 4 every
// villain, 8 the same NPC).
#pragma once

#include <cstdint>

struct KRforbiddenRemark {
    uint32_t mulRemark = 0;
    uint16_t muwFlags = 0;
    uint16_t muwSpeechID = 0;
    uint16_t muwListIndex = 0;
    uint8_t mbVillain = 0;
    uint32_t mulEndFrame = 0;
};

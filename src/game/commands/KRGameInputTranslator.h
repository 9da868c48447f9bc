// Turns the frame's keys into game commands. So far only what start-up and
// the shell need of it: the single instance and the reset of its key-edge
// state.
#pragma once

#include <cstdint>

#include "ui/input/QLInputKeyboardState.h"

class KRGameInputTranslator {
public:
    // The single translator, or null before a game object makes one.
    static KRGameInputTranslator* mpInstance;

    // Registers the single instance.
    KRGameInputTranslator();
    virtual ~KRGameInputTranslator();
    KRGameInputTranslator(const KRGameInputTranslator&) = delete;
    KRGameInputTranslator& operator=(const KRGameInputTranslator&) = delete;

    // Forgets the previous frame's keys, so keys held while the window was
    // away do not count as released, and clears the view-mode and inactive
    // flags.
    void ResetState();

    QLInputKeyboardState mkeysPrevious;
    uint8_t mubViewMode = 0;
    uint8_t mubInactive = 0;
};

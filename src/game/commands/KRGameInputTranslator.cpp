#include "game/commands/KRGameInputTranslator.h"

KRGameInputTranslator* KRGameInputTranslator::mpInstance = nullptr;

KRGameInputTranslator::KRGameInputTranslator() { mpInstance = this; }

KRGameInputTranslator::~KRGameInputTranslator() {
    if (mpInstance == this) mpInstance = nullptr;
}

void KRGameInputTranslator::ResetState() {
    mkeysPrevious = QLInputKeyboardState{};
    mubViewMode = 0;
    mubInactive = 0;
}

#include "game/level/KREngine.h"

#include "game/level/KRElement.h"
#include "game/level/KRElementReference.h"

KREngine* KREngine::mpEngine = nullptr;

KREngine::KREngine() {
    gulCreationCounter = 0;
    mpEngine = this;
}

KREngine::~KREngine() {
    for (KRElement* element : marrayElements) delete element;
    marrayElements.Destroy();
    for (KRElement* element : marrayTemplates) delete element;
    marrayTemplates.Destroy();
    if (mpEngine == this) mpEngine = nullptr;
}

uint32_t KREngine::StateGet(KRstate state) const {
    switch (state) {
        case KRstateNight:
            return mubNightBrightness;
        case KRstateKeyColour:
            return muwKeyColour;
        default:
            return 0;
    }
}

bool KREngine::SerializeElementPointer(QLFile& file, KRElement*& element) {
    return SerializeElementPointerForEngine(file, &element);
}

bool KREngine::ReadElementPointer(QLRecordReader& reader, KRElement*& element) {
    return ReadElementPointerForEngine(reader, &element);
}

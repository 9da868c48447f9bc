#include "game/level/KREngine.h"

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "game/level/KRElement.h"
#include "game/level/KRElementReference.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSightObstacle.h"

KREngine* KREngine::mpEngine = nullptr;

KREngine::KREngine() {
    gulCreationCounter = 0;
    gswTotalNumberOfSectors = 0;
    gulTotalNumberOfSightObstacles = 0;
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

bool KREngine::WriteActorReference(QLFile& file, KRElementActor* actor) {
    if (!file.mbRead) return SerializeElementPointer(file, actor);
    QLError(false, "game/level/KREngine", __LINE__, "An actor reference is written to a stream opened for reading.");
    return false;
}

bool KREngine::WriteElementReference(QLFile& file, KRElement* element) {
    if (!file.mbRead) return SerializeElementPointer(file, element);
    QLError(false, "game/level/KREngine", __LINE__, "An element reference is written to a stream opened for reading.");
    return false;
}

bool KREngine::ReadElementReference(QLRecordReader& reader, KRElement*& element) {
    return ReadElementPointer(reader, element);
}

bool KREngine::ReadActorReference(QLRecordReader& reader, KRElementActor*& actor) {
    return ReadElementPointer(reader, actor);
}

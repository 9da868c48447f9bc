#include "game/actors/KRSequenceElement.h"

void KRSequenceElement::AsPhysicsOperation(uint16_t step, uint32_t command, KRElement* subject,
                                           const QLGeoPoint2D& point, KRElement* source, uint16_t value1,
                                           uint16_t value2, uint16_t value3, uint16_t value4) {
    muwStep = step;
    meCommand = command;
    mpSubject = subject;
    mPoint = point;
    mpTarget = source;
    muwParameter1 = value1;
    muwParameter2 = value2;
    muwParameter3 = value3;
    muwParameter4 = value4;
}

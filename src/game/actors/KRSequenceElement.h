// One command of an actor's sequence. So far its id, by which saved games
// refer to it, its state, and the fields of a physical effect.
#pragma once

#include <cstdint>

#include "geometry/QLGeoPoint2D.h"

class KRElement;

class KRSequenceElement {
public:
    virtual ~KRSequenceElement() = default;

    // Fills the command as a physical effect on `subject`.
    void AsPhysicsOperation(uint16_t step, uint32_t command, KRElement* subject, const QLGeoPoint2D& point,
                            KRElement* source, uint16_t value1, uint16_t value2, uint16_t value3, uint16_t value4);

    uint32_t mulID = 0;
    uint16_t muwStep = 0;
    uint32_t meCommand = 0;
    uint16_t muwParameter1 = 0;
    uint16_t muwParameter2 = 0;
    uint16_t muwParameter3 = 0;
    uint16_t muwParameter4 = 0;
    KRElement* mpSubject = nullptr;  // who carries it out; none: the engine
    KRElement* mpTarget = nullptr;   // the element acted upon, or the source
    QLGeoPoint2D mPoint;
    int32_t meState = 3;
};

// Animals: Lirae's companion and the beasts of a level. So far the tick
// counter they pace themselves by, and the danger point and stimulus an
// explosive's warning gives them (their thinking comes with the animals).
#pragma once

#include <cstdint>

#include "game/actors/KRElementActor.h"
#include "geometry/QLGeoPoint2D.h"

class KRElementActorAnimal : public KRElementActor {
public:
    // The running engine's tick counter; null while no engine exists.
    static uint32_t* mpUniversalFrameCounter;

    // Stimuli: 2 a stick of dynamite, 3 the TNT keg near, 4 all clear.
    virtual void Think(uint32_t /*stimulus*/) {}
    // Runs off from the villain shooting at it (the monkey).
    virtual void Flee(bool /*far*/) {}

    QLGeoPoint2D mDangerPoint;  // where the danger it was warned of lies
    // Set while a script drives the animal.
    uint8_t mbAILocked = 0;
    // Set while it runs off or back to its owner.
    uint8_t mbFleeing = 0;
};

// The six player characters. So far the step the engine takes with each
// before the first frame of a level.
#pragma once

#include "game/actors/KRElementActorHuman.h"

class KRElementActorPC : public KRElementActorHuman {
public:
    // What a character settles once the level is loaded; nothing so far.
    virtual void LastMinuteInitialization() {}
};

// The base of everything in a level that takes commands and moves by
// itself: people, animals and horses. So far its type bits and its
// references in saved sections; the command pipeline and its state come
// with the actors.
#pragma once

#include "game/level/KRElement.h"

class KRElementActor : public KRElement {
public:
    KRElementActor() { mulType = KRelementTypeActor; }
};

// Horses: ridden by humans, tied up at parkings, carrying an object. So far
// the class and its type bits, which saved references check.
#pragma once

#include "game/actors/KRElementActorAnimal.h"

class KRElementActorHorse : public KRElementActorAnimal {
public:
    KRElementActorHorse() { mulType = KRelementTypeHorse; }
};

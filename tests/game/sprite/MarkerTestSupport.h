// Elements for the marker tests: a person, a playable character and a
// plain element of given type bits, placed in the running engine.
#pragma once

#include "TestBrainNPC.h"
#include "PlacedCharacter.h"
#include "PlacedElement.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KRElement.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/sprite/KRSprite.h"

using MarkerHuman = Placed<TestBrainNPC>;
using MarkerCharacter = PlacedCharacter;
using MarkerThing = Placed<KRElementActorHuman>;

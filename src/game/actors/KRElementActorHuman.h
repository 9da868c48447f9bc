// Humans: the player characters and the NPCs. So far only the class.
#pragma once

#include "game/actors/KRElementActor.h"

class KRElementActorHuman : public KRElementActor {};

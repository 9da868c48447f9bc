#include "game/npc/KRArtificialIntelligence.h"

uint16_t KRArtificialIntelligence::muwStandardViewPolygonRadius = 0;

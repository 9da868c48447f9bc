#include "game/actors/KROrder.h"

uint32_t KROrder::mulNextID = 0;

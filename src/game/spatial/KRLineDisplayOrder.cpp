#include "game/spatial/KRLineDisplayOrder.h"

uint32_t KRLineDisplayOrder::mulNumberOfZones = 0;

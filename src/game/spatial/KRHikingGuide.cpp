#include "game/spatial/KRHikingGuide.h"

KRHikingGuide* KRHikingGuide::mpInstance = nullptr;

KRHikingGuide::KRHikingGuide() { mpInstance = this; }

KRHikingGuide::~KRHikingGuide() {
    if (mpInstance == this) mpInstance = nullptr;
}

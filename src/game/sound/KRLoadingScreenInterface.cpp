/*
 * Resets the shown screen's pointer when that same screen is destroyed.
 */
#include "game/sound/KRLoadingScreenInterface.h"

KRLoadingScreenInterface* KRLoadingScreenInterface::mpLoadingScreen = nullptr;

KRLoadingScreenInterface::~KRLoadingScreenInterface() {
    if (mpLoadingScreen == this) mpLoadingScreen = nullptr;
}

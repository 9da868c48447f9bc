/*
 * Clears the manager pointer on destruction, unless a later manager has already replaced it.
 */
#include "game/sound/KRPlayerProfileManagerInterface.h"

KRPlayerProfileManagerInterface* KRPlayerProfileManagerInterface::mpProfileManager = nullptr;

KRPlayerProfileManagerInterface::~KRPlayerProfileManagerInterface() {
    if (mpProfileManager == this) mpProfileManager = nullptr;
}

/*
 * Defines the shared profile pointer and clears it when its object is destroyed.
 */
#include "game/commands/KRPlayerProfileInputInterface.h"

KRPlayerProfileInputInterface* KRPlayerProfileInputInterface::mpProfileInput = nullptr;

KRPlayerProfileInputInterface::~KRPlayerProfileInputInterface() {
    if (mpProfileInput == this) mpProfileInput = nullptr;
}

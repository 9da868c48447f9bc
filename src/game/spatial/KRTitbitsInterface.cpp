/*
 * Clears the shared pointer on destruction unless another manager has already replaced it.
 */
#include "game/spatial/KRTitbitsInterface.h"

KRTitbitsInterface* KRTitbitsInterface::mpTitbitsInterface = nullptr;

KRTitbitsInterface::~KRTitbitsInterface() {
    if (mpTitbitsInterface == this) mpTitbitsInterface = nullptr;
}

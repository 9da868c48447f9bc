/*
 * Holds the shared manager pointer, null until a manager is set.
 */
#include "game/spatial/KRSequenceManagerInterface.h"

KRSequenceManagerInterface* KRSequenceManagerInterface::mpSequenceManagerInterface = nullptr;

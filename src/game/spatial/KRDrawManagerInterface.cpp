/*
 * Defines the shared pointer to the drawing layer, null until one is constructed.
 */
#include "game/spatial/KRDrawManagerInterface.h"

KRDrawManagerInterface* KRDrawManagerInterface::mpDrawManagerInterface = nullptr;

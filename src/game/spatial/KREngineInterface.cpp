/*
 * Defines the shared pointer to the level engine, null until one is constructed.
 */
#include "game/spatial/KREngineInterface.h"

KREngineInterface* KREngineInterface::mpEngineInterface = nullptr;

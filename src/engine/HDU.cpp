/*
 * Defines the one global Hdu, whose calls have empty bodies.
 */
#include "engine/HDU.h"

HDU Hdu;

void HDU::HercPrintf(const char*, ...) {}
void HDU::Clearscreen() {}
void HDU::LogPosition(const char*, int) {}

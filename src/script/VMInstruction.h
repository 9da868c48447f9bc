// A quad as the machine runs it, once loading has checked it: the same
// operation and operands, with the class's verdict on a called function.
#pragma once

#include <cstdint>

#include "script/VMQuad.h"

struct VMInstruction {
    uint8_t mubOperation = 0;
    uint16_t muwA = 0;
    uint16_t muwB = 0;
    uint16_t muwC = 0;
    // The first slot for Call, Goto and NativeCall; else the second slot
    // (constant, parameter offset, jump target).
    int32_t mlValue = 0;
    // Call: the fault of the code it enters (an index into the class's
    // faults), -1 when that code is sound.
    int32_t mlCalleeFault = -1;
};
static_assert(sizeof(VMInstruction) == 16);

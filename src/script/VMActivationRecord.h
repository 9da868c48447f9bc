// One active call: its parameters, the slot its callees return into, where
// to continue when it returns (-1 ends the host's call) and its areas.
#pragma once

#include <cstdint>

#include "script/VMArray.h"

struct VMActivationRecord {
    VMArray mParameters;
    int32_t mlReturnSlot = 0;
    int32_t mlReturnAddress = -1;
    VMArray mVolatile;
    VMArray mTemporary;
};

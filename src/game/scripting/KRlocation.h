// One location that a script was handed by GetActorLocation: the point
// made for it and a word kept at 0.
#pragma once

#include <cstdint>

class KRPointScript;

struct KRlocation {
    KRPointScript* mpLocation = nullptr;  // owned by the script's location storage
    uint32_t mulReserved = 0;
};

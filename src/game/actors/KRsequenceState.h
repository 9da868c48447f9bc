// The states of a sequence element.
#pragma once

#include <cstdint>

enum KRsequenceState : uint32_t {
    KRsequenceStateDone = 0,
    KRsequenceStateUnused = 1,
    KRsequenceStateRunning = 2,
    KRsequenceStateWaiting = 3,
    KRsequenceStatePostponed = 4,
    KRsequenceStateFailed = 5,
    KRsequenceStateStopped = 6,
};

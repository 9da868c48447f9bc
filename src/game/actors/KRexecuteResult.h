// The result of one tick of an order; the sprite's action and motion
// results pass through unchanged.
#pragma once

#include <cstdint>

enum KRexecuteResult : int32_t {
    KRexecuteResultActionPoint = 0,
    KRexecuteResultStarted = 1,
    KRexecuteResultRunning = 2,
    KRexecuteResultFinished = 3,
    KRexecuteResultFailed = 4,
    // Not where a lift wait expects the actor.
    KRexecuteResultLiftElsewhere = 5,
};

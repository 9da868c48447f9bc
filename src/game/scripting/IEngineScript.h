// The script events of the level engine (class "StartUp"). They leave
// pScriptThis as it is.
#pragma once

#include <cstdint>

class VMCore;

class IEngineScript {
public:
    int32_t Initialize(int32_t value = 0);
    int32_t Briefing();
    // The number of 25-tick periods elapsed.
    int32_t HourGlass(int32_t periods);
    // 1 the level is won, 2 it is lost, anything else goes on.
    int32_t CheckVictoryCondition(int32_t periods);

    VMCore* mpVirtualMachine = nullptr;
};

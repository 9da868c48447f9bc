// The script events of a scripted waypoint. They leave pScriptThis as it is.
#pragma once

#include <cstdint>

class KRElement;
class VMCore;

class IWaypointScript {
public:
    int32_t Initialize();
    int32_t ReachPoint(KRElement* pArriving);

    VMCore* mpVirtualMachine = nullptr;
};

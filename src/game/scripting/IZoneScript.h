// The script events of a script zone. EnterZone and ExitZone set
// pScriptThis to the entering or leaving actor while they run; Initialize
// leaves it as it is.
#pragma once

#include <cstdint>

class KRElement;
class VMCore;

class IZoneScript {
public:
    int32_t Initialize();
    int32_t EnterZone(KRElement* pActor);
    int32_t ExitZone(KRElement* pActor);

    VMCore* mpVirtualMachine = nullptr;
};

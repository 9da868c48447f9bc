// The script machine every scriptable object carries: the machine over the
// shared code manager, plus the script services' class.
//
// Natives: each script service keeps its natives in its own source in
// this folder, as static members I<Service> of this class, with a static
// Register<Service>Natives(VMNativeTable&) that registers them at their
// indices; InitializeStaticExtensions lists every such registration.
#pragma once

#include "game/scripting/KRScript.h"
#include "script/QLSimpleVirtualMachine.h"

class VMCoreCustom : public QLSimpleVirtualMachine, public KRScript {
public:
    static constexpr int32_t kNativeFunctionsCount = 200;

    // Makes the table of 200 natives and lets every service register its
    // own. An entry no service has claimed yet is refused by the machine
    // when a script calls it.
    bool InitializeStaticExtensions() override;
    ~VMCoreCustom() override = default;
};

// The script machine every scriptable object carries: the machine over the
// shared code manager, plus the script services' class.
#pragma once

#include "game/scripting/KRScript.h"
#include "script/QLSimpleVirtualMachine.h"

class VMCoreCustom : public QLSimpleVirtualMachine, public KRScript {
public:
    static constexpr int32_t kNativeFunctionsCount = 200;

    // Makes the table of 200 natives. Its entries are filled in index order
    // as the script services exist; an empty entry is refused by the
    // machine when a script calls it.
    bool InitializeStaticExtensions() override;
    ~VMCoreCustom() override = default;
};

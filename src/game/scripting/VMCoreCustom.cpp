#include "game/scripting/VMCoreCustom.h"

#include "script/VMNativeTable.h"

bool VMCoreCustom::InitializeStaticExtensions() {
    // One registration a service; none has natives yet.
    return VMNativeTable::Build(kNativeFunctionsCount, {});
}

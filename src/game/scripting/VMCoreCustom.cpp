#include "game/scripting/VMCoreCustom.h"

bool VMCoreCustom::InitializeStaticExtensions() {
    VMCore::mslNativeFunctionsCount = kNativeFunctionsCount;
    VMCore::mparrayNativeFunctions = new VMNativeFunction[kNativeFunctionsCount]();
    return true;
}

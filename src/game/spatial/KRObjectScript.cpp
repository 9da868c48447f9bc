#include "game/spatial/KRObjectScript.h"

#include <cstring>

#include "script/VMHandleRegistry.h"

KRObjectScript::~KRObjectScript() {
    // A script that still holds this location's word is refused from now on.
    VMHandleRegistry::UnregisterObject(this);
    delete[] mpszScriptName;
}

void KRObjectScript::SetScriptName(const char* name, uint32_t length) {
    char* copy = new char[length + 1];
    if (length != 0) std::memcpy(copy, name, length);
    copy[length] = '\0';
    delete[] mpszScriptName;
    mpszScriptName = copy;
}

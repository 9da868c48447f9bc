#include "game/spatial/KRObjectScript.h"

#include <cstring>

KRObjectScript::~KRObjectScript() { delete[] mpszScriptName; }

void KRObjectScript::SetScriptName(const char* name, uint32_t length) {
    char* copy = new char[length + 1];
    if (length != 0) std::memcpy(copy, name, length);
    copy[length] = '\0';
    delete[] mpszScriptName;
    mpszScriptName = copy;
}

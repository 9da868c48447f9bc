/*
 * Forwards a zone's events to its script machine. For entering and leaving, the actor is both
 * pScriptThis and the argument, so the script can reach it either way.
 */
#include "game/scripting/IZoneScript.h"

#include "game/scripting/KRScript.h"

int32_t IZoneScript::Initialize() { return KRScript::RaiseEvent(mpVirtualMachine, "Initialize", {}); }

int32_t IZoneScript::EnterZone(KRElement* pActor) {
    KRScript::ThisScope scope(pActor);
    return KRScript::RaiseEvent(mpVirtualMachine, "EnterZone", {KRScript::ElementWord(pActor, "EnterZone")});
}

int32_t IZoneScript::ExitZone(KRElement* pActor) {
    KRScript::ThisScope scope(pActor);
    return KRScript::RaiseEvent(mpVirtualMachine, "ExitZone", {KRScript::ElementWord(pActor, "ExitZone")});
}

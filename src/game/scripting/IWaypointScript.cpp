/*
 * Forwards a waypoint's events to its script machine, with the arriving element passed as a handle
 * word.
 */
#include "game/scripting/IWaypointScript.h"

#include "game/scripting/KRScript.h"

int32_t IWaypointScript::Initialize() { return KRScript::RaiseEvent(mpVirtualMachine, "Initialize", {}); }

int32_t IWaypointScript::ReachPoint(KRElement* pArriving) {
    return KRScript::RaiseEvent(mpVirtualMachine, "ReachPoint", {KRScript::ElementWord(pArriving, "ReachPoint")});
}

/*
 * Forwards the level's start, briefing, periodic and victory events to its script machine and
 * hands back the answers; without a machine each answer is 0, which for CheckVictoryCondition
 * means play goes on.
 */
#include "game/scripting/IEngineScript.h"

#include "game/scripting/KRScript.h"

int32_t IEngineScript::Initialize(int32_t value) {
    return KRScript::RaiseEvent(mpVirtualMachine, "Initialize", {value});
}

int32_t IEngineScript::Briefing() { return KRScript::RaiseEvent(mpVirtualMachine, "Briefing", {}); }

int32_t IEngineScript::HourGlass(int32_t periods) {
    return KRScript::RaiseEvent(mpVirtualMachine, "HourGlass", {periods});
}

int32_t IEngineScript::CheckVictoryCondition(int32_t periods) {
    return KRScript::RaiseEvent(mpVirtualMachine, "CheckVictoryCondition", {periods});
}

/*
 * Turns what happens to an NPC into a call of the like-named function on its script machine.
 * Elements travel as handle words, states, actions and codes as plain integers. The result of
 * RaiseEvent goes back to the caller unchanged, including the 0 given when no machine is set.
 */
#include "game/scripting/IActorNPCScript.h"

#include "game/scripting/KRScript.h"

int32_t IActorNPCScript::Initialize(KRElement* pNPC) {
    KRScript::ThisScope scope(pNPC);
    return KRScript::RaiseEvent(mpVirtualMachine, "Initialize", {});
}

int32_t IActorNPCScript::AIStateChange(KRElement* pNPC, int32_t newState, int32_t previousState,
                                       KRElement* pConcerned) {
    KRScript::ThisScope scope(pNPC);
    return KRScript::RaiseEvent(mpVirtualMachine, "AIStateChange",
                                {newState, previousState, KRScript::ElementWord(pConcerned, "AIStateChange")});
}

int32_t IActorNPCScript::ActionChange(KRElement* pNPC, int32_t action, int32_t previousAction) {
    KRScript::ThisScope scope(pNPC);
    return KRScript::RaiseEvent(mpVirtualMachine, "ActionChange", {action, previousAction});
}

int32_t IActorNPCScript::FilterEvent(KRElement* pNPC, KRElement* pElement, int32_t code) {
    KRScript::ThisScope scope(pNPC);
    // The scope lasts until the nested call has returned, so the shorter overload runs with pNPC
    // as pScriptThis.
    return FilterEvent(pElement, code);
}

int32_t IActorNPCScript::FilterEvent(KRElement* pElement, int32_t code) {
    return KRScript::RaiseEvent(mpVirtualMachine, "FilterEvent",
                                {KRScript::ElementWord(pElement, "FilterEvent"), code});
}

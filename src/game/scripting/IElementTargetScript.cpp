/*
 * Raises a target's events on its script machine through two shared paths. Events with an acting
 * element go through CommandEvent, which needs the target for pScriptThis; those with only a
 * source go through AreaEvent, which has no target to set. Both pass one element word and return
 * the script's answer.
 */
#include "game/scripting/IElementTargetScript.h"

#include "game/scripting/KRScript.h"

int32_t IElementTargetScript::CommandEvent(const char* event, KRElement* pTarget, KRElement* pActing) {
    KRScript::ThisScope scope(pTarget);
    // The event name serves twice: it selects the script function, and it names the event in the
    // report when pActing has no handle.
    return KRScript::RaiseEvent(mpVirtualMachine, event, {KRScript::ElementWord(pActing, event)});
}

int32_t IElementTargetScript::AreaEvent(const char* event, KRElement* pSource) {
    return KRScript::RaiseEvent(mpVirtualMachine, event, {KRScript::ElementWord(pSource, event)});
}

int32_t IElementTargetScript::Hit(KRElement* pTarget, KRElement* pActing) {
    return CommandEvent("Hit", pTarget, pActing);
}

int32_t IElementTargetScript::Stabbed(KRElement* pTarget, KRElement* pActing) {
    return CommandEvent("Stabbed", pTarget, pActing);
}

int32_t IElementTargetScript::Shooted(KRElement* pTarget, KRElement* pActing) {
    return CommandEvent("Shooted", pTarget, pActing);
}

int32_t IElementTargetScript::Dagger(KRElement* pTarget, KRElement* pActing) {
    return CommandEvent("Dagger", pTarget, pActing);
}

int32_t IElementTargetScript::Clicked(KRElement* pTarget, KRElement* pActing) {
    return CommandEvent("Clicked", pTarget, pActing);
}

int32_t IElementTargetScript::Blasted(KRElement* pExploding) { return AreaEvent("Blasted", pExploding); }

int32_t IElementTargetScript::ReallyBlasted(KRElement* pExploding) { return AreaEvent("ReallyBlasted", pExploding); }

int32_t IElementTargetScript::Gazed(KRElement* pGasSource) { return AreaEvent("Gazed", pGasSource); }

int32_t IElementTargetScript::Blinded(KRElement* pLightSource) { return AreaEvent("Blinded", pLightSource); }

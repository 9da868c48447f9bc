// The script services over horses: who may ride, who rides which horse,
// and the level script's switches on a horse.
#include <cstdint>

#include "engine/QLError.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KROrder.h"
#include "game/level/KRElement.h"
#include "game/scripting/KRScript.h"
#include "game/scripting/VMCoreCustom.h"
#include "script/VMNativeStack.h"
#include "script/VMNativeTable.h"

namespace {
const char* const kHorsesSource = "game/scripting/KRScriptHorses";

// The whole type must equal the horse's, not just some of its bits. Null and non-horses give null
// without a report, so the services below can word their own.
KRElementActorHorse* HorsesHorseOf(KRElement* element) {
    if (element == nullptr || element->mulType != KRelementTypeHorse) return nullptr;
    return dynamic_cast<KRElementActorHorse*>(element);
}

// Only the three low bits are compared, so player characters and NPCs both pass whatever their
// higher bits say; the class is then confirmed by the cast.
KRElementActorHuman* HorsesHumanOf(KRElement* element) {
    if (element == nullptr || (element->mulType & 7) != 7) return nullptr;
    return dynamic_cast<KRElementActorHuman*>(element);
}

// Mounting or getting off: rider and horse are not linked meanwhile.
bool HorsesRiderBusy(const KRElementActorHuman& rider) {
    // The current order decides when there is one, and the idle animation counts only without it.
    // An order of kind 20 makes the rider busy whatever the animation; an order of kind 3 does
    // not, even if the idle animation is 15.
    const uint32_t action =
        rider.mpCurrentOrder != nullptr ? static_cast<uint32_t>(rider.mpCurrentOrder->meKind) : rider.meIdleAnimation;
    return action == 15 || action == 20 || action == 21;
}
}  // namespace

// The switch belongs to the human, not to a horse. An unknown element and a non-human share one
// report, as HorsesHumanOf gives null for both.
bool KRScript::EnableHorseUseFor(int32_t human, bool enabled) {
    KRElementActorHuman* found = HorsesHumanOf(FindElement(human));
    if (found == nullptr) {
        QLError(false, kHorsesSource, __LINE__, "Script Error: EnableHorseUseFor, wrong parameters");
        return false;
    }
    found->mbHorseUseEnabled = enabled ? 1 : 0;
    return true;
}

bool KRScript::IsHorseUsed(int32_t horse) {
    KRElement* element = FindElement(horse);
    // Stricter than the other horse services: the element must also stand in the script's element
    // list, not just be found by its word.
    if (element == nullptr || marrayElement.Find(element) < 0) {
        QLError(false, kHorsesSource, __LINE__, "Script Error: Trying to get the location of an invalid actor.");
        return false;
    }
    const KRElementActorHorse* found = HorsesHorseOf(element);
    if (found == nullptr) {
        QLError(false, kHorsesSource, __LINE__, "Script Error: You made a IsHorseUsed on a non-horse.");
        return false;
    }
    // A rider still mounting or getting off counts as no rider, so the horse is free until he
    // sits. The null test must come first, as the busy test takes a reference.
    return found->mpRider != nullptr && !HorsesRiderBusy(*found->mpRider);
}

int32_t KRScript::GetTheRider(int32_t horse) {
    KRElement* element = FindElement(horse);
    if (element == nullptr) {
        QLError(false, kHorsesSource, __LINE__, "Script Error: Trying to get rider of an invalid actor.");
        return 0;
    }
    const KRElementActorHorse* found = HorsesHorseOf(element);
    if (found == nullptr) {
        QLError(false, kHorsesSource, __LINE__, "Script Error: You can only get rider of a non-horse.");
        return 0;
    }
    // No rider and a busy rider both give 0 without a report; the refusals above give 0 too, but
    // are reported.
    if (found->mpRider == nullptr || HorsesRiderBusy(*found->mpRider)) return 0;
    return ElementWord(found->mpRider, "GetTheRider");
}

// The counterpart of GetTheRider, starting from the human.
int32_t KRScript::GetTheHorse(int32_t human) {
    KRElement* element = FindElement(human);
    if (element == nullptr) {
        QLError(false, kHorsesSource, __LINE__, "Script Error: Trying to get horse of an invalid actor.");
        return 0;
    }
    const KRElementActorHuman* found = HorsesHumanOf(element);
    if (found == nullptr) {
        QLError(false, kHorsesSource, __LINE__, "Script Error: You can only get horse of a non-human.");
        return 0;
    }
    // The human asked about is the rider himself, so he is the one tested. Both directions use the
    // same busy test and thus agree: while he mounts, neither names the other.
    if (found->mpHorse == nullptr || HorsesRiderBusy(*found)) return 0;
    return ElementWord(found->mpHorse, "GetTheHorse");
}

bool KRScript::SetUltimateWillOnHorse(int32_t horse, bool will) {
    KRElement* element = FindElement(horse);
    if (element == nullptr) {
        QLError(false, kHorsesSource, __LINE__, "Script Error: Trying to set the will of an invalid actor.");
        return false;
    }
    KRElementActorHorse* found = HorsesHorseOf(element);
    if (found == nullptr) {
        QLError(false, kHorsesSource, __LINE__, "Script Error: You can only set the will of a horse.");
        return false;
    }
    // The will is set through a method of the horse, whereas the other switches here write a flag
    // directly.
    found->SetUltimateWill(will);
    return true;
}

bool KRScript::ForbidHorseForAI(int32_t horse, bool forbidden) {
    KRElement* element = FindElement(horse);
    if (element == nullptr) {
        QLError(false, kHorsesSource, __LINE__, "Script Error: Trying to forbid horse which is an invalid actor.");
        return false;
    }
    KRElementActorHorse* found = HorsesHorseOf(element);
    if (found == nullptr) {
        QLError(false, kHorsesSource, __LINE__,
                "Script Error: You can only forbid a horse which is really a horse.");
        return false;
    }
    // Stored on the horse, so it holds for all AI riders alike, unlike EnableHorseUseFor, which
    // concerns a single human.
    found->mbForbiddenForAI = forbidden ? 1 : 0;
    return true;
}

void KRScript::SetUserInputPossibleForHorse(int32_t horse, bool possible) {
    // One test covers both an unknown element and a non-horse. There is no result, so the report
    // is the only sign of a refusal.
    KRElementActorHorse* found = HorsesHorseOf(FindElement(horse));
    if (found == nullptr) {
        QLError(false, kHorsesSource, __LINE__,
                "Script Error : trying to change user input for horse on something that is not an horse");
        return;
    }
    found->mbUserInputPossible = possible ? 1 : 0;
}

// Passes on the element word, with 0 for none; the natives over bool services turn their answer
// into 1 or 0 explicitly.
int32_t VMCoreCustom::IGetTheRider(VMNativeStack* stack) { return GetTheRider(stack->GetInt(0)); }
int32_t VMCoreCustom::IGetTheHorse(VMNativeStack* stack) { return GetTheHorse(stack->GetInt(0)); }
int32_t VMCoreCustom::IIsHorseUsed(VMNativeStack* stack) { return IsHorseUsed(stack->GetInt(0)) ? 1 : 0; }
int32_t VMCoreCustom::ISetUltimateWillOnHorse(VMNativeStack* stack) {
    return SetUltimateWillOnHorse(stack->GetInt(0), stack->GetBool(1)) ? 1 : 0;
}
int32_t VMCoreCustom::IEnableHorseUseFor(VMNativeStack* stack) {
    return EnableHorseUseFor(stack->GetInt(0), stack->GetBool(1)) ? 1 : 0;
}
int32_t VMCoreCustom::IForbidHorseForAI(VMNativeStack* stack) {
    return ForbidHorseForAI(stack->GetInt(0), stack->GetBool(1)) ? 1 : 0;
}
// The service has no result, so the script gets 0 whether or not the horse was found.
int32_t VMCoreCustom::ISetUserInputPossibleForHorse(VMNativeStack* stack) {
    SetUserInputPossibleForHorse(stack->GetInt(0), stack->GetBool(1));
    return 0;
}

// Numbers and names are the scripts' side of these natives, so a row's number must stay with its
// function.
void VMCoreCustom::RegisterHorseNatives(VMNativeTable& table) {
    table.Register({
        {65, IGetTheRider, "IGetTheRider"},
        {66, IGetTheHorse, "IGetTheHorse"},
        {71, IIsHorseUsed, "IIsHorseUsed"},
        {158, ISetUltimateWillOnHorse, "ISetUltimateWillOnHorse"},
        {162, IEnableHorseUseFor, "IEnableHorseUseFor"},
        {174, IForbidHorseForAI, "IForbidHorseForAI"},
        {199, ISetUserInputPossibleForHorse, "ISetUserInputPossibleForHorse"},
    });
}

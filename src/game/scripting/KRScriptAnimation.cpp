// The script services over animation (effect) elements and sprites:
// switching an effect on and off, restarting a sprite's row, swapping its
// profile.
#include "engine/QLError.h"
#include "game/level/KRElement.h"
#include "game/scripting/KRScript.h"
#include "game/scripting/VMCoreCustom.h"
#include "game/sprite/KRSprite.h"
#include "script/VMNativeStack.h"
#include "script/VMNativeTable.h"

namespace {
// Reaches elements in two ways. AnimationElement, shared by the query, the switch and the reset,
// resolves a handle and lets through only elements whose type marks them as effects; SwitchProfile
// calls FindElement itself and so takes an element of any type. The wrappers unpack the script's
// arguments and return the bool as 1 or 0.
const char* const kSource = "game/scripting/KRScriptAnimation";

// The animation element a word names; refused with the service's report.
KRElement* AnimationElement(int32_t handle, const char* service) {
    KRElement* element = KRScript::FindElement(handle);
    if (element == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: Invalid Actor.");
        return nullptr;
    }
    // An effect has both low bits of mulType clear: a type of 4 passes, while 1, 2, 3 and 7 are
    // refused.
    if ((element->mulType & 3) != 0) {
        QLError(false, kSource, __LINE__, "Script Error: You can't do a %s on a non FX element.", service);
        return nullptr;
    }
    return element;
}
}  // namespace

bool KRScript::IsAnimationActive(int32_t element) {
    const KRElement* animation = AnimationElement(element, "IsAnimationActive");
    // A refused handle also reads as inactive, so false means either that the effect is off or
    // that the handle didn't name one.
    return animation != nullptr && animation->mbInPlay != 0;
}

bool KRScript::SetAnimationState(int32_t element, bool active) {
    KRElement* animation = AnimationElement(element, "SetAnimationState");
    if (animation == nullptr) return false;
    // This is the flag IsAnimationActive reads back. The sprite isn't touched, so its frame is not
    // reset here; ResetAnim does that separately.
    animation->mbInPlay = active ? 1 : 0;
    return true;
}

bool KRScript::ResetAnim(int32_t element) {
    KRElement* animation = AnimationElement(element, "SetAnimationState");
    if (animation == nullptr) return false;
    animation->mpSprite->ResetSpriteFrame(false);
    return true;
}

bool KRScript::SwitchProfile(int32_t element) {
    KRElement* found = FindElement(element);
    if (found == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: Trying to switch a profile for a non actor.");
        return false;
    }
    // The script names no profile; the choice is left to the sprite.
    found->mpSprite->SwitchAlternateProfile();
    return true;
}

int32_t VMCoreCustom::IIsAnimationActive(VMNativeStack* stack) { return IsAnimationActive(stack->GetInt(0)); }
int32_t VMCoreCustom::ISetAnimationState(VMNativeStack* stack) {
    return SetAnimationState(stack->GetInt(0), stack->GetBool(1));
}
int32_t VMCoreCustom::IResetAnim(VMNativeStack* stack) { return ResetAnim(stack->GetInt(0)); }
int32_t VMCoreCustom::ISwitchProfile(VMNativeStack* stack) { return SwitchProfile(stack->GetInt(0)); }

void VMCoreCustom::RegisterAnimationNatives(VMNativeTable& table) {
    table.Register({
        {40, ISwitchProfile, "ISwitchProfile"},
        {67, IIsAnimationActive, "IIsAnimationActive"},
        {68, ISetAnimationState, "ISetAnimationState"},
        {160, IResetAnim, "IResetAnim"},
    });
}

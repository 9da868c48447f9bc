// The script services that ask what an element does and which way it
// looks: direction, gait, current action and the posture as scripts
// number postures.
#include "engine/QLError.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KROrder.h"
#include "game/level/KRElement.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRElementMobile.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRElementTarget.h"
#include "game/scripting/KRScript.h"
#include "game/scripting/VMCoreCustom.h"
#include "game/sprite/KRSprite.h"
#include "script/VMNativeStack.h"
#include "script/VMNativeTable.h"

namespace {
// Answers script queries about an element named by a handle. The wrappers read their arguments
// from the stack by index and pass them to the KRScript methods, which resolve the handle with
// FindElement, narrow the element with dynamic_cast where the class matters, and read the field
// that class keeps. A handle that doesn't fit is reported through QLError and yields a fallback
// value. Only the direction can also be written here, and the sight query goes straight to
// KRElementActorNPC.
const char* const kSource = "game/scripting/KRScriptActorQueries";

// Action states the postures of scripts tell apart.
constexpr uint32_t kRunning = 2;
// Compared with meActionState, not with the sprite's posture; the 6 among the case labels below is
// a posture and has nothing to do with this value.
constexpr uint32_t kLyingAsBody = 6;

// The script's posture number of a human.
int32_t ScriptPosture(const KRElementActorHuman& human) {
    // One sprite posture can stand for several script postures, so the action state, the
    // unconscious flag and the life points also decide. Posture 2 with mbUnconscious set gives 17,
    // but 7 if the action state is kLyingAsBody, since that is tested first.
    const uint32_t posture = human.mpSprite->mulPosture;
    switch (posture) {
        case 2:
            if (human.meActionState == kLyingAsBody) return 7;
            return human.mbUnconscious != 0 ? 17 : 2;
        case 6:
            // Life points come before the action state: a human in posture 6 with 0 life points
            // gives 15 even when lying as a body.
            if (human.mswLifePoints <= 0) return 15;
            return human.meActionState == kLyingAsBody ? 7 : 6;
        case 7: return 16;
        case 12: return 13;
        case 13: return 14;
        case 14: return 15;
        // Postures up to 14 without a case keep their number, so 9 stays 9, while 20 gives 666.
        // The value is unsigned, so no lower bound is needed.
        default: return posture > 14 ? 666 : static_cast<int32_t>(posture);
    }
}
}  // namespace

int32_t KRScript::GetActorDirection(int32_t element) {
    const KRElement* found = FindElement(element);
    if (found == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: Trying to get the direction of an invalid actor.");
        return 0;
    }
    return found->mpSprite->muwDirection;
}

bool KRScript::SetActorDirection(int32_t element, int32_t direction) {
    KRElement* found = FindElement(element);
    if (found == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: Trying to set the direction of an invalid actor.");
        return false;
    }
    // A mobile turns through its own method, which gets the direction cut to 16 bits but not
    // masked; the sprite fields below are written directly just for elements that aren't mobiles.
    if (auto* mobile = dynamic_cast<KRElementMobile*>(found)) {
        mobile->SetDirectionInstantlyAllSprites(static_cast<uint16_t>(direction));
        return true;
    }
    // The mask keeps the direction within 0 to 15: 17 becomes 1 and -1 becomes 15. Current and
    // desired direction are set together so that they agree after the turn.
    found->mpSprite->muwDirection = found->mpSprite->muwDesiredDirection = static_cast<uint16_t>(direction & 15);
    // A script target draws its turned frame with the alpha key.
    if (auto* target = dynamic_cast<KRElementTarget*>(found)) target->mulBlendMode = KRElementFX::kBlendAlphaKey;
    return true;
}

int32_t KRScript::GetMovementStyle(int32_t actor) {
    const KRElement* found = FindElement(actor);
    if (found == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: Trying to get the movement style of an invalid actor.");
        return 0;
    }
    // Only actors have a gait; anything else walks.
    const auto* moving = dynamic_cast<const KRElementActor*>(found);
    return moving != nullptr && moving->meActionState == kRunning ? 1 : 0;
}

int32_t KRScript::GetCurrentAction(int32_t element) {
    const KRElement* found = FindElement(element);
    if (found == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: Trying to get animation of an invalid actor element.");
        return 0;
    }
    // An actor with a current order answers with that order's kind; mpCurrentOrder may be null,
    // and then the idle animation answers instead.
    if (const auto* actor = dynamic_cast<const KRElementActor*>(found))
        return static_cast<int32_t>(actor->mpCurrentOrder != nullptr ? actor->mpCurrentOrder->meKind
                                                                     : actor->meIdleAnimation);
    if (const auto* object = dynamic_cast<const KRElementObject*>(found))
        return static_cast<int32_t>(object->meAnimation);
    QLError(false, kSource, __LINE__, "Script Error: GetAction only available for real actors.");
    return 0;
}

int32_t KRScript::GetActorPosture(int32_t element) {
    const KRElement* found = FindElement(element);
    if (found == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: Trying to get the posture of an invalid actor.");
        return -1;
    }
    const auto* human = dynamic_cast<const KRElementActorHuman*>(found);
    // Both the class and all three low bits of mulType must mark a human. The fallback is -1, a
    // number ScriptPosture doesn't produce for a real posture.
    if (human == nullptr || (found->mulType & 7) != 7) {
        QLError(false, kSource, __LINE__, "Script Error: You can only get the posture of a human.");
        return -1;
    }
    return ScriptPosture(*human);
}

int32_t VMCoreCustom::IGetActorPosture(VMNativeStack* stack) { return GetActorPosture(stack->GetInt(0)); }
int32_t VMCoreCustom::IGetMovementStyle(VMNativeStack* stack) { return GetMovementStyle(stack->GetInt(0)); }
int32_t VMCoreCustom::IGetActorDirection(VMNativeStack* stack) { return GetActorDirection(stack->GetInt(0)); }
int32_t VMCoreCustom::ISetActorDirection(VMNativeStack* stack) {
    return SetActorDirection(stack->GetInt(0), stack->GetInt(1));
}
int32_t VMCoreCustom::IGetCurrentAction(VMNativeStack* stack) { return GetCurrentAction(stack->GetInt(0)); }

// Sight: the NPC's own service.
namespace {
int32_t ISees(VMNativeStack* stack) { return KRElementActorNPC::Sees(stack->GetInt(0), stack->GetInt(1)); }
}  // namespace

void VMCoreCustom::RegisterActorQueryNatives(VMNativeTable& table) {
    table.Register({
        {27, IGetActorPosture, "IGetActorPosture"},
        {41, IGetMovementStyle, "IGetMovementStyle"},
        {124, IGetActorDirection, "IGetActorDirection"},
        {125, ISetActorDirection, "ISetActorDirection"},
        {128, IGetCurrentAction, "IGetCurrentAction"},
        {133, ISees, "ISees"},
    });
}

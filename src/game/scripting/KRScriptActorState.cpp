// The script services that change an element's state at once: stopping an
// actor, hurting it, switching an element on.
#include "engine/QLError.h"
#include "game/actors/KRElementActor.h"
#include "game/level/KRElement.h"
#include "game/scripting/KRScript.h"
#include "game/scripting/VMCoreCustom.h"
#include "game/spatial/KRSequenceManagerInterface.h"
#include "game/sprite/KRSprite.h"
#include "script/VMHandleRegistry.h"
#include "script/VMNativeStack.h"
#include "script/VMNativeTable.h"

namespace {
// Acts on an element at a script's demand. Stopping and activating resolve the handle through
// FindElement and change the element directly, while pain is turned into a sequence element that
// the sequence manager launches. A refused call is reported and leaves the element as it was.
const char* const kSource = "game/scripting/KRScriptActorState";

// The priority at which a script stops an actor.
constexpr uint32_t kStopPriority = 8;
}  // namespace

bool KRScript::StopActor(int32_t actor) {
    KRElement* found = FindElement(actor);
    if (found == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: Trying to stop an invalid actor.");
        return false;
    }
    auto* legs = dynamic_cast<KRElementActor*>(found);
    if (legs == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: Trying to stop an 'actor' who has no legs.");
        return false;
    }
    // Stop belongs to KRElementActor, hence the cast above; an element of another class is refused
    // with its own report, apart from the one for a bad handle.
    legs->Stop(kStopPriority, false);
    return true;
}

void KRScript::InflictPain(int32_t actor, int32_t amount, bool flag) {
    // Only the level file's actors can be hurt: the element table alone is
    // searched.
    auto* element = VMHandleRegistry::ResolveAs<KRElement>(static_cast<uint32_t>(actor), VMhandleKind::Element);
    // The null test comes first so that Find is not asked about a null pointer. An element that
    // resolves but isn't in marrayElement ends up null here, just like one that isn't an actor.
    auto* victim = element != nullptr && marrayElement.Find(element) >= 0 ? dynamic_cast<KRElementActor*>(element)
                                                                          : nullptr;
    if (victim == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: You can only inflict pain to actor");
        return;
    }
    KRSequenceManagerInterface* manager = KRSequenceManagerInterface::mpSequenceManagerInterface;
    if (manager == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: InflictPain without a sequence manager; nothing is done.");
        return;
    }
    // No life points are taken here: the amount travels inside a physics operation placed at the
    // victim's map position. A true flag makes it KRcommandHit, a false one KRcommandBullet.
    KRSequenceElement* pain =
        manager->CreatePhysicsOperation(muwSequenceLevel, flag ? KRcommandHit : KRcommandBullet, victim,
                                        victim->mpSprite->mPositionMap, nullptr, static_cast<uint16_t>(amount), 0, 0, 0);
    manager->LaunchSequenceElement(pain);
}

bool KRScript::Activate(int32_t element) {
    KRElement* found = FindElement(element);
    if (found == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: You tried to activate an illegal actor");
        return false;
    }
    // An actor is switched on through mbSelectable and its mbInPlay is left alone; other elements
    // get mbInPlay.
    if (auto* actor = dynamic_cast<KRElementActor*>(found))
        actor->mbSelectable = 1;
    else
        found->mbInPlay = 1;
    return true;
}

int32_t VMCoreCustom::IInflictPain(VMNativeStack* stack) {
    // InflictPain returns nothing, so the script gets 0 whether or not the pain was launched. The
    // two wrappers below turn their bool into 1 or 0.
    InflictPain(stack->GetInt(0), stack->GetInt(1), stack->GetBool(2));
    return 0;
}
int32_t VMCoreCustom::IActivate(VMNativeStack* stack) { return Activate(stack->GetInt(0)); }
int32_t VMCoreCustom::IStopActor(VMNativeStack* stack) { return StopActor(stack->GetInt(0)); }

void VMCoreCustom::RegisterActorStateNatives(VMNativeTable& table) {
    table.Register({
        {14, IInflictPain, "IInflictPain"},
        {43, IActivate, "IActivate"},
        {126, IStopActor, "IStopActor"},
    });
}

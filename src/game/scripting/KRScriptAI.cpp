// The script service over what the level's people may do: a script
// target refusing a character.
#include <cstdint>

#include "engine/QLError.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KRElement.h"
#include "game/objects/KRElementTarget.h"
#include "game/scripting/KRScript.h"
#include "game/scripting/VMCoreCustom.h"
#include "script/VMNativeStack.h"
#include "script/VMNativeTable.h"

namespace {
const char* const kSource = "game/scripting/KRScriptAI";
}  // namespace

bool KRScript::SetPCAsUnwantedFor(int32_t target, int32_t character) {
    // Anything but a script target is refused: its refused mask is the
    // target's own.
    auto* refusing = dynamic_cast<KRElementTarget*>(FindElement(target));
    if (refusing == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: The first parameter of SetPCAsUnwantedFor must be a target.");
        return false;
    }
    KRElement* element = FindElement(character);
    auto* refused = element != nullptr && KRElement::IsPCType(element->mulType)
                        ? dynamic_cast<KRElementActorPC*>(element)
                        : nullptr;
    if (refused == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: The second parameter of SetPCAsUnwantedFor must be a valid PC.");
        return false;
    }
    refusing->AddPCOnUnWantedList(refused);
    return true;
}

int32_t VMCoreCustom::ISetPCAsUnwantedFor(VMNativeStack* stack) {
    SetPCAsUnwantedFor(stack->GetInt(0), stack->GetInt(1));
    return 0;
}

void VMCoreCustom::RegisterAINatives(VMNativeTable& table) {
    table.Register({
        {184, ISetPCAsUnwantedFor, "ISetPCAsUnwantedFor"},
    });
}

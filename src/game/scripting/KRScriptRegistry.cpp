// The script services over the element table: registering the level's
// elements, naming them by index, comparing handles, This, and the checks
// other services share.
#include "engine/QLError.h"
#include "game/level/KRElement.h"
#include "game/level/KREngine.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/scripting/KRScript.h"
#include "game/scripting/VMCoreCustom.h"
#include "script/VMNativeStack.h"
#include "script/VMNativeTable.h"

namespace {
const char* const kSource = "game/scripting/KRScriptRegistry";
}

// The index is taken from the count before the insertion, so it equals the slot the element lands
// in: the first element added gets 0. A null element is still inserted and uses up a slot, which
// keeps later indices in step with the order of registration.
int KRScript::AddElement(KRElement* element) {
    if (element != nullptr) element->mwScriptIndex = static_cast<int16_t>(marrayElement.Count());
    marrayElement.InsertLast(element);
    return 1;
}

bool KRScript::ActorExists(int32_t actor) { return FindElement(actor) != nullptr; }

int32_t KRScript::GetActorIndex(int32_t actor) {
    const KRElement* element = FindElement(actor);
    if (element == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error: Trying to get index of invalid actor element.");
        return -1;
    }
    // The index is stored as a signed 16-bit number, and reading it through uint16_t keeps high
    // slots positive: slot 40000 is stored as -25536 and comes back as 40000.
    return static_cast<uint16_t>(element->mwScriptIndex);
}

// One range of indices spans two arrays, the script table first and the engine's list after it.
// With 10 table entries and 5 engine elements, 0 to 9 read the table, 10 to 14 read engine slots 0
// to 4, and 15 is reported as invalid.
int32_t KRScript::GetActor(int32_t index) {
    // -1 gives the null handle without an error message, unlike other indices out of range.
    if (index == -1) return 0;
    const int32_t tableCount = static_cast<uint16_t>(marrayElement.Count());
    // Without an engine the second range is empty, so the engine pointer is not followed below.
    const int32_t engineCount = mpEngine != nullptr ? mpEngine->marrayElements.Count() : 0;
    if (index >= 0 && index < tableCount) return ElementWord(marrayElement[index], "GetActor");
    if (index >= tableCount && index - tableCount < engineCount)
        return ElementWord(mpEngine->marrayElements[index - tableCount], "GetActor");
    QLError(false, kSource, __LINE__, "Script Error: Trying to acces an invalid actor ID.");
    return 0;
}

// Counts the script table alone, null slots included; the engine elements that GetActor reaches
// past the table are not in this number.
int32_t KRScript::GetNumberOfActorsInEngine() { return marrayElement.Count(); }

bool KRScript::IsNull(int32_t handle) { return handle == 0; }

// The handles are compared as plain words with no lookup, so two null handles are equal.
bool KRScript::IsActorEqual(int32_t first, int32_t second) { return first == second; }

int32_t KRScript::This() { return ElementWord(pScriptThis, "This"); }

// A handle that is not an NPC is reported by CheckActorNPC, whereas an NPC without a virtual
// machine gives false quietly. The element may be 0, in which case FilterEvent receives null.
bool KRScript::PrototypeFilterEvent(int32_t npc, int32_t element, int32_t code) {
    if (!CheckActorNPC(npc, "PrototypeFilterEvent")) return false;
    KRElementActorNPC* scripted = KRElementActorNPCOf(FindElement(npc));
    if (scripted == nullptr || scripted->mpVirtualMachine == nullptr) return false;
    return scripted->FilterEvent(element != 0 ? FindElement(element) : nullptr, code) != 0;
}

bool KRScript::CheckActorNPC(int32_t actor, const char* method) {
    const KRElement* element = FindElement(actor);
    if (element == nullptr) {
        QLError(false, kSource, __LINE__, "Script Error in method %s: Invalid actor.", method);
        return false;
    }
    if (!KRElement::IsNPCType(element->mulType)) {
        QLError(false, kSource, __LINE__, "Script Error in method %s: Actor must be NPC.", method);
        return false;
    }
    return true;
}

// Both bounds are allowed values. The first test catches an empty range: a caller passing 0 and
// count - 1 for an empty list gives 0 and -1. It compares in 16 bits, so a highest of 65535 also
// counts as -1.
bool KRScript::CheckInt(int32_t value, int32_t lowest, int32_t highest, const char* method) {
    if (static_cast<int16_t>(lowest) > static_cast<int16_t>(highest)) {
        QLError(false, kSource, __LINE__, "Script Error in method %s: No possible integer value. (Empty list?)",
                method);
        return false;
    }
    if (value < lowest || value > highest) {
        // The numbers are printed unsigned, so a value of -1 appears as 4294967295.
        QLError(false, kSource, __LINE__, "Script Error in method %s: Integer is %u, must be between %u and %u.",
                method, static_cast<unsigned>(value), static_cast<unsigned>(lowest), static_cast<unsigned>(highest));
        return false;
    }
    return true;
}

// The natives read their arguments from the stack by position, and a bool answer reaches the
// script as 0 or 1.
int32_t VMCoreCustom::IIsActorEqual(VMNativeStack* stack) { return IsActorEqual(stack->GetInt(0), stack->GetInt(1)); }
int32_t VMCoreCustom::IGetNumberOfActorsInEngine(VMNativeStack*) { return GetNumberOfActorsInEngine(); }
int32_t VMCoreCustom::IGetActor(VMNativeStack* stack) { return GetActor(stack->GetInt(0)); }
int32_t VMCoreCustom::IIsNull(VMNativeStack* stack) { return IsNull(stack->GetInt(0)); }
int32_t VMCoreCustom::IThis(VMNativeStack*) { return This(); }
int32_t VMCoreCustom::IGetActorIndex(VMNativeStack* stack) { return GetActorIndex(stack->GetInt(0)); }
int32_t VMCoreCustom::IPrototypeFilterEvent(VMNativeStack* stack) {
    return PrototypeFilterEvent(stack->GetInt(0), stack->GetInt(1), stack->GetInt(2));
}

void VMCoreCustom::RegisterRegistryNatives(VMNativeTable& table) {
    table.Register({
        {8, IIsActorEqual, "IIsActorEqual"},
        {15, IGetNumberOfActorsInEngine, "IGetNumberOfActorsInEngine"},
        {16, IGetActor, "IGetActor"},
        {26, IIsNull, "IIsNull"},
        {123, IThis, "IThis"},
        {134, IGetActorIndex, "IGetActorIndex"},
        {179, IPrototypeFilterEvent, "IPrototypeFilterEvent"},
    });
}

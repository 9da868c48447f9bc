// The script's kind tests: what an element is, by the bits of its type.
#include "engine/QLError.h"
#include "game/level/KRElement.h"
#include "game/scripting/KRScript.h"
#include "game/scripting/VMCoreCustom.h"
#include "script/VMNativeStack.h"
#include "script/VMNativeTable.h"

namespace {
const char* const kSource = "game/scripting/KRScriptKinds";

// The element's type bits under the mask equal the value; an unknown
// handle is reported, unless the test is a silent one.
bool KindTest(int32_t handle, uint32_t mask, uint32_t value, bool silent = false) {
    const KRElement* element = KRScript::FindElement(handle);
    if (element == nullptr) {
        if (!silent) QLError(false, kSource, __LINE__, "Script Error: Trying to test an invalid actor element.");
        return false;
    }
    // The mask picks the bits that matter and the value says how they must stand. A type of 0x17
    // gives 3 under mask 3 (character), 7 under 0xF (NPC) and 0x17 under 0x1F (enemy), but under 7
    // it gives 7, not the 3 of an animal.
    return (element->mulType & mask) == value;
}
}  // namespace

// Animation elements were read unchecked; an unknown word is simply none.
bool KRScript::IsActorAnimation(int32_t element) { return KindTest(element, 3, 0, true); }
// The two lowest bits split all elements into four kinds: 0 animation, 1 object, 2 cart, 3
// character. Exactly one of these tests holds for a known element.
bool KRScript::IsActorCharacter(int32_t element) { return KindTest(element, 3, 3); }
bool KRScript::IsActorObject(int32_t element) { return KindTest(element, 3, 1); }
bool KRScript::IsActorCart(int32_t element) { return KindTest(element, 3, 2); }
// All four low bits must be set. An unknown word is answered with false and not reported, as for
// animations.
bool KRScript::IsActorPC(int32_t element) { return KindTest(element, 0xF, 0xF, true); }
// An animal is a character whose third bit is clear; with that bit set it is a human.
bool KRScript::IsActorAnimal(int32_t element) { return KindTest(element, 7, 3); }
// The fourth bit parts NPCs from player characters, where it is set.
bool KRScript::IsActorNPC(int32_t element) { return KindTest(element, 0xF, 7); }
// Among NPCs the fifth bit tells the enemy (0x17) from the civilian (7).
bool KRScript::IsActorEnemy(int32_t element) { return KindTest(element, 0x1F, 0x17); }
bool KRScript::IsActorCivilian(int32_t element) { return KindTest(element, 0x1F, 7); }

// The natives return the bool as 1 or 0, so a script cannot tell an unknown element from a failed
// test.
int32_t VMCoreCustom::IIsActorAnimation(VMNativeStack* stack) { return IsActorAnimation(stack->GetInt(0)); }
int32_t VMCoreCustom::IIsActorObject(VMNativeStack* stack) { return IsActorObject(stack->GetInt(0)); }
int32_t VMCoreCustom::IIsActorCharacter(VMNativeStack* stack) { return IsActorCharacter(stack->GetInt(0)); }
int32_t VMCoreCustom::IIsActorPC(VMNativeStack* stack) { return IsActorPC(stack->GetInt(0)); }
int32_t VMCoreCustom::IIsActorNPC(VMNativeStack* stack) { return IsActorNPC(stack->GetInt(0)); }
int32_t VMCoreCustom::IIsActorEnemy(VMNativeStack* stack) { return IsActorEnemy(stack->GetInt(0)); }
int32_t VMCoreCustom::IIsActorCivilian(VMNativeStack* stack) { return IsActorCivilian(stack->GetInt(0)); }
int32_t VMCoreCustom::IIsActorAnimal(VMNativeStack* stack) { return IsActorAnimal(stack->GetInt(0)); }
int32_t VMCoreCustom::IIsActorCart(VMNativeStack* stack) { return IsActorCart(stack->GetInt(0)); }

// The order of the rows has no meaning; the number in each row is what counts, which is why the
// cart test can stand apart at 129.
void VMCoreCustom::RegisterKindNatives(VMNativeTable& table) {
    table.Register({
        {18, IIsActorAnimation, "IIsActorAnimation"},
        {19, IIsActorObject, "IIsActorObject"},
        {20, IIsActorCharacter, "IIsActorCharacter"},
        {21, IIsActorPC, "IIsActorPC"},
        {22, IIsActorNPC, "IIsActorNPC"},
        {23, IIsActorEnemy, "IIsActorEnemy"},
        {24, IIsActorCivilian, "IIsActorCivilian"},
        {25, IIsActorAnimal, "IIsActorAnimal"},
        {129, IIsActorCart, "IIsActorCart"},
    });
}

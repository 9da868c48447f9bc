// The script's global integers, kept by the engine so they are saved with
// the game, and the script's random number.
#include "engine/QLError.h"
#include "game/level/KREngine.h"
#include "game/scripting/KRScript.h"
#include "game/scripting/VMCoreCustom.h"
#include "platform/zarsdlfw.h"
#include "script/VMNativeStack.h"
#include "script/VMNativeTable.h"

namespace {
const char* const kSource = "game/scripting/KRScriptGlobals";

// The engine's globals, or null (reported) outside a level.
QLArray<int>* Globals(const char* service) {
    KREngine* engine = KRScript::LevelEngine(service);
    // Points at the engine's own array, which stays the engine's; callers use it at once and do
    // not keep it.
    return engine != nullptr ? &engine->marrayScriptGlobals : nullptr;
}

// An index that SetGlobal and GetGlobal may use; reported otherwise.
QLArray<int>* ValidGlobal(int32_t index, const char* service) {
    QLArray<int>* globals = Globals(service);
    if (globals == nullptr) return nullptr;
    // The upper bound is the present size, not kMaxGlobalIndex: with 36 entries, 35 is the last
    // index accepted.
    if (index < 0 || index >= globals->Count()) {
        QLError(false, kSource, __LINE__, "Script Error: %s of global %d, which no InitGlobal has made (%d globals).",
                service, static_cast<int>(index), globals->Count());
        return nullptr;
    }
    return globals;
}
}  // namespace

void KRScript::InitGlobal(int32_t index, int32_t value) {
    // Tested before the engine is asked for, so a bad index is reported even outside a level. The
    // limit also bounds how far the array can grow.
    if (index < 0 || index > kMaxGlobalIndex) {
        QLError(false, kSource, __LINE__, "Script Error: InitGlobal of global %d, which is not between 0 and %d.",
                static_cast<int>(index), static_cast<int>(kMaxGlobalIndex));
        return;
    }
    QLArray<int>* globals = Globals("InitGlobal");
    if (globals == nullptr) return;
    if (index >= globals->Count()) {
        // Grows past the index by fifteen spare entries: InitGlobal of 20 on an empty array makes
        // 36, so 21 to 35 need no further growth. The array does not shrink here.
        globals->Resize(index + 16);
        globals->SetChanged(true);
    }
    (*globals)[index] = value;
}

// After a refusal the value is dropped; setting does not grow the array.
void KRScript::SetGlobal(int32_t index, int32_t value) {
    if (QLArray<int>* globals = ValidGlobal(index, "SetGlobal")) (*globals)[index] = value;
}

// A refused index gives 0, which a script cannot tell from a stored 0.
int32_t KRScript::GetGlobal(int32_t index) {
    QLArray<int>* globals = ValidGlobal(index, "GetGlobal");
    return globals != nullptr ? (*globals)[index] : 0;
}

// The argument is a bit mask, not a limit: 7 gives 0 to 7, but 5 gives only 0, 1, 4 or 5. An even
// spread up to a maximum needs a mask of the form 2^n - 1.
int32_t KRScript::Rand(int32_t mask) { return vardrand() & mask; }

int32_t VMCoreCustom::IInitGlobal(VMNativeStack* stack) {
    InitGlobal(stack->GetInt(0), stack->GetInt(1));
    return 0;
}
int32_t VMCoreCustom::ISetGlobal(VMNativeStack* stack) {
    SetGlobal(stack->GetInt(0), stack->GetInt(1));
    return 0;
}
int32_t VMCoreCustom::IGetGlobal(VMNativeStack* stack) { return GetGlobal(stack->GetInt(0)); }
int32_t VMCoreCustom::IRand(VMNativeStack* stack) { return Rand(stack->GetInt(0)); }

void VMCoreCustom::RegisterGlobalNatives(VMNativeTable& table) {
    table.Register({
        {107, IInitGlobal, "IInitGlobal"},
        {108, ISetGlobal, "ISetGlobal"},
        {109, IGetGlobal, "IGetGlobal"},
        {177, IRand, "IRand"},
    });
}

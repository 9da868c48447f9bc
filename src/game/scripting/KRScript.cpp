#include "game/scripting/KRScript.h"

#include "engine/QLError.h"
#include "script/VMCore.h"
#include "script/VMHandleRegistry.h"

namespace {
const char* const kSource = "game/KRScript";
}

KRElement* KRScript::pScriptThis = nullptr;

int32_t KRScript::ElementWord(const KRElement* element, const char* event) {
    if (element == nullptr) return 0;
    uint32_t handle = VMHandleRegistry::GetHandle(VMhandleKind::Element, element);
    if (handle == 0)
        QLError(false, kSource, __LINE__, "Script event %s: an element without a script handle is passed as none.",
                event);
    return static_cast<int32_t>(handle);
}

int32_t KRScript::RaiseEvent(VMCore* machine, const char* event, std::initializer_list<int32_t> arguments) {
    if (machine == nullptr) {
        QLError(false, kSource, __LINE__, "Script event %s raised on an object without a script machine; 0 is returned.",
                event);
        return 0;
    }
    return machine->CallEvent(event, arguments);
}

/*
 * Keeps a two-way link between 32-bit handles and the raw object pointers they stand for. The two
 * static maps mirror each other: Register adds to both, the two unregister calls remove from both
 * whichever side they start from, and Clear empties both. The registry never deletes an object, so
 * the owner must unregister it before destroying it, or Resolve would go on handing out the old
 * pointer.
 */
#include "script/VMHandleRegistry.h"

#include "engine/QLError.h"

namespace {
const char* const kSource = "script/VMHandleRegistry";
}

std::unordered_map<uint32_t, void*> VMHandleRegistry::mmapObjects;
std::unordered_map<const void*, uint32_t> VMHandleRegistry::mmapHandles;

uint32_t VMHandleRegistry::MakeHandle(VMhandleKind kind, uint32_t number) {
    // Refusing None keeps 0 free as the null handle. A larger number would spill into the kind
    // bits: Location with number 0x10000000 would come out as 0x30000000, which reads as
    // SoundSource number 0.
    if (kind == VMhandleKind::None || number > kMaxNumber) return 0;
    // Element with number 5 gives 1 << 28 | 5, that is 0x10000005.
    return uint32_t{static_cast<uint8_t>(kind)} << kNumberBits | number;
}

VMhandleKind VMHandleRegistry::GetKind(uint32_t handle) { return static_cast<VMhandleKind>(handle >> kNumberBits); }

uint32_t VMHandleRegistry::GetNumber(uint32_t handle) { return handle & kMaxNumber; }

uint32_t VMHandleRegistry::Register(VMhandleKind kind, uint32_t number, void* object) {
    uint32_t handle = MakeHandle(kind, number);
    if (object == nullptr || handle == 0) {
        QLError(false, kSource, __LINE__, "Script handles: cannot register object number %u of kind %u.", number,
                static_cast<unsigned>(kind));
        return 0;
    }
    // Both sides are checked to keep the link one to one. An object under two handles would have
    // only one of them in mmapHandles, and UnregisterObject would leave the other resolving.
    if (mmapObjects.count(handle) != 0 || mmapHandles.count(object) != 0) {
        QLError(false, kSource, __LINE__,
                "Script handles: object number %u of kind %u is registered twice; the second is refused.", number,
                static_cast<unsigned>(kind));
        return 0;
    }
    mmapObjects.emplace(handle, object);
    mmapHandles.emplace(object, handle);
    return handle;
}

bool VMHandleRegistry::Unregister(uint32_t handle) {
    auto it = mmapObjects.find(handle);
    if (it == mmapObjects.end()) return false;
    // The reverse entry goes first, because its key is read through the iterator that the next
    // line invalidates.
    mmapHandles.erase(it->second);
    mmapObjects.erase(it);
    return true;
}

bool VMHandleRegistry::UnregisterObject(const void* object) {
    auto it = mmapHandles.find(object);
    if (it == mmapHandles.end()) return false;
    mmapObjects.erase(it->second);
    mmapHandles.erase(it);
    return true;
}

void* VMHandleRegistry::Resolve(uint32_t handle, VMhandleKind kind) {
    // The kind must match because ResolveAs casts the result without a check of its own: a
    // Location handle must not come back as an element.
    if (handle == 0 || GetKind(handle) != kind) return nullptr;
    auto it = mmapObjects.find(handle);
    return it == mmapObjects.end() ? nullptr : it->second;
}

uint32_t VMHandleRegistry::GetHandle(VMhandleKind kind, const void* object) {
    if (object == nullptr) return 0;
    auto it = mmapHandles.find(object);
    if (it == mmapHandles.end() || GetKind(it->second) != kind) return 0;
    return it->second;
}

int VMHandleRegistry::Count() { return static_cast<int>(mmapObjects.size()); }

void VMHandleRegistry::Clear() {
    mmapObjects.clear();
    mmapHandles.clear();
}

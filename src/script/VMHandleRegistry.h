// Script words are 32 bits, so scripts never hold pointers: an object that
// scripts may name (an element, a location, a sound source) is registered
// under a kind and a stable number (an element's creation number, a
// location's id), and scripts hold the handle made of the two. A handle
// from a script or a save is only ever looked up here, so a forged or stale
// one resolves to nothing, and a saved handle resolves again once the
// loaded objects have registered under their numbers.
#pragma once

#include <cstdint>
#include <unordered_map>

enum class VMhandleKind : uint8_t {
    None = 0,
    Element = 1,
    Location = 2,
    SoundSource = 3,
};

class VMHandleRegistry {
public:
    // The kind sits in the top 4 bits, the number in the low 28; 0 is the
    // null handle.
    static constexpr int kNumberBits = 28;
    static constexpr uint32_t kMaxNumber = (1u << kNumberBits) - 1;

    // 0 for kind None or a number above kMaxNumber.
    static uint32_t MakeHandle(VMhandleKind kind, uint32_t number);
    static VMhandleKind GetKind(uint32_t handle);
    static uint32_t GetNumber(uint32_t handle);

    // Registers object under kind and number; returns its handle, or 0
    // (reported) for a null object, a bad kind or number, a handle already
    // taken or an object already registered.
    static uint32_t Register(VMhandleKind kind, uint32_t number, void* object);
    static bool Unregister(uint32_t handle);
    // Forgets the object, whatever its handle.
    static bool UnregisterObject(const void* object);
    // The object of a handle when it is registered with that kind, else null.
    static void* Resolve(uint32_t handle, VMhandleKind kind);
    template <class T>
    static T* ResolveAs(uint32_t handle, VMhandleKind kind) {
        return static_cast<T*>(Resolve(handle, kind));
    }
    // The handle of a registered object of that kind; 0 for null or unknown.
    static uint32_t GetHandle(VMhandleKind kind, const void* object);
    static int Count();
    // Every handle with its object, in no order.
    static const std::unordered_map<uint32_t, void*>& Entries() { return mmapObjects; }
    // Forgets everything (at the end of a level).
    static void Clear();

private:
    static std::unordered_map<uint32_t, void*> mmapObjects;
    static std::unordered_map<const void*, uint32_t> mmapHandles;
};

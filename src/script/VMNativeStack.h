// The argument block handed to a native function: six 4-byte words filled
// by NativeParam in order, and the count of bytes pushed.
#pragma once

#include <cstdint>
#include <cstring>

#include "script/VMHandleRegistry.h"

class VMCore;

class VMNativeStack {
public:
    static constexpr int32_t kMaxArguments = 6;
    static constexpr int32_t kSize = 4 * kMaxArguments;

    explicit VMNativeStack(VMCore* machine) : mpMachine(machine) {}

    // The k-th argument word (k from 0); 0 for k outside the block.
    int32_t GetInt(int k) const {
        if (k < 0 || k >= kMaxArguments) return 0;
        int32_t value;
        std::memcpy(&value, mabBlock + 4 * k, 4);
        return value;
    }
    uint32_t GetWord(int k) const { return static_cast<uint32_t>(GetInt(k)); }
    float GetFloat(int k) const {
        uint32_t bits = GetWord(k);
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    bool GetBool(int k) const { return GetInt(k) != 0; }
    // The registered object that argument k names, null when the word is
    // not a live handle of that kind.
    void* GetObject(int k, VMhandleKind kind) const { return VMHandleRegistry::Resolve(GetWord(k), kind); }

    // Appends one word; false when six are already pushed.
    bool Push(const uint8_t* word) {
        if (mlCount > kSize - 4) return false;
        std::memcpy(mabBlock + mlCount, word, 4);
        mlCount += 4;
        return true;
    }
    void Reset() { mlCount = 0; }
    int32_t GetCount() const { return mlCount; }
    const uint8_t* GetBlock() const { return mabBlock; }
    // The machine whose script called the native.
    VMCore* GetMachine() const { return mpMachine; }

private:
    uint8_t mabBlock[kSize] = {};
    int32_t mlCount = 0;
    VMCore* mpMachine;
};

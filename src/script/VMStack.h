// The pending parameter block and the activation records of one machine.
#pragma once

#include <cstdint>

#include "engine/QLListAutoDelete.h"
#include "script/VMActivationRecord.h"
#include "script/VMArray.h"

class VMStack {
public:
    // The pending block never grows beyond this: a script that pushes
    // parameters in a loop without calling is stopped.
    static constexpr int32_t kMaxPendingBytes = 65536;

    // Moves the pending block into a new record on top of the stack.
    void NewActivationRecord(int32_t returnAddress, int32_t volatileSize);
    // Removes the current record and returns its return address (-1 when
    // there is none).
    int32_t DeleteActivationRecord();
    // Appends count bytes to the pending block; 0 when it would grow beyond
    // kMaxPendingBytes (nothing is appended then).
    int32_t PushParameter(const void* bytes, int32_t count);
    // The byte at offset of the current record's parameters (unchecked).
    uint8_t* GetParameter(int32_t offset) { return mpCurrent->mParameters.GetPtr(offset); }
    void DropPendingParameters() { mPending.Release(); }

    VMActivationRecord* GetCurrent() { return mpCurrent; }
    // The record below the current one, or null.
    VMActivationRecord* GetCaller();
    int Count() const { return mlistRecords.Count(); }
    int32_t GetPendingSize() const { return mPending.Size(); }

private:
    VMArray mPending;
    QLListAutoDelete<VMActivationRecord*> mlistRecords;
    VMActivationRecord* mpCurrent = nullptr;
};

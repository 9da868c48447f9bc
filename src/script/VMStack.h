// The pending parameter block and the activation records of one machine.
// Records and their areas are kept from call to call, so a call allocates
// nothing once the machine has been as deep before.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "script/VMActivationRecord.h"
#include "script/VMArray.h"

class VMStack {
public:
    // The pending block never grows beyond this: a script that pushes
    // parameters in a loop without calling is stopped.
    static constexpr int32_t kMaxPendingBytes = 65536;

    // Moves the pending block into a new record on top of the stack.
    void NewActivationRecord(int32_t returnAddress, int32_t volatileSize) {
        if (static_cast<size_t>(mlCount) == mvectorRecords.size()) AddRecord();
        VMActivationRecord* record = mvectorRecords[static_cast<size_t>(mlCount++)].get();
        record->mParameters.Swap(mPending);
        mPending.Clear();
        record->mlReturnSlot = 0;
        record->mlReturnAddress = returnAddress;
        record->mVolatile.Reset(volatileSize);
        record->mTemporary.Clear();
        mpCurrent = record;
    }
    // Removes the current record and returns its return address (-1 when
    // there is none).
    int32_t DeleteActivationRecord() {
        if (mpCurrent == nullptr) return -1;
        const int32_t returnAddress = mpCurrent->mlReturnAddress;
        --mlCount;
        mpCurrent = mlCount > 0 ? mvectorRecords[static_cast<size_t>(mlCount) - 1].get() : nullptr;
        return returnAddress;
    }
    // Appends count bytes to the pending block; 0 when it would grow beyond
    // kMaxPendingBytes (nothing is appended then).
    int32_t PushParameter(const void* bytes, int32_t count) {
        if (count <= 0) return 1;
        if (count > kMaxPendingBytes - mPending.Size()) return 0;
        if (!mPending.AppendInPlace(bytes, count)) Grow(bytes, count);
        return 1;
    }
    // The byte at offset of the current record's parameters (unchecked).
    uint8_t* GetParameter(int32_t offset) { return mpCurrent->mParameters.GetPtr(offset); }
    void DropPendingParameters() { mPending.Clear(); }
    // With no record in use: frees the records and blocks beyond what an
    // ordinary script keeps using, after a deep or large call.
    void Trim();

    VMActivationRecord* GetCurrent() { return mpCurrent; }
    // The record below the current one, or null.
    VMActivationRecord* GetCaller() { return mlCount >= 2 ? mvectorRecords[static_cast<size_t>(mlCount) - 2].get() : nullptr; }
    int Count() const { return mlCount; }
    int32_t GetPendingSize() const { return mPending.Size(); }

private:
    void AddRecord();
    void Grow(const void* bytes, int32_t count);

    VMArray mPending;
    std::vector<std::unique_ptr<VMActivationRecord>> mvectorRecords;  // the first mlCount are in use
    int mlCount = 0;
    VMActivationRecord* mpCurrent = nullptr;
};

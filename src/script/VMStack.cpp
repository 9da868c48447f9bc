/*
 * Holds the less frequent work of the machine's stack: adding a record at a new depth, enlarging
 * the pending block and giving memory back.
 */
#include "script/VMStack.h"

namespace {
// What Trim keeps: records for this depth, blocks up to this size.
constexpr size_t kKeptRecords = 16;
constexpr int32_t kKeptBytes = 4096;
}  // namespace

void VMStack::AddRecord() { mvectorRecords.push_back(std::make_unique<VMActivationRecord>()); }

// PushParameter has already checked the limit, so size + count stays within kMaxPendingBytes.
void VMStack::Grow(const void* bytes, int32_t count) {
    const int32_t size = mPending.Size();
    mPending.Resize(size + count, true);
    mPending.Set(size, bytes, count);
}

void VMStack::Trim() {
    // With no record in use mpCurrent is null, so dropping records cannot leave it dangling.
    if (mlCount != 0) return;
    mPending.Trim(kKeptBytes);
    if (mvectorRecords.size() > kKeptRecords) mvectorRecords.resize(kKeptRecords);
    for (auto& record : mvectorRecords) {
        for (VMArray* area : {&record->mParameters, &record->mVolatile, &record->mTemporary}) {
            area->Clear();
            area->Trim(kKeptBytes);
        }
    }
}

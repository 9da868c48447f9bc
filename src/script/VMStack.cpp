#include "script/VMStack.h"

void VMStack::NewActivationRecord(int32_t returnAddress, int32_t volatileSize) {
    auto* record = new VMActivationRecord;
    record->mParameters = std::move(mPending);
    record->mlReturnAddress = returnAddress;
    record->mVolatile.Resize(volatileSize, false);
    mlistRecords.InsertLast(record);
    mpCurrent = record;
}

int32_t VMStack::DeleteActivationRecord() {
    if (mpCurrent == nullptr) return -1;
    int32_t returnAddress = mpCurrent->mlReturnAddress;
    mlistRecords.Delete(mlistRecords.Count() - 1);
    mpCurrent = mlistRecords.IsEmpty() ? nullptr : mlistRecords[mlistRecords.Count() - 1];
    return returnAddress;
}

int32_t VMStack::PushParameter(const void* bytes, int32_t count) {
    int32_t size = mPending.Size();
    if (count <= 0) return 1;
    if (count > kMaxPendingBytes - size) return 0;
    mPending.Resize(size + count, true);
    mPending.Set(size, bytes, count);
    return 1;
}

VMActivationRecord* VMStack::GetCaller() {
    int count = mlistRecords.Count();
    return count >= 2 ? mlistRecords[count - 2] : nullptr;
}

#include "game/spatial/KRpathOpenList.h"

#include <cstring>

void KRpathOpenList::Add(KRpathGraphNode* node) {
    const float key = node->mfTotalEstimate;
    const size_t end = mEntries.size();
    // The node's own entries answer the walk whatever key they still hold:
    // its estimate is the one being compared.
    size_t at = mHead;
    while (at < end && mEntries[at].mfKey < key && mEntries[at].mpNode != node) ++at;
    // Its entries further on take the estimate it has now.
    if (node->muwOpenEntries != 0) {
        uint16_t left = node->muwOpenEntries;
        for (size_t i = at; i < end && left != 0; ++i)
            if (mEntries[i].mpNode == node) {
                mEntries[i].mfKey = key;
                --left;
            }
    }
    if (at < end && at > mHead && mEntries[at].mpNode == node) return;
    ++node->muwOpenEntries;
    // Room is made on whichever side moves fewer entries.
    if (mHead > 0 && at - mHead <= end - at) {
        std::memmove(mEntries.data() + mHead - 1, mEntries.data() + mHead, (at - mHead) * sizeof(Entry));
        --mHead;
        mEntries[at - 1] = {key, node};
        return;
    }
    mEntries.push_back({});
    std::memmove(mEntries.data() + at + 1, mEntries.data() + at, (end - at) * sizeof(Entry));
    mEntries[at] = {key, node};
}

KRpathGraphNode* KRpathOpenList::TakeFirst() {
    KRpathGraphNode* node = mEntries[mHead++].mpNode;
    --node->muwOpenEntries;
    if (mHead == mEntries.size()) {
        mEntries.clear();
        mHead = 0;
    }
    return node;
}

void KRpathOpenList::Destroy() {
    for (size_t i = mHead; i < mEntries.size(); ++i) mEntries[i].mpNode->muwOpenEntries = 0;
    mEntries.clear();
    mHead = 0;
}

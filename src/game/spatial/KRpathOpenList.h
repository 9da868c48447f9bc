// The search's open nodes, in one growing array. Each entry keeps its
// node's total estimate beside it, so the walk that finds where a node goes
// reads one array. The order is the one a sorted list walked from its head
// gives: a node goes before the first entry whose node's estimate is not
// smaller, and stays where it is when the walk reaches the node itself past
// the head. A node can so be queued twice; its later entry is taken again.
#pragma once

#include <cstdint>
#include <vector>

#include "game/spatial/KRpathGraphNode.h"

class KRpathOpenList {
public:
    // Queues the node by its current mfTotalEstimate.
    void Add(KRpathGraphNode* node);
    // Takes the first entry off; the list must not be empty.
    KRpathGraphNode* TakeFirst();
    // Empties the list and clears its nodes' entry counts.
    void Destroy();

    bool IsEmpty() const { return mHead == mEntries.size(); }
    int Count() const { return static_cast<int>(mEntries.size() - mHead); }
    KRpathGraphNode* operator[](int i) const { return mEntries[mHead + static_cast<size_t>(i)].mpNode; }

private:
    struct Entry {
        float mfKey;  // the node's estimate, kept current
        KRpathGraphNode* mpNode;
    };
    std::vector<Entry> mEntries;  // [mHead, end) are queued
    size_t mHead = 0;
};

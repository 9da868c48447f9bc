/*
 * Compares the engine's list and pool allocator with simpler ways of doing the same work. The list
 * is filled once outside the timed loop, then read by rising index, by iterator and by scattered
 * index. The pool is timed handing out records and dropping them all at once, against new and
 * delete for equal counts.
 */
#include "engine/QLItemAllocator.h"
#include "engine/QLList.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

QLList<int> MakeList(int count) {
    QLList<int> list;
    for (int i = 0; i < count; ++i)
        list.InsertLast(i);
    return list;
}

// Callers visit lists by increasing index; the cached cursor should make
// this linear rather than quadratic.
void BM_ListIndexedWalk(benchmark::State& state) {
    const QLList<int> list = MakeList(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        long sum = 0;
        for (int i = 0; i < list.Count(); ++i)
            sum += list[i];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
// Sizes run 64, 512, 4096 and 32768; Complexity() fits a growth curve to them using the N set
// above, so a quadratic walk would show up in the report.
BENCHMARK(BM_ListIndexedWalk)->RangeMultiplier(8)->Range(64, 32768)->Complexity();

// The same visit through iterators, as the floor to compare with.
void BM_ListIteratorWalk(benchmark::State& state) {
    const QLList<int> list = MakeList(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        long sum = 0;
        for (int value : list)
            sum += value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListIteratorWalk)->RangeMultiplier(8)->Range(64, 32768);

// Scattered indices: each access walks from the nearest known node.
void BM_ListScatteredAccess(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const QLList<int> list = MakeList(count);
    unsigned index = 0;
    for (auto _ : state) {
        // Unsigned arithmetic wraps, and the remainder keeps the index below count: for 64
        // elements the sequence starts 57, 62. The same sequence comes up in every run.
        index = (index * 1103515245u + 12345u) % static_cast<unsigned>(count);
        benchmark::DoNotOptimize(list[static_cast<int>(index)]);
    }
}
BENCHMARK(BM_ListScatteredAccess)->RangeMultiplier(8)->Range(64, 4096);

// A record about the size of a renderer span event.
struct Record {
    float x0, x1, y;
    int edge;
    Record* pNext;
};

constexpr unsigned kItemsPerBlock = 500;

void BM_AllocatorAllocThenFreeAll(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    // Built outside the timed loop, so the rounds share one pool and its construction is not
    // measured.
    QLItemAllocator<Record> pool(kItemsPerBlock);
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            Record* p = pool.AllocMem();
            p->edge = i;
            benchmark::DoNotOptimize(p);
        }
        pool.FreeAll();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AllocatorAllocThenFreeAll)->Arg(100)->Arg(500)->Arg(2000)->Arg(5000);

void BM_NewThenDelete(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<Record*> records;
    // Room for a full round up front, so push_back never reallocates inside the timed loop.
    records.reserve(static_cast<size_t>(count));
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            Record* p = new Record;
            p->edge = i;
            benchmark::DoNotOptimize(p);
            records.push_back(p);
        }
        for (Record* p : records)
            delete p;
        // Keeps the capacity but drops the dead pointers; left in place, they would be deleted
        // again next round.
        records.clear();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_NewThenDelete)->Arg(100)->Arg(500)->Arg(2000)->Arg(5000);

}  // namespace

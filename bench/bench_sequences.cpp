// The command pipeline: the load fix-up of a saved game's pipeline, and
// the manager's tick draining its go-queue.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/QLFile.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KREngine.h"

namespace {

// An actor that takes every element and runs it.
class BenchActor : public KRElementActor {
public:
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    bool Hourglass() override { return true; }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
    int Instruct(KRSequenceElement* element) override {
        ++mlInstructed;
        return element != nullptr;
    }
    long mlInstructed = 0;
};

// The scratch working folder, made once per run.
void EnterScratchFolder() {
    static const bool entered = [] {
        namespace fs = std::filesystem;
        const fs::path folder = fs::temp_directory_path() / ("vardello-bench-sequences-" + std::to_string(getpid()));
        fs::create_directories(folder);
        fs::current_path(folder);
        QLFile::AddAlternatePath("");
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(std::filesystem::current_path(), ec);
        });
        return true;
    }();
    (void)entered;
}

struct Level {
    Level() {
        EnterScratchFolder();
        actor = new BenchActor;
        engine.marrayElements.InsertLast(actor);
    }
    KREngine engine{nullptr, nullptr, KREngine::Made::kWithoutLevel};
    KRSequenceManager* manager = new KRSequenceManager;
    BenchActor* actor;
    ~Level() { delete manager; }
};

// Sequences of four elements in two steps with three orders each, every
// first element postponed behind the previous sequence's and relayed to
// it, as a busy level's saved game holds them.
void Fill(KRSequenceManager& manager, KRElement* subject, int sequences) {
    KRSequenceElement* previous = nullptr;
    for (int s = 0; s < sequences; ++s) {
        auto* sequence = new KRSequence;
        for (uint16_t step : {1, 1, 2, 2}) {
            auto* element = new KRSequenceElement;
            element->AsGenericMove(step, KRcommandMove, subject, QLGeoPoint2D(s, step), 3, nullptr, 8.0f, false, true);
            for (uint32_t kind : {3u, 5u, 9u}) {
                auto* order = new KROrder;
                order->meKind = kind;
                element->InsertOrderAsLast(order);
            }
            element->AppendToSequence(sequence);
        }
        manager.mlstSequences.InsertLast(sequence);
        if (previous != nullptr) {
            previous->mpPostponed = sequence->mlstElements[0];
            sequence->mlstElements[0]->mpRelay = previous;
        }
        previous = sequence->mlstElements[0];
    }
}

// 2,000 sequences of 4 elements of 3 orders read back from their saved
// section: the fix-up alone is timed, the reading that records the
// references is not.
void BM_LoadFixUp(benchmark::State& state) {
    Level level;
    Fill(*level.manager, level.actor, static_cast<int>(state.range(0)));
    {
        QLFile out("pipeline.sav", QLFile::kWriteNew);
        out.mlVersion = 295;
        if (!level.manager->Serialize(out)) state.SkipWithError("the pipeline was not written");
    }
    for (auto _ : state) {
        state.PauseTiming();
        QLFile in("pipeline.sav", QLFile::kRead);
        in.mlVersion = 295;
        if (!level.manager->Serialize(in)) state.SkipWithError("the pipeline was not read");
        state.ResumeTiming();
        benchmark::DoNotOptimize(level.manager->SetAllPreSerializedPointers());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 4);
}
BENCHMARK(BM_LoadFixUp)->Arg(2000)->Unit(benchmark::kMillisecond);

// One tick's drain of 1,000 queued elements of one-element sequences.
void BM_DrainGoQueue(benchmark::State& state) {
    Level level;
    const int count = static_cast<int>(state.range(0));
    std::vector<KRSequenceElement*> queued;
    for (int i = 0; i < count; ++i) {
        auto* element = new KRSequenceElement;
        element->AsInteraction(1, KRcommandTurn, level.actor, nullptr, 3, 0, 0);
        level.manager->LaunchSequenceElement(element);
        queued.push_back(element);
    }
    for (auto _ : state) {
        state.PauseTiming();
        level.manager->mlstToGo.Destroy();
        for (KRSequenceElement* element : queued) level.manager->mlstToGo.InsertLast(element);
        state.ResumeTiming();
        level.manager->Hourglass();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DrainGoQueue)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

// The villains' calm tick: 100 villains on duty among BM_EngineTick's
// 1,000 elements, each thinking one stimulus a tick (a noise, then a
// timer), with their periodic work on the ticks their phase falls on.
// Beside it, in the same run, the plain tick of the 1,000 elements.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchEngineTick.h"
#include "game/level/KREngine.h"
#include "game/level/KRnoise.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/npc/KRStimulus.h"
#include "game/villain/KRElementActorNPCVillain.h"

namespace {

constexpr int kVillains = 100;
// The engine's tick: 25 a second.
constexpr double kTickMilliseconds = 40.0;

// A villain standing at its post, drawing nothing; a villain that goes to
// look walks and runs on the spot.
class CalmVillain : public KRElementActorNPCVillain {
public:
    explicit CalmVillain(const QLGeoPoint2D& post) {
        for (uint32_t animation : {0u, 3u, 5u}) AddStandingRows(*mpSprite, animation);
        mpSprite->SetPositionMap(post);
        mpSprite->ComputePositionAll();
        mpSprite->mfDisplayOrder = post.y;
        mposPost.mfX = post.x;
        mposPost.mfY = post.y;
    }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
};

// A shot heard from 100 units off, at volume 100.
KRStimulus HeardNoise(const KRElementActorNPCVillain& villain) {
    KRStimulus stimulus(3, KRStimulus::kNoise);
    stimulus.mnoise.mulType = 2;
    stimulus.mnoise.muwVolume = 100;
    stimulus.mnoise.mposition.mfX = villain.mpSprite->mPositionMap.x + 100.0f;
    stimulus.mnoise.mposition.mfY = villain.mpSprite->mPositionMap.y;
    return stimulus;
}

// The figures every villain tick gives: its mean tick, the reference, the
// villains' part and their share of the 40 ms tick, and the ratio.
void SetTickFigures(benchmark::State& state, double ticked, double plain) {
    const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
    const double perTick = ticked / n;
    state.counters["ms_per_tick"] = perTick;
    state.counters["reference_ms"] = plain;
    state.counters["villains_ms"] = perTick - plain;
    state.counters["share"] = (perTick - plain) / kTickMilliseconds;
    state.counters["ratio"] = plain > 0.0 ? (perTick - plain) / plain : 0.0;
}

// ms_per_tick is the tick with the villains, villains_ms their part of it,
// share that part of the 40 ms tick (goal: at most 0.01), ratio the
// villains' part over the plain tick (reference_ms), all in processor time.
void BM_VillainsCalmTick(benchmark::State& state) {
    const TickBenchFrame frame;
    const double plain = PlainTickMilliseconds();
    double ticked = 0.0;
    int curious = 0;
    {
        KREngine engine;
        AddTickElements(engine);
        std::vector<CalmVillain*> villains;
        for (int i = 0; i < kVillains; ++i) {
            auto* villain = new CalmVillain(
                QLGeoPoint2D(static_cast<float>(150 + (i % 10) * 370), static_cast<float>(120 + (i / 10) * 280)));
            engine.marrayElements.InsertLast(villain);
            villains.push_back(villain);
        }
        KRArtificialIntelligence::mlistStaticStimulusQueue.Destroy();
        uint32_t tick = 0;
        for (auto _ : state) {
            const double start = ThreadMilliseconds();
            for (CalmVillain* villain : villains) {
                KRStimulus stimulus = (tick & 1) == 0 ? HeardNoise(*villain) : KRStimulus(8);
                stimulus.mpAddressee = villain;
                benchmark::DoNotOptimize(villain->Think(stimulus));
            }
            benchmark::DoNotOptimize(engine.PerformHourglass());
            ticked += ThreadMilliseconds() - start;
            ++tick;
        }
        for (CalmVillain* villain : villains) curious += villain->marrCuriosity[0] != 0 ? 1 : 0;
        KRArtificialIntelligence::mlistStaticStimulusQueue.Destroy();
        state.SetItemsProcessed(state.iterations() * (1000 + kVillains));
    }
    SetTickFigures(state, ticked, plain);
    // The villains that heard the noises: the thinks got through.
    state.counters["curious"] = curious;
}
BENCHMARK(BM_VillainsCalmTick)->Unit(benchmark::kMillisecond);

// A villain that counts the comrade-in-trouble thinks it is handed.
class TroubledVillain : public CalmVillain {
public:
    using CalmVillain::CalmVillain;
    bool Think(KRStimulus& stimulus) override {
        if (stimulus.mulKind == kComradeInTrouble) ++mThinks;
        return CalmVillain::Think(stimulus);
    }
    int mThinks = 0;
};

// Villains in trouble: 100 villains 100 units apart, each hearing a shot
// a tick and calling the comrades near him or seeing him (IAmInTrouble),
// who think at once, nested in his call. Each starts the tick on duty.
// The counters read as BM_VillainsCalmTick's (goal: a share of at most
// 0.025, 1 ms); reached is the comrades' thinks a tick. The turns the
// villains are sent into do not end on these sprites and pile up in the
// sequence manager, so a run is 25 ticks from a fresh level.
void BM_VillainsTroubleTick(benchmark::State& state) {
    const TickBenchFrame frame;
    const double plain = PlainTickMilliseconds();
    double ticked = 0.0;
    double reached = 0.0;
    {
        KREngine engine;
        AddTickElements(engine);
        auto* attacker = new StillElement;
        attacker->mpSprite->SetPositionMap(QLGeoPoint2D(600.0f, 570.0f));
        engine.marrayElements.InsertLast(attacker);
        std::vector<TroubledVillain*> villains;
        for (int i = 0; i < kVillains; ++i) {
            auto* villain = new TroubledVillain(
                QLGeoPoint2D(static_cast<float>(150 + (i % 10) * 100), static_cast<float>(120 + (i / 10) * 100)));
            engine.marrayElements.InsertLast(villain);
            villains.push_back(villain);
        }
        KRArtificialIntelligence::mlistStaticStimulusQueue.Destroy();
        for (auto _ : state) {
            for (TroubledVillain* villain : villains) {
                villain->mulAIState = 2;
                villain->mulSubstate = 128;
                villain->muwTaskPriority = 0;
                villain->mThinks = 0;
            }
            const double start = ThreadMilliseconds();
            for (TroubledVillain* villain : villains) {
                KRStimulus stimulus = HeardNoise(*villain);
                stimulus.mpAddressee = villain;
                benchmark::DoNotOptimize(villain->Think(stimulus));
                villain->IAmInTrouble(attacker);
            }
            benchmark::DoNotOptimize(engine.PerformHourglass());
            ticked += ThreadMilliseconds() - start;
            for (TroubledVillain* villain : villains) reached += villain->mThinks;
        }
        KRArtificialIntelligence::mlistStaticStimulusQueue.Destroy();
        state.SetItemsProcessed(state.iterations() * (1000 + kVillains));
    }
    SetTickFigures(state, ticked, plain);
    state.counters["reached"] = reached / (state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0);
}
BENCHMARK(BM_VillainsTroubleTick)->Unit(benchmark::kMillisecond)->Iterations(25);

}  // namespace

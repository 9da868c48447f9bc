// The villains' calm tick: 100 villains on duty among BM_EngineTick's
// 1,000 elements, each thinking one stimulus a tick (a noise, then a
// timer), with their periodic work on the ticks their phase falls on.
// Beside it, in the same run, the plain tick of the 1,000 elements.
// Also the trouble tick of 10 to 200 villains calling their comrades, the
// fight tick, in which a sixth of 10 to 200 villains take the battle
// decisions against 6 enemies; the firefight tick of 100 villains
// menacing, fighting and berserk; and the periodic pass of 100 villains.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchEngineTick.h"
#include "game/level/KREngine.h"
#include "game/level/KRnoise.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/npc/KRStimulus.h"
#include "game/spatial/KRSeekPoint.h"
#include "game/villain/KRElementActorNPCVillain.h"
// The fight tick.
#include "game/actors/KRElementActorHuman.h"
// The firefight tick.
#include "game/characters/KRElementActorPC.h"

namespace {

constexpr int kVillains = 100;
// The engine's tick: 25 a second.
constexpr double kTickMilliseconds = 40.0;

// A villain standing at its post, drawing nothing; a villain that goes to
// look walks and runs on the spot, and looks around there (103).
class CalmVillain : public KRElementActorNPCVillain {
public:
    explicit CalmVillain(const QLGeoPoint2D& post) {
        for (uint32_t animation : {0u, 3u, 5u, 103u}) AddStandingRows(*mpSprite, animation);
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

// The 100 villains at their posts on a grid of 10 by 10 over the map.
std::vector<CalmVillain*> AddPostedVillains(KREngine& engine) {
    std::vector<CalmVillain*> villains;
    for (int i = 0; i < kVillains; ++i) {
        auto* villain = new CalmVillain(
            QLGeoPoint2D(static_cast<float>(150 + (i % 10) * 370), static_cast<float>(120 + (i / 10) * 280)));
        engine.marrayElements.InsertLast(villain);
        villains.push_back(villain);
    }
    return villains;
}

// Villain i of squads of ten, two rows of five `spacing` apart, the squads
// `pitchX` and `pitchY` apart in rows of `columns`: far enough apart that a
// villain's calls reach his own squad only, so each has the same comrades
// around him however many villains there are.
QLGeoPoint2D SquadPost(int i, float spacing, float pitchX, float pitchY, int columns) {
    const int squad = i / 10, place = i % 10;
    return QLGeoPoint2D(150.0f + static_cast<float>(squad % columns) * pitchX + static_cast<float>(place % 5) * spacing,
                        150.0f + static_cast<float>(squad / columns) * pitchY + static_cast<float>(place / 5) * spacing);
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
        KREngine engine(nullptr, nullptr, KREngine::Made::kWithoutLevel);
        AddTickElements(engine);
        const std::vector<CalmVillain*> villains = AddPostedVillains(engine);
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
            // Read right after a noise: the periodic pass lets curiosity fade.
            if ((tick & 1) == 0) {
                curious = 0;
                for (CalmVillain* villain : villains) curious += villain->marrCuriosity[0] != 0 ? 1 : 0;
            }
            ++tick;
        }
        KRArtificialIntelligence::mlistStaticStimulusQueue.Destroy();
        state.SetItemsProcessed(state.iterations() * (1000 + kVillains));
    }
    SetTickFigures(state, ticked, plain);
    // The villains that heard the last noise: the thinks got through.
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

// Villains in trouble: 10 to 200 villains (the argument) in squads of ten
// 100 units apart, who see 400 units far, each hearing a shot a tick and
// calling the comrades near him or seeing him (IAmInTrouble), who think at
// once, nested in his call. Each starts the tick on duty. The counters read as BM_VillainsCalmTick's
// (goal for 100: a share of at most 0.025, 1 ms); us_per_villain is the
// villains' part over their number, which stays flat as they grow (the
// calls look only at the comrades near the caller); reached is the
// comrades' thinks a tick. The turns the villains are sent into do not end
// on these sprites and pile up in the sequence manager, so a run is 25
// ticks from a fresh level.
void BM_VillainsTroubleTick(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const TickBenchFrame frame;
    const uint16_t savedRadius = KRArtificialIntelligence::muwStandardViewPolygonRadius;
    KRArtificialIntelligence::muwStandardViewPolygonRadius = 400;
    const double plain = PlainTickMilliseconds();
    double ticked = 0.0;
    double reached = 0.0;
    {
        KREngine engine(nullptr, nullptr, KREngine::Made::kWithoutLevel);
        AddTickElements(engine);
        auto* attacker = new StillElement;
        attacker->mpSprite->SetPositionMap(QLGeoPoint2D(600.0f, 570.0f));
        engine.marrayElements.InsertLast(attacker);
        std::vector<TroubledVillain*> villains;
        for (int i = 0; i < count; ++i) {
            auto* villain = new TroubledVillain(SquadPost(i, 100.0f, 900.0f, 400.0f, 4));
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
        state.SetItemsProcessed(state.iterations() * (1000 + count));
    }
    KRArtificialIntelligence::muwStandardViewPolygonRadius = savedRadius;
    SetTickFigures(state, ticked, plain);
    state.counters["us_per_villain"] = state.counters["villains_ms"] * 1000.0 / count;
    state.counters["reached"] = reached / (state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0);
}
BENCHMARK(BM_VillainsTroubleTick)->Arg(10)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(25);

// The fight tick: 10 to 200 villains fighting 6 enemies among the 1,000 elements;
// each villain decides every 6 ticks, so a sixth of them take the battle
// decisions each tick.
class BenchEnemy : public KRElementActorHuman {
public:
    explicit BenchEnemy(const QLGeoPoint2D& at) {
        mulType = KRelementTypePC;
        mswLifePoints = 100;
        AddStandingRows(*mpSprite);
        mpSprite->SetPositionMap(at);
        mpSprite->ComputePositionAll();
        mpSprite->mfDisplayOrder = at.y;
    }
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
};

// 10 to 200 villains (the argument) in squads of ten 60 units apart, each
// squad alone in its villains' boxes. ms_per_tick
// is the tick with the deciding villains, decide_ms their part of it (goal
// for 100: at most 0.4), us_per_decision that part over the calls, which
// stays flat as the villains grow (a call looks only at the comrades in
// its box), share that part of the 40 ms tick, ratio it over the plain
// tick (reference_ms), all in processor time; decisions counts the calls a
// tick.
void BM_VillainsDecideTick(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    constexpr int kEnemies = 6;
    constexpr int kEvery = 6;
    const TickBenchFrame frame;
    const uint16_t savedRadius = KRArtificialIntelligence::muwStandardViewPolygonRadius;
    KRArtificialIntelligence::muwStandardViewPolygonRadius = 400;
    const double plain = PlainTickMilliseconds();
    double ticked = 0.0;
    long decisions = 0;
    {
        KREngine engine(nullptr, nullptr, KREngine::Made::kWithoutLevel);
        AddTickElements(engine);
        QLList<KRElement*> enemies;
        for (int i = 0; i < kEnemies; ++i) {
            auto* enemy = new BenchEnemy(QLGeoPoint2D(static_cast<float>(1500 + i * 150), 1500.0f));
            engine.marrayElements.InsertLast(enemy);
            enemies.InsertLast(enemy);
        }
        std::vector<CalmVillain*> villains;
        for (int i = 0; i < count; ++i) {
            auto* villain = new CalmVillain(SquadPost(i, 60.0f, 700.0f, 350.0f, 5));
            villain->mswLifePoints = 100;
            villain->mubEnergy = 100;
            villain->mubCourage = 50;
            villain->mubIQ = 50;
            engine.marrayElements.InsertLast(villain);
            villains.push_back(villain);
        }
        KRArtificialIntelligence::mlistStaticStimulusQueue.Destroy();
        uint32_t tick = 0;
        for (auto _ : state) {
            // Each decides from watching its target with its enemies known.
            for (size_t i = tick % kEvery; i < villains.size(); i += kEvery) {
                CalmVillain* villain = villains[i];
                villain->mulAIState = 10;
                villain->mulSubstate = 168;
                villain->mubCartridgesLeft = 6;
                villain->mbSurroundOrdered = 0;
                villain->mlistThem = enemies;
            }
            const double start = ThreadMilliseconds();
            for (size_t i = tick % kEvery; i < villains.size(); i += kEvery) {
                villains[i]->BattleDecisions();
                ++decisions;
            }
            benchmark::DoNotOptimize(engine.PerformHourglass());
            ticked += ThreadMilliseconds() - start;
            ++tick;
        }
        KRArtificialIntelligence::mlistStaticStimulusQueue.Destroy();
        state.SetItemsProcessed(state.iterations() * (1000 + count + kEnemies));
    }
    KRArtificialIntelligence::muwStandardViewPolygonRadius = savedRadius;
    const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
    const double perTick = ticked / n;
    state.counters["ms_per_tick"] = perTick;
    state.counters["reference_ms"] = plain;
    state.counters["decide_ms"] = perTick - plain;
    state.counters["us_per_decision"] = decisions > 0 ? (perTick - plain) * 1000.0 * n / static_cast<double>(decisions) : 0.0;
    state.counters["share"] = (perTick - plain) / kTickMilliseconds;
    state.counters["decisions"] = static_cast<double>(decisions) / n;
    state.counters["ratio"] = plain > 0.0 ? (perTick - plain) / plain : 0.0;
}
BENCHMARK(BM_VillainsDecideTick)->Arg(10)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

// Battle: the choice of a near enemy among 50 on the them list.
namespace {

constexpr int kEnemies = 50;
constexpr int kPicksPerRound = 1000;

// The nearest enemy by one plain pass over the squared distances: the least
// any choice among the nearest has to do.
KRElement* NearestEnemy(const KRArtificialMalignity& villain, const QLGeoPoint2D& here) {
    KRElement* nearest = nullptr;
    float best = 0.0f;
    for (KRElement* enemy : villain.mlistThem) {
        const QLGeoVector2D to = enemy->mpSprite->mPositionMap - here;
        const float d = to.x * to.x + to.y * to.y;
        if (nearest == nullptr || d < best) {
            nearest = enemy;
            best = d;
        }
    }
    return nearest;
}

// us_per_pick is one GetNearRandomEnemy over 50 enemies, reference_us the
// plain nearest pass over the same list, ratio the first over the second,
// all in processor time.
void BM_VillainNearRandomEnemy(benchmark::State& state) {
    const TickBenchFrame frame;
    double picking = 0.0;
    double plain = 0.0;
    {
        KREngine engine(nullptr, nullptr, KREngine::Made::kWithoutLevel);
        auto* villain = new CalmVillain(QLGeoPoint2D(1000.0f, 700.0f));
        engine.marrayElements.InsertLast(villain);
        for (int i = 0; i < kEnemies; ++i) {
            auto* enemy = new CalmVillain(
                QLGeoPoint2D(static_cast<float>((i * 733) % 2000), static_cast<float>((i * 379) % 1400)));
            engine.marrayElements.InsertLast(enemy);
            villain->mlistThem.InsertLast(enemy);
        }
        const QLGeoPoint2D here = villain->mpSprite->mPositionMap;
        for (auto _ : state) {
            double start = ThreadMilliseconds();
            for (int k = 0; k < kPicksPerRound; ++k) benchmark::DoNotOptimize(villain->GetNearRandomEnemy(0));
            picking += ThreadMilliseconds() - start;
            start = ThreadMilliseconds();
            for (int k = 0; k < kPicksPerRound; ++k) benchmark::DoNotOptimize(NearestEnemy(*villain, here));
            plain += ThreadMilliseconds() - start;
        }
        villain->mlistThem.Destroy();
        state.SetItemsProcessed(state.iterations() * kPicksPerRound);
    }
    const double rounds = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
    const double picks = rounds * kPicksPerRound;
    state.counters["us_per_pick"] = picking * 1000.0 / picks;
    state.counters["reference_us"] = plain * 1000.0 / picks;
    state.counters["ratio"] = plain > 0.0 ? picking / plain : 0.0;
}
BENCHMARK(BM_VillainNearRandomEnemy)->Unit(benchmark::kMillisecond);

}  // namespace

// The area search: one villain among 100 plans a search over 200 seek
// points spread over the map, with the engine's 1,000 elements and the
// other villains to look through for riders and helpers.
namespace {

constexpr int kSeekPoints = 200;

// The seek points, spread over the map; the AI's list owns them.
void AddSeekPoints() {
    for (int i = 0; i < kSeekPoints; ++i) {
        auto* point = new KRSeekPoint;
        point->mPosition.mfX = static_cast<float>((i * 389) % 3900 + 50);
        point->mPosition.mfY = static_cast<float>((i * 211) % 2900 + 50);
        point->muwIndex = static_cast<uint16_t>(i);
        KRArtificialIntelligence::marraySeekPoints.InsertLast(point);
    }
}

// us_per_call is one SeekArea (radius 300, no flags), share its part of
// the 40 ms tick, ratio it over the plain tick (reference_ms), all in
// processor time; route the points it chose on the last call.
void BM_VillainSeekArea(benchmark::State& state) {
    const TickBenchFrame frame;
    const double plain = PlainTickMilliseconds();
    double spent = 0.0;
    int route = 0;
    {
        KREngine engine(nullptr, nullptr, KREngine::Made::kWithoutLevel);
        AddTickElements(engine);
        CalmVillain* seeker = nullptr;
        // The seeker stands amid his comrades, in the grid's middle row.
        for (int i = 0; i < kVillains; ++i) {
            auto* villain = new CalmVillain(
                QLGeoPoint2D(static_cast<float>(150 + (i % 10) * 370), static_cast<float>(120 + (i / 10) * 280)));
            engine.marrayElements.InsertLast(villain);
            if (i == 44) seeker = villain;
        }
        AddSeekPoints();
        KRposition centre;
        centre.mfX = seeker->mpSprite->mPositionMap.x;
        centre.mfY = seeker->mpSprite->mPositionMap.y;
        for (auto _ : state) {
            const double start = ThreadMilliseconds();
            seeker->SeekArea(centre, 300, 0, 666);
            spent += ThreadMilliseconds() - start;
            route = seeker->mlistSeekPoints.Count();
        }
        seeker->mlistSeekPoints.Destroy();
        KRArtificialIntelligence::marraySeekPoints.Destroy();
        KRArtificialIntelligence::mlistStaticStimulusQueue.Destroy();
    }
    const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
    const double perCall = spent / n;
    state.counters["us_per_call"] = perCall * 1000.0;
    state.counters["reference_ms"] = plain;
    state.counters["share"] = perCall / kTickMilliseconds;
    state.counters["ratio"] = plain > 0.0 ? perCall / plain : 0.0;
    state.counters["route"] = route;
}
BENCHMARK(BM_VillainSeekArea)->Unit(benchmark::kMicrosecond);

}  // namespace

// The villains' searching tick: 100 villains seeking and suspicious.
namespace {

// ms_per_tick, villains_ms, share and ratio as for the calm tick. Each
// villain thinks one step a tick: half of them arrive at a spot (seeking)
// and look around there, the others turn back and forth seven times
// (suspicious); back on duty, each starts again.
void BM_VillainsSearchingTick(benchmark::State& state) {
    const TickBenchFrame frame;
    const double plain = PlainTickMilliseconds();
    double ticked = 0.0;
    int searching = 0;
    {
        KREngine engine(nullptr, nullptr, KREngine::Made::kWithoutLevel);
        AddTickElements(engine);
        const std::vector<CalmVillain*> villains = AddPostedVillains(engine);
        KRArtificialIntelligence::mlistStaticStimulusQueue.Destroy();
        for (auto _ : state) {
            const double start = ThreadMilliseconds();
            for (size_t i = 0; i < villains.size(); ++i) {
                CalmVillain* villain = villains[i];
                // Back on duty, he is sent to look at a spot again or looks around seven times.
                if (villain->mulAIState != 3 && villain->mulAIState != 4) {
                    if ((i & 1) != 0) {
                        villain->SetState(3, 10);
                    } else {
                        villain->SetState(4, 79);
                        villain->mubLookAroundCounter = 7;
                    }
                }
                KRStimulus stimulus(villain->mulAIState == 3 ? 4 : 8);
                stimulus.mpAddressee = villain;
                benchmark::DoNotOptimize(villain->Think(stimulus));
            }
            benchmark::DoNotOptimize(engine.PerformHourglass());
            ticked += ThreadMilliseconds() - start;
        }
        for (CalmVillain* villain : villains) searching += villain->mulAIState == 3 || villain->mulAIState == 4 ? 1 : 0;
        KRArtificialIntelligence::mlistStaticStimulusQueue.Destroy();
        state.SetItemsProcessed(state.iterations() * (1000 + kVillains));
    }
    SetTickFigures(state, ticked, plain);
    // The villains still on a search at the end: the chains ran.
    state.counters["searching"] = searching;
}
BENCHMARK(BM_VillainsSearchingTick)->Unit(benchmark::kMillisecond);

}  // namespace

// The firefight tick and the villains' periodic pass.
namespace {

// A playable character standing among the villains, drawing nothing: the
// menacers hold these at gunpoint and call for help about them.
class FirefightCharacter : public KRElementActorPC {
public:
    explicit FirefightCharacter(const QLGeoPoint2D& at) {
        mulType = KRelementTypePC;
        mswLifePoints = 100;
        AddStandingRows(*mpSprite);
        mpSprite->SetPositionMap(at);
        mpSprite->ComputePositionAll();
        mpSprite->mfDisplayOrder = at.y;
    }
    uint16_t MyNumberIs() const override { return 0; }
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
    bool Hourglass() override { return true; }
};

// A fighting villain that counts its periodic passes and the thinks it is
// handed. Besides standing, walking and running on the spot it has the
// rows a fight plays: raising the gun at someone held at gunpoint (30) and
// holding the gun on him (32).
class FirefightVillain : public CalmVillain {
public:
    explicit FirefightVillain(const QLGeoPoint2D& post) : CalmVillain(post) {
        for (uint32_t animation : {30u, 32u}) AddStandingRows(*mpSprite, animation);
    }
    bool Think(KRStimulus& stimulus) override {
        ++mThinks;
        return CalmVillain::Think(stimulus);
    }
    void The16thFrame(uint8_t phase) override {
        ++mPasses;
        CalmVillain::The16thFrame(phase);
    }
    long mThinks = 0;
    long mPasses = 0;
};

// The villain back in his family's state when a reaction took him out of
// it: menacing a character (5, watching), fighting (10, the shooting
// started, with the enemies known) or berserk (11, raging, the countdown
// running).
void BackToTheFight(FirefightVillain& villain, int family, KRElementActorPC* character,
                    const QLList<KRElement*>& enemies) {
    static constexpr KRaIState kStates[3] = {5, 10, 11};
    if (villain.mulAIState == kStates[family]) return;
    switch (family) {
        case 0:
            villain.SetState(5, 190);
            villain.mpCounterpart = character;
            break;
        case 1:
            villain.SetState(10, 151);
            villain.mpCounterpart = character;
            villain.mlistThem = enemies;
            villain.mubCartridgesLeft = 6;
            villain.mbSurroundOrdered = 0;
            break;
        default:
            villain.SetState(11, 218);
            villain.mubBerserkCounter = 100;
            villain.muwBerserkTimer = 15;
            break;
    }
}

// The firefight: 100 villains around 6 characters, a third menacing, a
// third fighting and a third berserk. Each thinks its timer a tick (the
// fighters run the shooting start, the aim and the battle decisions in
// turn), and the engine's tick runs each one's periodic pass at its own
// phase, where the menacers call their comrades about their prisoner.
// Thinks of the comrades nested in these calls count in the tick.
// ms_per_tick, villains_ms (goal: at most 1), share and ratio read as for
// the calm tick; thinks and passes count the thinks and periodic passes a tick.
void BM_VillainsFirefightTick(benchmark::State& state) {
    constexpr int kCharacters = 6;
    const TickBenchFrame frame;
    const uint16_t savedRadius = KRArtificialIntelligence::muwStandardViewPolygonRadius;
    KRArtificialIntelligence::muwStandardViewPolygonRadius = 400;
    const double plain = PlainTickMilliseconds();
    double ticked = 0.0;
    long thinks = 0;
    long passes = 0;
    {
        KREngine engine(nullptr, nullptr, KREngine::Made::kWithoutLevel);
        AddTickElements(engine);
        std::vector<KRElementActorPC*> characters;
        QLList<KRElement*> enemies;
        for (int i = 0; i < kCharacters; ++i) {
            auto* character = new FirefightCharacter(QLGeoPoint2D(static_cast<float>(1500 + i * 150), 1500.0f));
            engine.marrayElements.InsertLast(character);
            characters.push_back(character);
            enemies.InsertLast(character);
        }
        std::vector<FirefightVillain*> villains;
        for (int i = 0; i < kVillains; ++i) {
            auto* villain = new FirefightVillain(
                QLGeoPoint2D(static_cast<float>(1100 + (i % 20) * 60), static_cast<float>(1100 + (i / 20) * 60)));
            villain->mswLifePoints = 100;
            villain->mubLastHealth = 100;
            villain->mubEnergy = 100;
            villain->mubCourage = 50;
            villain->mubIQ = 50;
            villain->mubFitness = 50;
            villain->mubAggressiveness = 30;
            villain->mubBloodAlcohol = static_cast<uint8_t>(i % 4 == 0 ? 60 : 0);
            engine.marrayElements.InsertLast(villain);
            villains.push_back(villain);
        }
        KRArtificialIntelligence::mlistStaticStimulusQueue.Destroy();
        const auto backToTheFight = [&] {
            for (size_t i = 0; i < villains.size(); ++i)
                BackToTheFight(*villains[i], static_cast<int>(i % 3), characters[i % kCharacters], enemies);
        };
        for (auto _ : state) {
            backToTheFight();
            double start = ThreadMilliseconds();
            for (FirefightVillain* villain : villains) {
                KRStimulus timer(8);
                timer.mpAddressee = villain;
                benchmark::DoNotOptimize(villain->Think(timer));
            }
            ticked += ThreadMilliseconds() - start;
            // Those whose reaction ended their fight are put back before the
            // periodic passes, which the fighting states shape.
            backToTheFight();
            start = ThreadMilliseconds();
            benchmark::DoNotOptimize(engine.PerformHourglass());
            ticked += ThreadMilliseconds() - start;
        }
        for (FirefightVillain* villain : villains) {
            thinks += villain->mThinks;
            passes += villain->mPasses;
            villain->mlistThem.Destroy();
        }
        KRArtificialIntelligence::mlistStaticStimulusQueue.Destroy();
        state.SetItemsProcessed(state.iterations() * (1000 + kVillains + kCharacters));
    }
    KRArtificialIntelligence::muwStandardViewPolygonRadius = savedRadius;
    SetTickFigures(state, ticked, plain);
    const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
    state.counters["thinks"] = static_cast<double>(thinks) / n;
    state.counters["passes"] = static_cast<double>(passes) / n;
}
BENCHMARK(BM_VillainsFirefightTick)->Unit(benchmark::kMillisecond);

// The periodic pass of all 100 villains on duty, called directly: one
// round is the 16 passes of a 256-frame cycle (the 64th-frame checks in
// four of them, the 256th-frame ones in the first). A quarter of them are
// drunk and mutter, a tenth sleep off their tiredness. us_per_pass is the
// 100 villains' mean pass, us_slow_pass their pass on the 256th frame,
// ratio the mean pass over the plain tick (reference_ms), all in
// processor time.
void BM_VillainsPeriodicPass(benchmark::State& state) {
    const TickBenchFrame frame;
    const double plain = PlainTickMilliseconds();
    double spent = 0.0;
    double slow = 0.0;
    {
        KREngine engine(nullptr, nullptr, KREngine::Made::kWithoutLevel);
        AddTickElements(engine);
        const std::vector<CalmVillain*> villains = AddPostedVillains(engine);
        for (size_t i = 0; i < villains.size(); ++i) {
            CalmVillain& villain = *villains[i];
            villain.mulAIState = 2;
            villain.mulSubstate = 128;
            villain.mswLifePoints = 100;
            villain.mubLastHealth = 100;
            villain.mubAggressiveness = 20;
            villain.mubFitness = 50;
            if (i % 10 == 0) {
                villain.mulAIState = 0;
                villain.mulSubstate = 0;
            }
        }
        KRArtificialIntelligence::mlistStaticStimulusQueue.Destroy();
        for (auto _ : state) {
            for (size_t i = 0; i < villains.size(); ++i) {
                CalmVillain& villain = *villains[i];
                villain.mubBloodAlcohol = static_cast<uint8_t>(i % 4 == 0 ? 90 : 0);
                villain.mubTiredness = 60;
                villain.mubStress = 50;
                villain.mulCurrentRemark = KRremarkNone;
            }
            KRArtificialIntelligence::mlistForbiddenRemarks.Destroy();
            for (int pass = 0; pass < 16; ++pass) {
                const auto phase = static_cast<uint8_t>(pass * 16);
                const double start = ThreadMilliseconds();
                for (CalmVillain* villain : villains) villain->The16thFrame(phase);
                const double took = ThreadMilliseconds() - start;
                spent += took;
                if (phase == 0) slow += took;
            }
        }
        KRArtificialIntelligence::mlistForbiddenRemarks.Destroy();
        KRArtificialIntelligence::mlistStaticStimulusQueue.Destroy();
        state.SetItemsProcessed(state.iterations() * 16 * kVillains);
    }
    const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
    state.counters["us_per_pass"] = spent * 1000.0 / (n * 16.0);
    state.counters["us_slow_pass"] = slow * 1000.0 / n;
    state.counters["reference_ms"] = plain;
    state.counters["ratio"] = plain > 0.0 ? spent / (n * 16.0) / plain : 0.0;
}
BENCHMARK(BM_VillainsPeriodicPass)->Unit(benchmark::kMillisecond);

}  // namespace

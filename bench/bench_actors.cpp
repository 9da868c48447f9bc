// Actors on the move: the cost of one tick of 60 walkers going back and
// forth between the walk level's two rooms, through its doors, over its
// step and across its script zone (the sequence manager's tick, then each
// walker's Hourglass with its Execute and CheckForLineCrossing). With a
// display (xvfb-run -a -s "-screen 0 1280x1024x24"), also one frame's
// drawing of six selected player characters, their Refresh and their
// ShowSelection, at zoom 0.5, 1 and 2. And a scatter firearm's trigger pull
// and one bullet's victim search among 1,000 elements, 100 of them humans,
// each beside the 40 ms tick. And on a night level 200 people's shadow
// zones and repulsive points, asked once each a tick. And 200 animals'
// tick, with their staggered tests of the people around, beside it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ActorWalkLevel.h"
#include "BenchEngineTick.h"
#include "FileBytes.h"
#include "ShellStart.h"
#include "LevelDescription.h"
#include "LevelWriter.h"
#include "engine/QLDrawManager.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRsequenceState.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/characters/KRElementActorPC.h"
#include "game/characters/KRYsolde.h"
#include "game/level/KRDrawManager.h"
#include "game/level/KREngine.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/objects/KRFirearm.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRGridHunks.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRSectorScript.h"
#include "game/spatial/KRSectorShadow.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/spatial/KRRepulsivePoint.h"
#include "game/sprite/KRFrameHolder.h"
#include "game/sprite/KRSprite.h"
#include "game/KRglobalOptions.h"
#include "game/level/KRrawInput.h"

namespace {

// An element class with its pure operations answering nothing.
template <class Base>
class Stubbed : public Base {
public:
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
};

class Walker : public Stubbed<KRElementActor> {
public:
    Walker() { mulType = 0x17; }
};

void EnterScratchFolder() {
    static const bool entered = [] {
        namespace fs = std::filesystem;
        const fs::path folder = fs::temp_directory_path() / ("vardello-bench-actors-" + std::to_string(getpid()));
        fs::create_directories(folder / "data" / "characters");
        fs::current_path(folder);
        QLFile::AddAlternatePath("");
        // The folder itself, not the working folder: the drawing benchmark
        // starts the shell, which moves to the source's data folder.
        static fs::path scratch;
        scratch = folder;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratch, ec);
        });
        return true;
    }();
    (void)entered;
}

struct Level {
    Level() {
        EnterScratchFolder();
        gGlobalOptions.mstrCharactersFolder = "Data\\Characters";
        KRPathFinder::mListHalfDiagonals.Destroy();
        KRPathFinder::mListHalfDiagonals.InsertLast(QLGeoVector2D(4, 2));
        engine = std::make_unique<KREngine>(nullptr, nullptr, KREngine::Made::kWithoutLevel);
        // The walkers' frames go to the engine's store, the running level's
        // as the game has it: its bank takes them.
        std::string name = "level";
        QLFile none;
        engine->mFrameHolder.InitializeSpriteBank(name, none);
        manager = std::make_unique<KRSequenceManager>();
        grid = std::make_unique<KRFastFindGrid>();
        engine->mpFastFindGrid = grid.get();
        grid->SizeMap(10, 4);
        Bytes bytes;
        LevelDescription::Parse(kActorWalkLevel, bytes);
        QLRecordReader file(bytes.data(), bytes.size(), "walk.krd", "level");
        KRGridHunks::ReadHunks(file, *grid, engine->marrayElements);
        LevelWriter::ScriptZone record;
        record.polygon = {{280, 60}, {280, 140}, {320, 140}, {320, 60}};
        record.sector = 1;
        const Bytes zoneBytes = LevelWriter::Zone(record);
        QLRecordReader zoneReader(zoneBytes.data(), zoneBytes.size(), "walk.krd", "SCRP");
        auto* zone = new KRSectorScript;
        zone->LoadFromFile(zoneReader);
        grid->AddSector(zone, 0, true);
        grid->AddSectorLines(zone, 0, true);
        grid->mArrayScriptObjects.InsertLast(zone);
        grid->Finalize();
        WriteFileBytes("data/characters/walker.krf", ActorWalkerSprite());
        for (int i = 0; i < 60; ++i) walkers.push_back(Place(static_cast<int16_t>(40 + (i % 6) * 25),
                                                               static_cast<int16_t>(20 + (i / 6) * 16)));
    }
    ~Level() {
        manager.reset();
        engine.reset();
        grid.reset();
        KRPathFinder::mListHalfDiagonals.Destroy();
    }

    Walker* Place(int16_t x, int16_t y) {
        auto* walker = new Walker;
        engine->marrayElements.InsertLast(walker);
        SpriteWriter::ActorPlace place;
        place.x = x;
        place.y = y;
        place.sector = 0;
        Bytes record = SpriteWriter::FilePart("walker", "walk", false);
        const Bytes part = SpriteWriter::ActorPart(place);
        record.insert(record.end(), part.begin(), part.end());
        WriteFileBytes("walker.bin", record);
        QLFile file("walker.bin", QLFile::kRead);
        walker->mpSprite->LoadSpriteFromFile(file, KRframeKindActor);
        walker->mpSprite->ComputePositionAll();
        return walker;
    }

    // An idle walker is sent to the other room; the legs launched.
    int SendIdle() {
        int launched = 0;
        for (Walker* walker : walkers) {
            if (walker->mpRunningElement != nullptr && walker->mpRunningElement->meState == KRsequenceStateRunning)
                continue;
            KRSprite& sprite = *walker->mpSprite;
            const bool inA = sprite.mPositionMap.x < 300;
            KRSector* to = grid->GetSector(inA ? 2 : 0);
            const QLGeoPoint2D goal(inA ? 500.0f : 100.0f, sprite.mPositionMap.y < 100 ? 60.0f : 140.0f);
            auto* sequence = new KRSequence;
            uint16_t step = 1;
            if (sequence->AppendMoveToSequence(step, walker, 3, sprite.mPositionMap, sprite.mpSector, sprite.muwLevel,
                                               goal, to, 0, nullptr, 0.0f, false, false)) {
                manager->LaunchSequence(sequence);
                ++launched;
            } else {
                delete sequence;
            }
        }
        return launched;
    }

    void Tick() {
        ++engine->mulTick;
        if ((engine->mulTick & 0xFF) == 0) manager->FridayEveningCleanUp();
        manager->Hourglass();
        for (Walker* walker : walkers) walker->Hourglass();
    }

    std::unique_ptr<KREngine> engine;
    std::unique_ptr<KRSequenceManager> manager;
    std::unique_ptr<KRFastFindGrid> grid;
    std::vector<Walker*> walkers;
};

void BM_SixtyWalkersTick(benchmark::State& state) {
    Level level;
    int64_t legs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if ((level.engine->mulTick & 31) == 0) legs += level.SendIdle();
        state.ResumeTiming();
        level.Tick();
    }
    state.SetItemsProcessed(state.iterations() * 60);
    // Walks from room to room begun: each walker's arrivals show here.
    state.counters["legs"] = static_cast<double>(legs);
}
BENCHMARK(BM_SixtyWalkersTick)->Unit(benchmark::kMicrosecond);

// Twenty Ysoldes with creep mode on walking between the rooms of the
// walkers' level among a hundred NPCs; about a third of the NPCs stand
// near enough to hear a step, so some walk ticks creep (animation 79). Each
// walk tick asks every NPC whether it would hear her. Read beside
// BM_EngineTick of the same run: the goal is at most 2 % of its 40 ms tick.
class CreepBenchNPC : public Stubbed<KRElementActorNPC> {
public:
    bool SerializeExactlyThisAI(QLFile&) override { return true; }
    int LoadAttributesFromFile(QLRecordReader&) override { return 0; }
    void SetState(KRaIState state, KRsubstate substate) override {
        mulAIState = state;
        mulSubstate = substate;
    }
};

inline Bytes CreeperSprite() {
    SpriteWriter writer;
    writer.AddFrame(SpriteWriter::Picture(4, 6, 0x1234));
    SpriteWriter::Profile profile;
    profile.name = "walk";
    for (uint16_t animation : {0, 3, 5, 79})
        for (int direction = 0; direction < 16; ++direction) {
            const uint16_t step = animation == 0 ? 0 : animation == 5 ? 4 : 2;
            profile.rows.push_back(SpriteWriter::Row{
                animation, 1, 0, 0, {SpriteWriter::FrameUse{0, 0, step}, SpriteWriter::FrameUse{0, 0, step}}});
        }
    writer.mProfiles = {profile};
    return writer.File();
}

void BM_TwentyCreepersAmongHundredNPCsTick(benchmark::State& state) {
    Level level;
    // The level's walkers leave; Ysoldes take their places.
    WriteFileBytes("data/characters/creeper.krf", CreeperSprite());
    for (Walker* walker : level.walkers) walker->mbInPlay = 0;
    std::vector<KRYsolde*> creepers;
    for (int i = 0; i < 20; ++i) {
        auto* ysolde = new Stubbed<KRYsolde>;
        level.engine->marrayElements.InsertLast(ysolde);
        SpriteWriter::ActorPlace place;
        place.x = static_cast<int16_t>(40 + (i % 5) * 40);
        place.y = static_cast<int16_t>(30 + (i / 5) * 30);
        place.sector = 0;
        Bytes record = SpriteWriter::FilePart("creeper", "walk", false);
        const Bytes part = SpriteWriter::ActorPart(place);
        record.insert(record.end(), part.begin(), part.end());
        WriteFileBytes("creeper.bin", record);
        QLFile file("creeper.bin", QLFile::kRead);
        ysolde->mpSprite->LoadSpriteFromFile(file, KRframeKindActor);
        ysolde->mpSprite->ComputePositionAll();
        ysolde->mpFastFindGrid = level.grid.get();
        ysolde->mpSequenceManager = level.manager.get();
        ysolde->SwitchCreepMode(0);
        creepers.push_back(ysolde);
    }
    for (int i = 0; i < 100; ++i) {
        auto* npc = new CreepBenchNPC;
        npc->mulType = 0x17;
        level.engine->marrayElements.InsertLast(npc);
        level.engine->mlistNPC.InsertLast(npc);
        const float x = i % 3 == 0 ? 60.0f + static_cast<float>(i % 10) * 40.0f : 2000.0f + static_cast<float>(i);
        npc->mpSprite->mPosition3D = QLGeoVector3D(x, 100.0f, 0.0f);
        npc->mpSprite->mPositionMap = QLGeoPoint2D(x, 100.0f);
    }
    int64_t creeping = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if ((level.engine->mulTick & 31) == 0) {
            for (KRYsolde* ysolde : creepers) {
                if (ysolde->mpRunningElement != nullptr &&
                    ysolde->mpRunningElement->meState == KRsequenceStateRunning)
                    continue;
                KRSprite& sprite = *ysolde->mpSprite;
                const bool inA = sprite.mPositionMap.x < 300;
                KRSector* to = level.grid->GetSector(inA ? 2 : 0);
                const QLGeoPoint2D goal(inA ? 500.0f : 100.0f, sprite.mPositionMap.y < 100 ? 60.0f : 140.0f);
                auto* sequence = new KRSequence;
                uint16_t step = 1;
                if (sequence->AppendMoveToSequence(step, ysolde, 3, sprite.mPositionMap, sprite.mpSector,
                                                   sprite.muwLevel, goal, to, 0, nullptr, 0.0f, false, false))
                    level.manager->LaunchSequence(sequence);
                else
                    delete sequence;
            }
        }
        state.ResumeTiming();
        ++level.engine->mulTick;
        level.manager->Hourglass();
        for (KRYsolde* ysolde : creepers) {
            ysolde->Hourglass();
            creeping += ysolde->IsReallyCreeping() ? 1 : 0;
        }
    }
    state.SetItemsProcessed(state.iterations() * 20);
    // Walk ticks played as a creep.
    state.counters["creeping"] = static_cast<double>(creeping);
}
BENCHMARK(BM_TwentyCreepersAmongHundredNPCsTick)->Unit(benchmark::kMicrosecond);

// A night level of 10 x 10 blocks with 50 pools of shadow of 60 x 60
// units, and 200 people scattered over it, a third of them lying. Each
// tick half of them take a step (the others keep their stored zone), then
// every one is asked for its shadow zone, as the NPCs' perception asks,
// and for its repulsive point, as the anti-collision step asks.
struct NightCrowd {
    NightCrowd() {
        engine = std::make_unique<KREngine>(nullptr, nullptr, KREngine::Made::kWithoutLevel);
        engine->mbNight = 1;
        grid.SizeMap(10, 10);
        grid.SizeLayers(1);
        engine->mpFastFindGrid = &grid;
        for (int i = 0; i < 50; ++i) {
            const float x = 20.0f + 62.0f * static_cast<float>(i % 10), y = 20.0f + 120.0f * static_cast<float>(i / 10);
            LevelWriter::SightObstacle o;
            o.vertices = {{x, y, 0, 40}, {x + 60, y, 0, 40}, {x + 60, y + 60, 0, 40}, {x, y + 60, 0, 40}};
            o.minX = x, o.minY = y, o.maxX = x + 60, o.maxY = y + 60, o.maxZ = 40;
            o.stopsSight = 1;
            o.stopsProjectiles = 0;
            const Bytes bytes = LevelWriter::Obstacle(o);
            QLRecordReader reader(bytes.data(), bytes.size(), "night.krd", "SGHT");
            auto* zone = new KRSightObstacle;
            zone->LoadFromFile(reader);
            grid.AddObstacle(zone, 0, true);
        }
        grid.Finalize();
        for (int i = 0; i < 200; ++i) {
            auto* human = new Stubbed<KRElementActorHuman>;
            engine->marrayElements.InsertLast(human);
            human->mpFastFindGrid = &grid;
            KRSprite& sprite = *human->mpSprite;
            const float x = 10.0f + static_cast<float>((i * 37) % 620), y = 10.0f + static_cast<float>((i * 53) % 620);
            sprite.mPosition3D = sprite.mPreviousPosition3D = QLGeoVector3D(x, y, 0);
            sprite.mPositionMap = QLGeoPoint2D(x, y);
            sprite.mulPosture = i % 3 == 0 ? KRpostureLying : KRpostureStanding;
            sprite.muwDirection = static_cast<uint16_t>(i & 15);
            human->InitializeShadowZone();
            humans.push_back(human);
        }
    }
    ~NightCrowd() {
        engine->mpFastFindGrid = nullptr;
        engine.reset();
    }

    // Half of the crowd steps 2 units east or back; the other half stands.
    void Step() {
        ++tick;
        for (size_t i = tick & 1; i < humans.size(); i += 2) {
            KRSprite& sprite = *humans[i]->mpSprite;
            sprite.mPreviousPosition3D = sprite.mPosition3D;
            sprite.mPosition3D.x += (tick & 2) != 0 ? 2.0f : -2.0f;
        }
    }

    std::unique_ptr<KREngine> engine;
    KRFastFindGrid grid;
    std::vector<KRElementActorHuman*> humans;
    uint32_t tick = 0;
};

void BM_TwoHundredHumansShadowAndRepulsionTick(benchmark::State& state) {
    NightCrowd crowd;
    uint32_t hidden = 0;
    QLList<KRRepulsivePoint*> points;
    QLList<KRRepulsiveLine*> lines;
    for (auto _ : state) {
        state.PauseTiming();
        crowd.Step();
        points.Destroy();
        state.ResumeTiming();
        for (KRElementActorHuman* human : crowd.humans) {
            if (human->GetShadowZone() != KRElement::kNoShadowZone) ++hidden;
            human->GetRepulsiveObjects(points, lines, nullptr);
        }
    }
    benchmark::DoNotOptimize(hidden);
    state.SetItemsProcessed(state.iterations() * 200);
    state.counters["hidden/tick"] =
        benchmark::Counter(static_cast<double>(hidden), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TwoHundredHumansShadowAndRepulsionTick)->Unit(benchmark::kMicrosecond);

// A player character drawn by nobody, on a grid of 8 x 8 blocks with 20
// shadow sectors around the point it aims at.
class Character : public KRElementActorPC {
public:
    uint16_t MyNumberIs() const override { return 0; }
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
};

struct Aiming {
    Aiming() {
        EnterScratchFolder();
        engine = std::make_unique<KREngine>(nullptr, nullptr, KREngine::Made::kWithoutLevel);
        grid.SizeMap(8, 8);
        grid.SizeLayers(1);
        for (int i = 0; i < 20; ++i) {
            auto* shadow = new KRSectorShadow;
            const float x = 230.0f + 8.0f * static_cast<float>(i % 5), y = 230.0f + 10.0f * static_cast<float>(i / 5);
            for (const QLGeoPoint2D& p : {QLGeoPoint2D(x, y), QLGeoPoint2D(x, y + 20), QLGeoPoint2D(x + 20, y + 20),
                                          QLGeoPoint2D(x + 20, y)}) {
                shadow->AddLast(p);
                shadow->mBoundingBox.Expand(p);
            }
            grid.AddSector(shadow, 0, true);
        }
        grid.Finalize();
        character = new Character;
        engine->marrayElements.InsertLast(character);
        character->mpFastFindGrid = &grid;
        character->mpSprite->mPositionMap = QLGeoPoint2D(60.0f, 60.0f);
        character->mpSprite->mulMaterial = 5;
        character->meIdleAnimation = 5;
        target = new Character;
        engine->marrayElements.InsertLast(target);
        target->mpSprite->mPositionMap = QLGeoPoint2D(250.0f, 250.0f);
        KRArtificialIntelligence::muwStandardViewPolygonRadius = 400;
    }
    ~Aiming() { engine.reset(); }

    std::unique_ptr<KREngine> engine;
    KRFastFindGrid grid;
    Character* character = nullptr;
    Character* target = nullptr;
};

// The character's footsteps, refreshed every tick.
void BM_RefreshProducedNoise(benchmark::State& state) {
    Aiming level;
    uint32_t volume = 0;
    for (auto _ : state) {
        level.character->RefreshProducedNoise();
        volume += level.character->mnoiseProduced.muwVolume;
    }
    benchmark::DoNotOptimize(volume);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RefreshProducedNoise);

// The detailed shooting level, asked every frame while the player aims:
// 20 shadow sectors near the target.
void BM_DetailedShootingLevel(benchmark::State& state) {
    Aiming level;
    uint32_t sum = 0;
    for (auto _ : state) sum += level.character->CalculateShootingLevel(level.target, QLGeoPoint2D(), 1, true);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DetailedShootingLevel);

// A level of 1,000 elements, 100 of them humans scattered over a square of
// 800 units, the rest still effects; a character in the middle aims at
// the nearest human with a scatter firearm of six bullets.
class Bystander : public Walker {
public:
    explicit Bystander(uint32_t type) { mulType = type; }
    bool Hourglass() override { return true; }
};
class Shooter : public Stubbed<KRElementActorHuman> {
public:
    Shooter() { mulType = KRelementTypePC; }
    // Hits are counted, not carried out.
    int Instruct(KRSequenceElement* element) override {
        element->SetState(KRsequenceStateDone, 1);
        return 1;
    }
};

struct Crowd {
    Crowd() {
        EnterScratchFolder();
        engine = std::make_unique<KREngine>(nullptr, nullptr, KREngine::Made::kWithoutLevel);
        manager = std::make_unique<KRSequenceManager>();
        firearm.mlRange = 400;
        firearm.muwBulletsPerShot = 6;
        firearm.mswDispersion = 5;
        std::srand(11);
        for (int i = 0; i < 1000; ++i) {
            KRElement* element = nullptr;
            if (i % 10 == 0) {
                auto* human = new Shooter;
                human->mulType = i % 20 == 0 ? KRelementTypePC : KRelementTypeHuman;
                element = human;
            } else {
                element = new Bystander(KRelementTypeFX);
            }
            element->mpSprite->SetPositionMap(QLGeoPoint2D(static_cast<float>(std::rand() % 800),
                                                           static_cast<float>(std::rand() % 800)));
            element->mpSprite->ComputePositionAll();
            engine->marrayElements.InsertLast(element);
        }
        shooter = new Shooter;
        shooter->mpFirearm = &firearm;
        shooter->mpSprite->SetPositionMap(QLGeoPoint2D(400.0f, 400.0f));
        shooter->mpSprite->ComputePositionAll();
        engine->marrayElements.InsertLast(shooter);
        float best = 1e9f;
        for (KRElement* element : engine->marrayElements) {
            auto* human = dynamic_cast<Shooter*>(element);
            if (human == nullptr || human == shooter) continue;
            const QLGeoVector2D d = human->mpSprite->mPositionMap - shooter->mpSprite->mPositionMap;
            if (d.x * d.x + d.y * d.y < best) best = d.x * d.x + d.y * d.y, target = human;
        }
    }
    ~Crowd() {
        manager.reset();
        engine.reset();
    }

    std::unique_ptr<KREngine> engine;
    std::unique_ptr<KRSequenceManager> manager;  // where the hits go
    KRFirearm firearm;
    Shooter* shooter = nullptr;
    Shooter* target = nullptr;
};

// The share of the 40 ms tick that `pulls` iterations take.
benchmark::Counter TickShare(benchmark::State& state, double pulls) {
    return benchmark::Counter(static_cast<double>(state.iterations()) * 0.040 / pulls,
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One trigger pull of the scatter firearm: six bullets, each with its
// scatter and its search for a victim among the 1,000 elements. The
// counters give its share of the 40 ms tick and ten pulls' share.
void BM_ScatterTriggerPull(benchmark::State& state) {
    Crowd crowd;
    uint32_t clear = 0;
    for (auto _ : state) {
        clear += crowd.shooter->Shoot(crowd.target, &crowd.firearm, false);
        crowd.manager->Hourglass();
        crowd.manager->FridayEveningCleanUp();
    }
    benchmark::DoNotOptimize(clear);
    state.counters["tick_share"] = TickShare(state, 1.0);
    state.counters["ten_pulls_tick_share"] = TickShare(state, 10.0);
}
BENCHMARK(BM_ScatterTriggerPull)->Unit(benchmark::kMicrosecond);

// One victim search along a bullet of 300 units through the crowd.
void BM_CheckForBulletVictim(benchmark::State& state) {
    Crowd crowd;
    const QLGeoPoint3D start(400.0f, 400.0f, 32.0f), end(650.0f, 560.0f, 16.0f);
    uintptr_t found = 0;
    for (auto _ : state) found += reinterpret_cast<uintptr_t>(crowd.shooter->CheckForBulletVictim(start, end));
    benchmark::DoNotOptimize(found);
    state.counters["tick_share"] = TickShare(state, 1.0);
}
BENCHMARK(BM_CheckForBulletVictim)->Unit(benchmark::kMicrosecond);

// A player character whose frame is a figure of 48 x 96 (an ellipse's
// rows, transparent around it, as a character's frames are).
class DrawnCharacter : public KRElementActorPC {
public:
    uint16_t MyNumberIs() const override { return 0; }
};

uint16_t AddFigure(KRFrameHolder& holder, int seed) {
    constexpr uint16_t w = 48, h = 96;
    std::vector<uint16_t> words;
    for (int y = 0; y < h; ++y) {
        words.push_back(0);
        words.push_back(w - 1);
        const double dy = (y - h / 2.0) / (h / 2.0);
        const int half = static_cast<int>((w / 2 - 2) * std::sqrt(std::max(0.0, 1.0 - dy * dy)));
        for (int x = 0; x < w; ++x)
            words.push_back(x >= w / 2 - half && x < w / 2 + half ? static_cast<uint16_t>(0x8000 + x * 31 + y + seed)
                                                                  : KRFrameHolder::kTransparent);
    }
    auto* frame = new KRpackedSprite;
    frame->muwWidth = w;
    frame->muwHeight = h;
    frame->mulSize = static_cast<uint32_t>(words.size() * 2);
    frame->mpuwData = new uint16_t[words.size()];
    std::copy(words.begin(), words.end(), frame->mpuwData);
    holder.marrayFrames.InsertLast(frame);
    return static_cast<uint16_t>(holder.marrayFrames.Count() - 1);
}

// Six selected characters spread over a 1024 x 768 screen; each frame
// restarts their selection fade, so every outline is drawn.
void BM_SixSelectedCharactersDrawn(benchmark::State& state) {
    if (!ShellStart::Start("bench_actors")) return state.SkipWithError("no display for the shell");
    static const float kZooms[] = {0.5f, 1.0f, 2.0f};
    const float zoom = kZooms[state.range(0)];
    QLDrawManager manager;
    manager.OpenScreen(1024, 768, 1);
    KRDrawManager layer(&manager);
    layer.mulTargetSurface = 1;
    // The engine's frame store holds the figures.
    auto engine = std::make_unique<KREngine>(nullptr, nullptr, KREngine::Made::kWithoutLevel);
    KRFrameHolder& holder = engine->mFrameHolder;
    std::vector<std::unique_ptr<DrawnCharacter>> squad;
    for (int i = 0; i < 6; ++i) {
        auto character = std::make_unique<DrawnCharacter>();
        QLArray<QLGeoVector2D> offsets;
        offsets.InsertLast(QLGeoVector2D());
        character->mpSprite->InitializeScriptFromLoadedFrame(AddFigure(holder, i), 1, 2, 0, offsets);
        character->mpSprite->SetPositionMap(QLGeoPoint2D(60.0f + 70.0f * static_cast<float>(i), 120.0f));
        character->mpSprite->ComputePositionAll();
        character->mulDrawSurface = manager.CreateSurface(48, 96, 16);
        character->mulDrawSurface2 = manager.CreateSurface(52, 96, 16);
        character->muwMinimapColour1 = QLDrawManager::CreateColor(165, 255, 82);
        squad.push_back(std::move(character));
    }
    const QLGeoBoundingBox2D view(0.0f, 0.0f, 1024.0f / zoom, 728.0f / zoom);
    const KRrawInput input{};
    const auto frame = [&] {
        for (auto& character : squad) {
            character->mbSelectionShown = 0;
            benchmark::DoNotOptimize(character->Refresh(1, zoom, view, input, KRElementActorPC::kSelectedFlag));
            character->ShowSelection(view, zoom);
        }
        benchmark::DoNotOptimize(manager.GetWidth(1));
    };
    // The first frame builds the blits' shaders: not measured.
    frame();
    for (auto _ : state) frame();
    state.SetItemsProcessed(state.iterations() * 6);
    squad.clear();
    engine.reset();
    manager.DeleteSurface(1);
}
BENCHMARK(BM_SixSelectedCharactersDrawn)->DenseRange(0, 2)->ArgName("zoom")->Unit(benchmark::kMicrosecond);

// --- the animals ---------------------------------------------------------------------
//
// Two hundred animals of the six wild species (the level kinds 0x0210 to
// 0x0215) spread over BM_EngineTick's 1,000 elements, twenty of them with
// a character standing in their startle and restless boxes. Every animal
// runs its tests of the people around on the sixteenth tick of its own
// phase (spread by register number), so a sixteenth of them test on each
// tick. ms_per_tick is the whole tick, animals_ms the animals' part over
// the plain tick of the same run (reference_ms, BM_EngineTick's elements),
// share that part of the 40 ms tick (goal: at most 0.02), all in
// processor time.
class AnimalBenchCharacter : public TickActor {
public:
    AnimalBenchCharacter() : TickActor(false) { mulType = KRelementTypePC; }
};

void BM_TwoHundredAnimalsTick(benchmark::State& state) {
    constexpr int kAnimals = 200;
    constexpr int kCharacters = 20;
    constexpr double kTickMilliseconds = 40.0;
    const TickBenchFrame frame;
    const double plain = PlainTickMilliseconds();
    double ticked = 0.0;
    int64_t uneasy = 0;
    uint32_t* const savedCounter = KRElementActorAnimal::mpUniversalFrameCounter;
    {
        KREngine engine(nullptr, nullptr, KREngine::Made::kWithoutLevel);
        AddTickElements(engine);
        KRElementActorAnimal::muwRegisterNumberCounter = 0;
        KRElementActorAnimal::mpUniversalFrameCounter = &engine.mulTick;
        std::vector<KRElementActorAnimal*> animals;
        for (int i = 0; i < kAnimals; ++i) {
            auto* animal = new KRElementActorAnimal(static_cast<uint32_t>(1 + i % 6));
            KRSprite& sprite = *animal->mpSprite;
            for (uint32_t animation : {0u, 3u, 5u, 133u}) AddStandingRows(sprite, animation);
            sprite.mMoveBox = QLGeoBoundingBox2D(-3, -3, 3, 3);
            const QLGeoPoint2D at(static_cast<float>(150 + (i % 20) * 190), static_cast<float>(150 + (i / 20) * 280));
            sprite.SetPositionMap(at);
            sprite.ComputePositionAll();
            sprite.mfDisplayOrder = at.y;
            engine.marrayElements.InsertLast(animal);
            animal->InitAnimal();
            animal->ThisIsYourNewHome();
            animals.push_back(animal);
        }
        // A character beside every tenth animal.
        for (int i = 0; i < kCharacters; ++i) {
            auto* character = new AnimalBenchCharacter;
            const QLGeoPoint2D at = animals[static_cast<size_t>(i * 10)]->GetMapPoint() + QLGeoVector2D(12.0f, 4.0f);
            character->mpSprite->SetPositionMap(at);
            character->mpSprite->ComputePositionAll();
            character->mpSprite->mfDisplayOrder = at.y;
            engine.marrayElements.InsertLast(character);
        }
        std::srand(7);
        for (auto _ : state) {
            const double start = ThreadMilliseconds();
            benchmark::DoNotOptimize(engine.PerformHourglass());
            ticked += ThreadMilliseconds() - start;
        }
        for (KRElementActorAnimal* animal : animals) uneasy += animal->mulMood != 0 ? 1 : 0;
        state.SetItemsProcessed(state.iterations() * kAnimals);
        KRElementActorAnimal::mpUniversalFrameCounter = savedCounter;
    }
    const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
    const double perTick = ticked / n;
    state.counters["ms_per_tick"] = perTick;
    state.counters["reference_ms"] = plain;
    state.counters["animals_ms"] = perTick - plain;
    state.counters["share"] = (perTick - plain) / kTickMilliseconds;
    // Animals not calm at the end: the tests found the characters.
    state.counters["uneasy"] = static_cast<double>(uneasy);
}
BENCHMARK(BM_TwoHundredAnimalsTick)->Unit(benchmark::kMillisecond);
// Forty ridden horses galloping among 500 elements: twenty leaders, each
// with its follower, every horse with its rider in the saddle and its
// saddlebag, the 420 others half still, half test actors. Each tick the
// engine ticks them all; a horse that ended its gallop is sent on across
// the map. horses_ms is the horses', riders' and bags' part of the tick
// (their Hourglass), share that part of the 40 ms tick (goal: at most
// 0.03), reference_ms BM_EngineTick's plain 1,000-element tick of the same
// run, all in processor time.
class BenchRider : public Stubbed<KRElementActorHuman> {
public:
    BenchRider() { mulType = KRelementTypeHuman; }
};

class BenchBag : public Stubbed<KRElement> {
public:
    BenchBag() { mulType = KRelementTypeElement; }
    bool Hourglass() override { return true; }
};

void BM_FortyRiddenHorsesGallopingTick(benchmark::State& state) {
    constexpr int kHorses = 40;
    constexpr double kTick = 40.0;
    const TickBenchFrame frame;
    const double plain = PlainTickMilliseconds();
    double horsesTime = 0.0;
    int64_t gallops = 0;
    {
        KREngine engine(nullptr, nullptr, KREngine::Made::kWithoutLevel);
        engine.mvViewSize = QLGeoVector2D(1024.0f, 768.0f);
        engine.mvMapSize = QLGeoVector2D(4000.0f, 3000.0f);
        for (int i = 0; i < 500 - 2 * kHorses; ++i) {
            KRElement* element = i % 2 == 0 ? static_cast<KRElement*>(new TickActor(i % 10 == 0)) : new StillElement;
            element->mpSprite->mPositionMap =
                QLGeoPoint2D(static_cast<float>((i * 37) % 4000), static_cast<float>((i * 53) % 3000));
            element->mpSprite->mfDisplayOrder = element->mpSprite->mPositionMap.y;
            engine.marrayElements.InsertLast(element);
        }
        std::vector<KRElementActorHorse*> horses;
        std::vector<KRElement*> riders;
        for (int i = 0; i < kHorses; ++i) {
            auto* horse = new KRElementActorHorse;
            auto* rider = new BenchRider;
            engine.marrayElements.InsertLast(horse);
            engine.marrayElements.InsertLast(rider);
            for (uint32_t animation : {0u, 3u, 130u, 131u}) AddRowsOfAnimation(horse->mpSprite[0], animation, 1, 3);
            AddRowsOfAnimation(horse->mpSprite[0], 5, 0, 7);
            for (uint32_t animation : {16u, 18u, 19u, 21u}) AddRowsOfAnimation(rider->mpSprite[0], animation, 1, 0);
            const QLGeoPoint2D at(static_cast<float>(200 + (i / 2) * 180), static_cast<float>(300 + (i % 2) * 40));
            horse->mpSprite->SetPositionMap(at);
            horse->mpSprite->ComputePositionAll();
            rider->mpSprite->mulPosture = 1;
            horse->mpRider = rider;
            rider->mpHorse = horse;
            rider->CopyPositionMapEtc(horse, false);
            horses.push_back(horse);
            riders.push_back(rider);
        }
        for (int i = 0; i + 1 < kHorses; i += 2) horses[i]->SetFollower(horses[i + 1]);
        KRSequenceManager* manager = KRSequenceManager::mpInstance;
        // A horse whose gallop ended rides on to the map's other side.
        auto sendOn = [&](KRElementActorHorse* horse) {
            const QLGeoPoint2D here = horse->GetMapPoint();
            auto* sequence = new KRSequence;
            auto* element = new KRSequenceElement;
            element->AsQuickSequence(1, KRcommandMove, horse, 0, false, KRSequenceElement::kNoAnimation, false);
            element->AppendToSequence(sequence);
            auto* order = new KROrder;
            order->meKind = 5;
            order->mPoint = QLGeoPoint2D(here.x, here.y < 1500.0f ? 2700.0f : 300.0f);
            element->InsertOrderAsLast(order);
            manager->LaunchSequence(sequence);
            element->SetState(KRsequenceStateRunning, 1);
            horse->mpRunningElement = element;
            ++gallops;
        };
        for (auto _ : state) {
            state.PauseTiming();
            for (KRElementActorHorse* horse : horses)
                if (horse->mpRunningElement == nullptr || horse->mpRunningElement->meState != KRsequenceStateRunning)
                    sendOn(horse);
            state.ResumeTiming();
            benchmark::DoNotOptimize(engine.PerformHourglass());
            // The horses' and riders' own part, once more on its own clock.
            const double start = ThreadMilliseconds();
            for (KRElementActorHorse* horse : horses) benchmark::DoNotOptimize(horse->Hourglass());
            for (KRElement* rider : riders) benchmark::DoNotOptimize(rider->Hourglass());
            horsesTime += ThreadMilliseconds() - start;
        }
        for (KRElementActorHorse* horse : horses) horse->mpRunningElement = nullptr;
        state.SetItemsProcessed(state.iterations() * 500);
    }
    const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
    state.counters["horses_ms"] = horsesTime / n;
    state.counters["reference_ms"] = plain;
    state.counters["share"] = horsesTime / n / kTick;
    state.counters["gallops"] = static_cast<double>(gallops);
}
BENCHMARK(BM_FortyRiddenHorsesGallopingTick)->Unit(benchmark::kMillisecond);

// BM_EngineTick's plain tick in the same run, the reference of the above.
void BM_EngineTick(benchmark::State& state) {
    const TickBenchFrame frame;
    KREngine engine(nullptr, nullptr, KREngine::Made::kWithoutLevel);
    AddTickElements(engine);
    for (auto _ : state) benchmark::DoNotOptimize(engine.PerformHourglass());
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_EngineTick)->Unit(benchmark::kMillisecond);

}  // namespace

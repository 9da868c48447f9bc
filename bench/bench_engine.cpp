// The level engine's per-frame costs under the display: refreshing 200
// visible effects into a view-sized surface at each zoom (unpack, boxes,
// alpha-keyed blit), painting 200 ground effects into the level picture
// before a view cone (PrepareBackgroundAnimations); the demo level's
// frames (idle, scroll, zoom transition, flash, rain), its wide snapshot,
// and a full view with 200 sprites beside a plain full-screen blit. Each
// iteration ends with a one-pixel read so the GPU's work is counted.
// One whole frame of the game loop on each demo level at its busiest view
// (input, tick, drawing, the display, sound, present, the parts timed
// apart) without its pacing wait; and two demo levels
// left alone on their own clocks, their CPU in cores beside the same with
// the smooth mouse off.
// Without a display, one engine tick over 1,000 elements, and the humans'
// tick: 500 humans healing their concussions, and an engine tick of 500
// humans walking (order 4) back and forth through the command pipeline.
// One evaluation of the frame's input with 2,000 elements that the pointer
// passes over (none focusable), plain and in a skill mode that searches
// them.
// The engine tick with 100 NPCs patrolling: waypoint programs and go-tos.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchDemoGame.h"
#include "BenchEngineTick.h"
#include "LevelPatchWriter.h"
#include "LevelAIWriter.h"
#include "LevelWriter.h"
#include "ShellStart.h"
#include "SpriteWriter.h"
#include "engine/QLDrawManager.h"
#include "engine/QLFile.h"
#include "engine/QLPictureSixteen.h"
#include "engine/QLRecordReader.h"
#include "engine/QLResourceManager.h"
#include "game/KRglobalOptions.h"
#include "game/VardelloWinMain.h"
#include "game/actors/KRElementActor.h"
#include "game/actors/KRElementActorAnimal.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/level/KRDialogue.h"
#include "game/actors/KRSequenceManager.h"
#include "game/level/KRElementFactory.h"
#include "game/actors/KRElementActorHuman.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRWeaponCatalogInterface.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/characters/KRElementActorPC.h"
#include "game/characters/KRPellam.h"
#include "game/level/KREngine.h"
#include "game/commands/KRGameInputTranslator.h"
#include "game/session/KRGame.h"
#include "game/sound/KRSound.h"
#include "platform/RMIX.h"
#include "platform/zarsdlfw_present.h"
#include "ui/input/QLThreadedInput.h"
#include "game/level/KRrawInput.h"
#include "game/level/KRManagerFactory.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/npc/KRElementActorNPC.h"
#include "game/npc/KRStimulus.h"
#include "game/objects/KRElementMobile.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRFirearm.h"
#include "game/level/KRElementObjectInterface.h"
#include "game/objects/KRElementFX.h"
#include "game/objects/KRPowderMark.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRPatch.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRPath.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRLine.h"
#include "game/spatial/KRSectorRailroad.h"
#include "game/objects/KRElementFXMasked.h"
#include "game/spatial/KRWaypoint.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRspriteScript.h"
#include "platform/zarsdlfw.h"
#include "platform/zarsdlfw_pace.h"
#include "script/QLSimpleVirtualMachine.h"

namespace {

constexpr int kEffects = 200;
constexpr uint16_t kScreenWidth = 1024;
constexpr uint16_t kScreenHeight = 768;

void Finish() { benchmark::DoNotOptimize(zarsdlfw_read_pixels(0, 0, 1, 1)); }

// An engine on the display with 200 effects of 48 x 20 frames (four
// frames with shadow pixels, then an empty one) spread over a 1024 x 768
// view; `height` 0 puts them on the ground.
struct Level {
    explicit Level(uint16_t height) {
        namespace fs = std::filesystem;
        const fs::path folder = fs::temp_directory_path() / ("vardello-bench-engine-" + std::to_string(getpid()));
        fs::create_directories(folder / "data" / "animations");
        fs::current_path(folder);
        QLFile::AddAlternatePath("");
        gGlobalOptions.mstrAnimationsFolder = "Data\\Animations";
        SpriteWriter w;
        for (int f = 0; f < 4; ++f) {
            SpriteWriter::Picture picture(48, 20);
            for (int y = 0; y < 20; ++y)
                for (int x = (y + f) % 3; x < 48; x += 2) picture.At(x, y) = (x + y) % 7 == 0 ? 0x001F : 0x4D9C;
            w.AddFrame(picture);
        }
        w.AddFrame(SpriteWriter::Picture(1, 1));
        SpriteWriter::Profile play;
        play.name = "play";
        play.rows = {SpriteWriter::Row{0, 0, 0, 0, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}}};
        w.mProfiles = {play};
        WriteFileBytes("data/animations/fx.krf", w.File());

        manager.OpenScreen(kScreenWidth, kScreenHeight, 1);
        engine = std::make_unique<KREngine>(&manager, nullptr, KREngine::Made::kWithoutLevel);
        std::string name = "bench";
        QLFile none;
        engine->mFrameHolder.InitializeSpriteBank(name, none);
        engine->mulLevelPictureSurface = manager.CreateSurface(kScreenWidth, kScreenHeight, 16);
        target = manager.CreateSurface(kScreenWidth, kScreenHeight, 16);
        for (int i = 0; i < kEffects; ++i) {
            LevelWriter::Effect record;
            record.file = "fx";
            record.profile = "play";
            record.x = static_cast<int16_t>((i % 20) * 50);
            record.y = static_cast<int16_t>((i / 20) * 70);
            record.height = height;
            const Bytes bytes = LevelWriter::EffectRecord(record);
            QLRecordReader reader(bytes.data(), bytes.size(), "bench", "effect");
            auto* effect = new KRElementFX;
            effect->LoadStateFromFile(reader);
            effect->muwKind = KRElementFX::kKind;
            engine->marrayElements.InsertLast(effect);
        }
    }
    ~Level() {
        engine.reset();
        manager.DeleteSurface(target);
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::current_path(), ec);
        QLFile::mvectorAlternatePath.clear();
    }

    QLDrawManager manager;
    std::unique_ptr<KREngine> engine;
    uint32_t target = 0;
};

void BM_RefreshVisibleEffects(benchmark::State& state) {
    if (!ShellStart::Start("bench_engine")) return state.SkipWithError("no display for the shell");
    const float zoom = static_cast<float>(state.range(0)) / 2.0f;
    Level level(4);
    const QLGeoBoundingBox2D view(0, 0, kScreenWidth / zoom, kScreenHeight / zoom);
    static const KRrawInput input{};
    for (auto _ : state) {
        for (KRElement* element : level.engine->marrayElements) {
            element->Hourglass();
            benchmark::DoNotOptimize(element->Refresh(level.target, zoom, view, input, 0));
        }
        Finish();
    }
    state.SetItemsProcessed(state.iterations() * kEffects);
}
// Zoom 0.5, 1 and 2 (the argument is twice the zoom).
BENCHMARK(BM_RefreshVisibleEffects)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_PrepareBackgroundAnimations(benchmark::State& state) {
    if (!ShellStart::Start("bench_engine")) return state.SkipWithError("no display for the shell");
    Level level(0);
    const QLGeoBoundingBox2D box(0, 0, kScreenWidth, kScreenHeight);
    for (auto _ : state) {
        for (KRElement* element : level.engine->marrayElements) element->Hourglass();
        level.engine->PrepareBackgroundAnimations(box);
        Finish();
    }
    state.SetItemsProcessed(state.iterations() * kEffects);
}
BENCHMARK(BM_PrepareBackgroundAnimations)->Unit(benchmark::kMillisecond);

// A human with nothing but the human layer's tick.
class TickedHuman : public KRElementActorHuman {
public:
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
};

// A human that lies knocked out (32) and stands again (0) on the spot.
class HealingHuman : public TickedHuman {
public:
    HealingHuman() {
        for (uint32_t animation : {0u, 32u}) AddStandingRows(*mpSprite, animation);
    }
};

// One engine tick of 500 humans knocked out and healing: each heals once
// in 64 ticks, at a phase spread by its creation id, and is knocked out
// again once it has woken.
void BM_TickHumansHealing(benchmark::State& state) {
    constexpr int kHumans = 500;
    KREngine engine(nullptr, nullptr, KREngine::Made::kWithoutLevel);
    for (int i = 0; i < kHumans; ++i) {
        auto* human = new HealingHuman;
        human->muwConcussionHealing = 8;
        human->SetConcussionOfTheBrain(300, false);
        engine.marrayElements.InsertLast(human);
    }
    for (auto _ : state) {
        ++engine.mulTick;
        for (KRElement* element : engine.marrayElements) {
            auto* human = static_cast<HealingHuman*>(element);
            if (human->muwConcussion < 20) human->SetConcussionOfTheBrain(300, false);
            benchmark::DoNotOptimize(human->Hourglass());
        }
    }
    state.SetItemsProcessed(state.iterations() * kHumans);
}
BENCHMARK(BM_TickHumansHealing)->Unit(benchmark::kMicrosecond);

// A human that walks its moves with order 4, on rows of four frames of
// two map units in every direction for standing (0) and walking (4).
class WalkingHuman : public TickedHuman {
public:
    WalkingHuman() {
        for (uint32_t animation : {0u, 4u}) {
            mpSprite->marrayRowOfAnimation[animation] = static_cast<uint16_t>(mpSprite->marrayRows.Count());
            for (int direction = 0; direction < 16; ++direction) {
                auto* row = new KRspriteScript;
                row->Resize(4);
                for (uint16_t i = 0; i < 4; ++i) {
                    row->marrayFrameIDs[i] = i;
                    row->marrayDurations[i] = 0;
                    row->marraySteps[i] = 2;
                }
                row->muwActionFrame = 2;
                row->ComputeAverageSpeed();
                mpSprite->marrayRows.InsertLast(row);
            }
        }
        mpSprite->mMoveBox = QLGeoBoundingBox2D(-4, -4, 4, 4);
        mpSprite->mulPosture = 0;
    }
    void Translate(KRSequenceElement* element, KRcommand command) override {
        if (command == KRcommandTranslateOwn) command = element->meCommand;
        if (command != KRcommandMove) return KRElementActorHuman::Translate(element, command);
        auto* order = new KROrder;
        order->meKind = 4;
        order->mPoint = element->mPoint;
        element->InsertOrderAsLast(order);
    }
    float mfHome = 0.0f;  // the west end of its walk
};

// One walkable ground sector of 3000 by 3000 units on a single layer, the
// grid's own.
KRSectorMotionArea* OpenGround(KRFastFindGrid& grid) {
    grid.SizeMap(48, 48);
    grid.SizeLayers(1);
    auto* ground = new KRSectorMotionArea;
    ground->mulType = 0x43;
    for (const QLGeoPoint2D& p : {QLGeoPoint2D(0, 0), QLGeoPoint2D(0, 3000), QLGeoPoint2D(3000, 3000),
                                  QLGeoPoint2D(3000, 0)}) {
        ground->AddLast(p);
        ground->mBoundingBox.Expand(p);
    }
    grid.AddSector(ground, 0, true);
    return ground;
}

// One engine tick of 500 humans walking 100 units back and forth, each
// leg a one-element sequence through the manager's queue, Instruct and
// Translate into one order 4; a human that stands idle gets its next leg
// before the tick. The script's events off.

void BM_TickHumansWalking(benchmark::State& state) {
    constexpr int kHumans = 500;
    KRManagerFactory::UnregisterAll();
    KRSequenceManager::RegisterEngineCreator();
    const uint8_t scriptOption = gGlobalOptions.mbScriptOption;
    gGlobalOptions.mbScriptOption = 0;
    {
        KRFastFindGrid grid;
        KRSectorMotionArea* ground = OpenGround(grid);
        KREngine engine(nullptr, nullptr, KREngine::Made::kWithoutLevel);
        engine.mpFastFindGrid = &grid;
        engine.mvViewSize = QLGeoVector2D(kScreenWidth, kScreenHeight);
        engine.mvMapSize = QLGeoVector2D(3000.0f, 3000.0f);
        std::vector<WalkingHuman*> humans;
        for (int i = 0; i < kHumans; ++i) {
            auto* human = new WalkingHuman;
            human->mpFastFindGrid = &grid;
            human->mpSprite->mpFastFindGrid = &grid;
            human->mpSprite->mpSector = ground;
            human->mfHome = 100.0f + 120.0f * static_cast<float>(i % 20);
            human->mpSprite->SetPositionMap(QLGeoPoint2D(human->mfHome, 100.0f + 110.0f * static_cast<float>(i / 20)));
            human->mpSprite->ComputePositionAll();
            engine.marrayElements.InsertLast(human);
            humans.push_back(human);
        }
        KRSequenceManager* manager = KRSequenceManager::mpInstance;
        uint64_t legs = 0;
        for (auto _ : state) {
            for (WalkingHuman* human : humans) {
                if (human->mpRunningElement != nullptr || manager == nullptr) continue;
                const QLGeoPoint2D at = human->mpSprite->mPositionMap;
                const float home = human->mfHome;
                auto* element = new KRSequenceElement;
                element->AsGenericMove(1, KRcommandMove, human, QLGeoPoint2D(at.x > home ? home : home + 100.0f, at.y),
                                       KRSequenceElement::kNoAnimation, nullptr, 0.0f, false, false);
                auto* sequence = new KRSequence;
                element->AppendToSequence(sequence);
                manager->LaunchSequence(sequence);
                ++legs;
            }
            benchmark::DoNotOptimize(engine.PerformHourglass());
        }
        state.counters["legs"] = static_cast<double>(legs);
        state.SetItemsProcessed(state.iterations() * kHumans);
    }
    gGlobalOptions.mbScriptOption = scriptOption;
    KRManagerFactory::UnregisterAll();
}
BENCHMARK(BM_TickHumansWalking)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The demo level "Level_00" on a 1024 x 768 screen, loaded as the game
// loads it, its script first, with the interface resources (the rain
// tiles); `sprites` adds
// 200 animated test elements in the view.
struct DemoView {
    explicit DemoView(bool sprites) {
        namespace fs = std::filesystem;
        fs::current_path(VARDELLO_DEMO_DATA);
        QLFile::AddAlternatePath("");
        gGlobalOptions.SetDefaults();
        gGlobalOptions.mstrAnimationsFolder = "Data\\Animations";
        gGlobalOptions.mstrLevelsFolder = "Data\\Levels";
        gGlobalOptions.mstrLevelName = "Level_00";
        VardelloRegisterEngineCreators();
        manager.OpenScreen(kScreenWidth, kScreenHeight, 1);
        resources = std::make_unique<QLResourceManager>();
        VardelloAttachInterfaceResources(*resources);
        // The level's script before its engine, as the game reads them.
        QLSimpleVirtualMachine::Initialize(gGlobalOptions.mstrLevelsFolder + "\\" + gGlobalOptions.mstrLevelName);
        engine = std::make_unique<KREngine>(&manager);
        loaded = engine->LoadStateFromFile("Level_00");
        engine->mpLevelResources = resources.get();
        engine->mpointView = QLGeoPoint2D(100, 100);
        engine->mulTick = 2;
        engine->mulFlashTick1 = engine->mulFlashTick2 = 0xFFFFFFFF;
        engine->mbThunderStorm = 0;
        if (sprites) AddSprites();
        KRrawInput input;
        engine->Draw(input);
    }
    ~DemoView() {
        QLSimpleVirtualMachine::Destroy();
        engine.reset();
        resources.reset();
        KRManagerFactory::UnregisterAll();
        KRElementFactory::Unregister(0x1001);
        KRElementFactory::Unregister(0x0002);
        QLFile::CloseAllArchives();
        QLFile::mvectorAlternatePath.clear();
        std::error_code ec;
        if (!spriteFolder.empty()) std::filesystem::remove_all(spriteFolder, ec);
    }
    // 200 effects of 48 x 20 frames, 200 map units above the ground, spread
    // over the view; their animation file lies in a folder of their own.
    void AddSprites() {
        namespace fs = std::filesystem;
        spriteFolder = fs::temp_directory_path() / ("vardello-bench-view-" + std::to_string(getpid()));
        fs::create_directories(spriteFolder / "data" / "animations");
        SpriteWriter w;
        for (int f = 0; f < 4; ++f) {
            SpriteWriter::Picture picture(48, 20);
            for (int y = 0; y < 20; ++y)
                for (int x = (y + f) % 3; x < 48; x += 2) picture.At(x, y) = (x + y) % 7 == 0 ? 0x001F : 0x4D9C;
            w.AddFrame(picture);
        }
        SpriteWriter::Profile play;
        play.name = "play";
        play.rows = {SpriteWriter::Row{0, 0, 0, 0, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}}};
        w.mProfiles = {play};
        WriteFileBytes((spriteFolder / "data/animations/fx.krf").string(), w.File());
        const fs::path demo = fs::current_path();
        fs::current_path(spriteFolder);
        for (int i = 0; i < kEffects; ++i) {
            LevelWriter::Effect record;
            record.file = "fx";
            record.profile = "play";
            record.x = static_cast<int16_t>(100 + (i % 20) * 50);
            record.y = static_cast<int16_t>(300 + (i / 20) * 70);
            record.height = 200;
            const Bytes bytes = LevelWriter::EffectRecord(record);
            QLRecordReader reader(bytes.data(), bytes.size(), "bench", "effect");
            auto* effect = new KRElementFX;
            effect->LoadStateFromFile(reader);
            effect->muwKind = KRElementFX::kKind;
            engine->marrayElements.InsertLast(effect);
        }
        fs::current_path(demo);
    }

    QLDrawManager manager;
    std::unique_ptr<QLResourceManager> resources;
    std::unique_ptr<KREngine> engine;
    std::filesystem::path spriteFolder;
    bool loaded = false;
};

// One frame of the demo level: 0 idle, 1 a scroll step, 2 a zoom
// transition frame, 3 a lightning flash, 4 rain over an idle frame.
void BM_DemoLevelFrame(benchmark::State& state) {
    if (!ShellStart::Start("bench_engine")) return state.SkipWithError("no display for the shell");
    DemoView view(false);
    if (!view.loaded) return state.SkipWithError("Level_00 did not load");
    KREngine& engine = *view.engine;
    KRrawInput input;
    const int kind = static_cast<int>(state.range(0));
    if (kind == 2) {
        engine.mbZoomInPending = 1;
        engine.muwZoomIndex = 2;
        engine.mubScrollState = 3;
        engine.Draw(input);
    }
    engine.mbThunderStorm = kind >= 3 ? 1 : 0;
    float step = 4.0f;
    for (auto _ : state) {
        switch (kind) {
            case 1:
                step = -step;
                engine.mvScrollStep = QLGeoVector2D(step, 0);
                engine.mubScrollState = 1;
                break;
            case 2:
                engine.muwZoomFrame = 3;
                engine.mubScrollState = 4;
                break;
            case 3:
                engine.mulFlashTick1 = engine.mulTick;
                break;
            default:
                ++engine.mulTick;
                break;
        }
        engine.Draw(input);
        Finish();
    }
}
BENCHMARK(BM_DemoLevelFrame)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_DemoLevelWideSnapshot(benchmark::State& state) {
    if (!ShellStart::Start("bench_engine")) return state.SkipWithError("no display for the shell");
    DemoView view(false);
    if (!view.loaded) return state.SkipWithError("Level_00 did not load");
    KRrawInput input;
    for (auto _ : state) {
        QLPictureSixteen picture;
        view.engine->PerformWideSnapshot(picture, input);
        benchmark::DoNotOptimize(picture.GetDataPointer());
    }
}
BENCHMARK(BM_DemoLevelWideSnapshot)->Unit(benchmark::kMillisecond);

// A full view of the demo level (background and element pass) with 200
// sprites in view, beside a plain full-screen blit timed in the same run:
// draw_ms, blit_ms and their ratio.
void BM_DemoLevelFullViewWith200Sprites(benchmark::State& state) {
    if (!ShellStart::Start("bench_engine")) return state.SkipWithError("no display for the shell");
    DemoView view(true);
    if (!view.loaded) return state.SkipWithError("Level_00 did not load");
    KREngine& engine = *view.engine;
    KRrawInput input;
    using Clock = std::chrono::steady_clock;
    constexpr int kBlits = 50;
    const Clock::time_point blitStart = Clock::now();
    for (int i = 0; i < kBlits; ++i) {
        view.manager.Blit(engine.mulViewSurface, nullptr, 0, nullptr, 0);
        Finish();
    }
    const double blit = std::chrono::duration<double, std::milli>(Clock::now() - blitStart).count() / kBlits;
    double drawn = 0.0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (KRElement* element : engine.marrayElements) element->Hourglass();
        engine.mubScrollState = 2;
        engine.Draw(input);
        Finish();
        drawn += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    const double draw = state.iterations() > 0 ? drawn / static_cast<double>(state.iterations()) : 0.0;
    state.counters["draw_ms"] = draw;
    state.counters["blit_ms"] = blit;
    state.counters["ratio"] = blit > 0.0 ? draw / blit : 0.0;
}
BENCHMARK(BM_DemoLevelFullViewWith200Sprites)->Unit(benchmark::kMillisecond);

// One whole frame of the game loop on each demo level at 1024 x 768,
// "Level_00" to "Level_03" (the argument), each at its busiest view: input
// passes, the tick, the level drawn, the display refreshed, the sound's
// step, the cursor and the present; the pacing waits (the loop's 40 ms and
// the shell's 60 Hz rest) are taken out by clocks that never wait. Timed
// from one present to the next over 25 frames of one loop, after a warm-up
// that lets the level's opening (intro, dialogue, camera travel) end and
// its train set out. Beside the frame: its parts apart (tick_ms, draw_ms,
// hud_ms, present_ms, per frame; each drawing part and the present end
// with a one-pixel read so that their GPU work is their own) and a bare frame timed in the same run
// (a full-screen blit of the view and a present: ref_ms) with the ratio.
constexpr int kLoopFrames = 25;
constexpr int kWarmUpFrames = 120;
constexpr int kWarmUpLimit = 1500;
int gLoopFrame = 0;
std::chrono::steady_clock::time_point gLoopFirst, gLoopLast;
int64_t gPastFrame = 0;

// The game object of a demo level on a 1024 x 768 screen in the demo
// folder, with its resources and (when the mixer starts) its sound; torn
// down with everything it registered.
struct DemoGame : BenchDemoGame {
    explicit DemoGame(const char* level = "Level_00") {
        std::filesystem::current_path(VARDELLO_DEMO_DATA);
        QLFile::AddAlternatePath("");
        gGlobalOptions.SetDefaults();
        VardelloRegisterEngineCreators();
        Start(level, kScreenWidth, kScreenHeight);
    }
};

// The frame's parts, summed over the timed frames.
struct LoopParts {
    std::chrono::steady_clock::time_point start;
    double tick = 0, draw = 0, hud = 0, present = 0;
    int ticks = 0;
};
LoopParts gLoopParts;

void MarkLoopPart(KRGame::LoopMark mark) {
    using Mark = KRGame::LoopMark;
    // A part's GPU work is its own: the drawing's is not left to the
    // present, nor the window's clear after the present to the next
    // drawing.
    if (gLoopFrame >= 1 && (mark == Mark::DrawEnd || mark == Mark::DisplayEnd || mark == Mark::PresentEnd)) Finish();
    const auto now = std::chrono::steady_clock::now();
    // Only the parts of the frames between the first and the last present.
    if (gLoopFrame < 1 || (gLoopFrame > kLoopFrames && mark != Mark::PresentEnd)) return;
    const double spent = std::chrono::duration<double, std::milli>(now - gLoopParts.start).count();
    switch (mark) {
        case Mark::TickStart:
        case Mark::DrawStart:
        case Mark::DisplayStart:
        case Mark::PresentStart: gLoopParts.start = now; break;
        case Mark::TickEnd:
            gLoopParts.tick += spent;
            ++gLoopParts.ticks;
            break;
        case Mark::DrawEnd: gLoopParts.draw += spent; break;
        case Mark::DisplayEnd: gLoopParts.hud += spent; break;
        case Mark::PresentEnd:
            if (gLoopFrame > 1) gLoopParts.present += spent;
            break;
    }
}

// The level's busy spot: what its view is aimed at.
bool IsLocomotive(const KRElement* element) {
    const auto* mobile = dynamic_cast<const KRElementMobile*>(element);
    return mobile != nullptr && mobile->mbLocomotive != 0;
}
bool IsBusyElement(int level, const KRElement* element) {
    switch (level) {
        case 1: return dynamic_cast<const KRElementActorNPC*>(element) != nullptr ||
                       dynamic_cast<const KRElementActorAnimal*>(element) != nullptr;
        case 2: return dynamic_cast<const KRElementActorNPC*>(element) != nullptr ||
                       dynamic_cast<const KRElementActorHorse*>(element) != nullptr;
        case 3: return IsLocomotive(element);
        default: return false;
    }
}

// Centres the view where the most of the level's busy elements stand in
// one view (the mean of that crowd); the count in view, or -1 for a level
// left where it starts.
int AimAtBusiest(KREngine& engine, int level) {
    if (level == 0) return -1;
    std::vector<QLGeoPoint2D> points;
    for (KRElement* element : engine.marrayElements)
        if (element != nullptr && IsBusyElement(level, element)) points.push_back(element->GetMapPoint());
    const float halfWidth = kScreenWidth / 2.0f, halfHeight = (kScreenHeight - 40) / 2.0f;
    auto within = [&](const QLGeoPoint2D& centre, const QLGeoPoint2D& p) {
        return std::abs(p.x - centre.x) < halfWidth && std::abs(p.y - centre.y) < halfHeight;
    };
    int best = 0;
    QLGeoPoint2D aim = engine.mpointView;
    for (const QLGeoPoint2D& centre : points) {
        int count = 0;
        QLGeoPoint2D sum(0, 0);
        for (const QLGeoPoint2D& p : points)
            if (within(centre, p)) {
                ++count;
                sum.x += p.x;
                sum.y += p.y;
            }
        if (count > best) {
            best = count;
            aim = QLGeoPoint2D(sum.x / count, sum.y / count);
        }
    }
    if (best > 0) engine.StateCenterOn(aim);
    return best;
}

// The level's opening is over: nobody locked out, no dialogue, no camera
// travel.
bool LevelOpeningOver(const KREngine& engine) {
    const KRDialogue* dialogue = KRDialogue::mpDialogue;
    const bool talking = dialogue != nullptr && (dialogue->mbPlaying || dialogue->muwStartCountdown != 0);
    return engine.mbUserLocked == 0 && !talking && engine.mpointCameraTarget.x == -1.0f;
}

KREngine* gWarmEngine = nullptr;
int gWarmFrames = 0;

void BM_GameLoopFrame(benchmark::State& state) {
    if (!ShellStart::Start("bench_engine")) return state.SkipWithError("no display for the shell");
    const int level = static_cast<int>(state.range(0));
    const std::string name = "Level_0" + std::to_string(level);
    {
        DemoGame demo(name.c_str());
        KRGame* game = demo.mpGame.get();
        const KRGame::Clock saved = KRGame::mClock;
        KRGame::mClock = {[] { return gPastFrame += 1000; }, [](int64_t) {}};
        // Nor does the shell's 60 Hz rest between presents wait.
        static const zarsdlfw_clock_t noRest = {
            [] {
                return std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                    .count();
            },
            [](int64_t) {}};
        zarsdlfw_set_clock(&noRest);
        if (!demo.Loaded()) {
            state.SkipWithError((name + " did not load").c_str());
        } else {
            KREngine& engine = *game->mpEngine;
            // The warm-up: the opening ends, then some more ticks.
            gWarmEngine = &engine;
            gWarmFrames = 0;
            zarsdlfw_frame_hook = [] {
                ++gWarmFrames;
                static int settled = 0;
                if (gWarmFrames == 1) settled = 0;
                if (LevelOpeningOver(*gWarmEngine)) ++settled;
                else settled = 0;
                if (settled >= kWarmUpFrames || gWarmFrames >= kWarmUpLimit) zarsdlfw_quit = 1;
            };
            game->GameLoop();
            zarsdlfw_quit = 0;
            const bool opened = LevelOpeningOver(engine);
            // The reference: a full-screen blit of the view and a present.
            using Clock = std::chrono::steady_clock;
            constexpr int kBareFrames = 50;
            zarsdlfw_frame_hook = nullptr;
            const Clock::time_point bareStart = Clock::now();
            for (int i = 0; i < kBareFrames; ++i) {
                demo.mManager.Blit(engine.mulViewSurface, nullptr, 0, nullptr, 0);
                // Presented every time, as a frame that shows something new.
                zarsdlfw_forget_presented();
                demo.mManager.Flip();
                Finish();
            }
            const double bare = std::chrono::duration<double, std::milli>(Clock::now() - bareStart).count() / kBareFrames;

            zarsdlfw_frame_hook = [] {
                const auto now = std::chrono::steady_clock::now();
                if (++gLoopFrame == 1) gLoopFirst = now;
                gLoopLast = now;
                if (gLoopFrame == kLoopFrames + 1) zarsdlfw_quit = 1;
            };
            gLoopParts = LoopParts{};
            KRGame::mpfnLoopMark = &MarkLoopPart;
            const uint64_t skipped = zarsdlfw_skipped_presents;
            int inView = 0;
            QLGeoPoint2D trainFrom(0, 0), trainTo(0, 0);
            auto train = [&] {
                for (KRElement* element : engine.marrayElements)
                    if (IsLocomotive(element)) return element->GetMapPoint();
                return QLGeoPoint2D(0, 0);
            };
            trainFrom = train();
            bool ended = false;
            double timed = 0;
            for (auto _ : state) {
                inView = AimAtBusiest(engine, level);
                gLoopFrame = 0;
                game->GameLoop();
                zarsdlfw_quit = 0;
                if (gLoopFrame < kLoopFrames + 1) ended = true;
                const double perFrame = std::chrono::duration<double>(gLoopLast - gLoopFirst).count() / kLoopFrames;
                timed += perFrame;
                state.SetIterationTime(perFrame);
            }
            trainTo = train();
            KRGame::mpfnLoopMark = nullptr;
            zarsdlfw_frame_hook = nullptr;
            if (ended) state.SkipWithError((name + " ended within the timed frames").c_str());
            const double frames = static_cast<double>(kLoopFrames * state.iterations());
            const double frame = state.iterations() > 0 ? 1000.0 * timed / static_cast<double>(state.iterations()) : 0;
            state.counters["tick_ms"] = gLoopParts.tick / frames;
            state.counters["draw_ms"] = gLoopParts.draw / frames;
            state.counters["hud_ms"] = gLoopParts.hud / frames;
            state.counters["present_ms"] = gLoopParts.present / frames;
            state.counters["ref_ms"] = bare;
            state.counters["ratio"] = bare > 0 ? frame / bare : 0;
            state.counters["ticks"] = gLoopParts.ticks / frames;
            state.counters["in_view"] = inView;
            state.counters["warm_frames"] = gWarmFrames;
            state.counters["opened"] = opened ? 1 : 0;
            // A view cone shown: the watched NPC's or the free one.
            state.counters["cone"] = engine.mpWatchCandidate != nullptr || engine.mbFreeViewCone != 0 ? 1 : 0;
            if (level == 3) state.counters["train_moved"] = std::hypot(trainTo.x - trainFrom.x, trainTo.y - trainFrom.y);
            // The frames that showed nothing new and were not presented again.
            state.counters["unpresented"] = static_cast<double>(zarsdlfw_skipped_presents - skipped) /
                                            static_cast<double>((kLoopFrames + 1) * state.iterations());
        }
        KRGame::mClock = saved;
        zarsdlfw_set_clock(nullptr);
    }
}
BENCHMARK(BM_GameLoopFrame)->DenseRange(0, 3)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
// A demo level ("Level_00", "Level_02") left alone on its own clocks (the
// 40 ms frame and the shell's 60 Hz rest), as a player sees it, the
// pointer still: the process's CPU time (every thread, user and system, as
// scripts/menu-cpu reads it) over 20 s of wall time, after 3 s of warm-up;
// beside it the frames drawn and their CPU each. The smooth mouse is on, as
// it is by default; the reference is the same span with it off, the ratio
// the smooth mouse's cost at rest.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct RestingSpan {
    std::chrono::steady_clock::time_point begin, first;
    double cpu0 = 0, cpu = 0, wall = 0;
    int frames = -1;
    uint64_t skipped0 = 0, skipped = 0;
};
RestingSpan gRest;

// One span of the level left alone, the smooth mouse on or off.
RestingSpan RestLevel(KRGame& game, bool smooth) {
    const uint8_t option = vardello_smooth_mouse;
    vardello_smooth_mouse = smooth ? 1 : 0;
    gRest = RestingSpan{};
    gRest.begin = std::chrono::steady_clock::now();
    zarsdlfw_frame_hook = [] {
        const auto now = std::chrono::steady_clock::now();
        if (gRest.frames < 0) {
            if (now - gRest.begin < std::chrono::seconds(3)) return;
            gRest.first = now;
            gRest.cpu0 = ProcessCpuSeconds();
            gRest.skipped0 = zarsdlfw_skipped_presents;
            gRest.frames = 0;
            return;
        }
        ++gRest.frames;
        if (now - gRest.first < std::chrono::seconds(20)) return;
        gRest.wall = std::chrono::duration<double>(now - gRest.first).count();
        gRest.cpu = ProcessCpuSeconds() - gRest.cpu0;
        gRest.skipped = zarsdlfw_skipped_presents - gRest.skipped0;
        zarsdlfw_quit = 1;
    };
    game.GameLoop();
    zarsdlfw_quit = 0;
    zarsdlfw_frame_hook = nullptr;
    vardello_smooth_mouse = option;
    return gRest;
}

void BM_RestingLevelCpu(benchmark::State& state) {
    if (!ShellStart::Start("bench_engine")) return state.SkipWithError("no display for the shell");
    const std::string name = "Level_0" + std::to_string(state.range(0));
    DemoGame demo(name.c_str());
    if (!demo.Loaded()) return state.SkipWithError((name + " did not load").c_str());
    KRGame* game = demo.mpGame.get();
    RestingSpan rest, reference;
    for (auto _ : state) {
        reference = RestLevel(*game, false);
        rest = RestLevel(*game, true);
    }
    if (rest.wall <= 0 || reference.wall <= 0) return state.SkipWithError("the level ended before the span");
    state.counters["cores"] = rest.cpu / rest.wall;
    state.counters["ref_cores"] = reference.cpu / reference.wall;
    state.counters["ratio"] = reference.cpu > 0 ? (rest.cpu / rest.wall) / (reference.cpu / reference.wall) : 0;
    state.counters["fps"] = rest.frames / rest.wall;
    state.counters["cpu_ms_per_frame"] = rest.frames > 0 ? 1000.0 * rest.cpu / rest.frames : 0;
    // The frames that showed nothing new and were not presented again.
    state.counters["unpresented"] = rest.frames > 0 ? static_cast<double>(rest.skipped) / rest.frames : 0;
}
BENCHMARK(BM_RestingLevelCpu)->Arg(0)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond);
// One engine tick with those 1,000 elements; the script's events off, so
// the tick's own work is measured.
void BM_EngineTick(benchmark::State& state) {
    KRManagerFactory::UnregisterAll();
    KRSequenceManager::RegisterEngineCreator();
    const uint8_t scriptOption = gGlobalOptions.mbScriptOption;
    gGlobalOptions.mbScriptOption = 0;
    {
        KREngine engine(nullptr, nullptr, KREngine::Made::kWithoutLevel);
        AddTickElements(engine);
        for (auto _ : state) benchmark::DoNotOptimize(engine.PerformHourglass());
        state.SetItemsProcessed(state.iterations() * 1000);
    }
    gGlobalOptions.mbScriptOption = scriptOption;
    KRManagerFactory::UnregisterAll();
}
BENCHMARK(BM_EngineTick)->Unit(benchmark::kMillisecond);

// --- the gunpowder trail ---------------------------------------------------------------
//
// A trail of 1,000 marks 5 apart: ten rows of 80 marks 20 apart, each row
// joined to the next at its end (a serpentine), then a line of marks
// straight down through all ten rows, so the trail crosses itself ten
// times. To be read beside BM_EngineTick in the same run: lighting within a
// tenth of its 40 ms, the flame tick and the drawing within 2 % of it.
void LayBenchTrail(KRPowderMark& trail) {
    auto lay = [&](float x, float y) { trail.AddPowderMark(QLGeoPoint3D(x, y, 0.0f), nullptr, 0, true); };
    for (int row = 0; row < 10; ++row) {
        const float y = 300.0f + 20.0f * row;
        for (int i = 0; i < 80; ++i) lay(row % 2 == 0 ? 200.0f + 5.0f * i : 595.0f - 5.0f * i, y);
        if (row < 9)
            for (int i = 1; i < 4; ++i) lay(row % 2 == 0 ? 595.0f : 200.0f, y + 5.0f * i);
    }
    while (trail.mlistMarks.Count() < 1000) lay(402.5f, 150.0f + 5.0f * (trail.mlistMarks.Count() - 827));
}

// Lighting links every mark to its neighbours and across the crossings.
void BM_PowderTrailLighting(benchmark::State& state) {
    KRPowderMark trail;
    LayBenchTrail(trail);
    for (auto _ : state) {
        trail.Start(0);
        // Put out again: the next lighting starts from a live trail.
        trail.mlistMarks[0]->muwState = 0;
        trail.mlistFlames.Destroy();
        trail.mbBurning = 0;
    }
    state.counters["marks"] = trail.mlistMarks.Count();
}
BENCHMARK(BM_PowderTrailLighting)->Unit(benchmark::kMillisecond);

// One flame tick on the lit trail; burnt out, it is laid live and lit at
// its first mark again (its links are kept).
void BM_PowderTrailFlameTick(benchmark::State& state) {
    KRPowderMark trail;
    LayBenchTrail(trail);
    trail.Start(0);
    int64_t relit = 0;
    for (auto _ : state) {
        if (trail.mbBurning == 0) {
            for (KRPowderMark::Mark* mark : trail.mlistMarks) mark->muwState = 0;
            trail.mlistMarks[0]->muwState = 1;
            trail.mlistFlames.InsertLast(trail.mlistMarks[0]);
            trail.mbBurning = 1;
            ++relit;
        }
        benchmark::DoNotOptimize(trail.Hourglass());
    }
    state.counters["relit"] = static_cast<double>(relit);
}
BENCHMARK(BM_PowderTrailFlameTick)->Unit(benchmark::kMicrosecond);

// The 1,000 marks drawn at zoom 1 over the demo level's view, a third of
// them burning.
void BM_PowderTrailDrawing(benchmark::State& state) {
    if (!ShellStart::Start("bench_engine")) return state.SkipWithError("no display for the shell");
    DemoView view(false);
    if (!view.loaded) return state.SkipWithError("Level_00 did not load");
    auto* trail = dynamic_cast<KRPowderMark*>(view.engine->mpPowderMark.get());
    if (trail == nullptr) return state.SkipWithError("no powder trail");
    trail->LoadFromResource(view.resources.get());
    LayBenchTrail(*trail);
    int i = 0;
    for (KRPowderMark::Mark* mark : trail->mlistMarks) mark->muwState = static_cast<uint16_t>(i++ % 3 == 0 ? 1 : 0);
    const QLGeoPoint2D& at = view.engine->mpointView;
    const QLGeoBoundingBox2D box(at.x, at.y, at.x + kScreenWidth, at.y + kScreenHeight - 40.0f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(trail->RefreshMark(view.engine->mulViewSurface, 1.0f, box));
        Finish();
    }
    trail->ClearMark();
}
BENCHMARK(BM_PowderTrailDrawing)->Unit(benchmark::kMillisecond);

// One background swap of a patch of 10 x 6 blocks (640 x 384) on a level
// picture of 2048 x 1536, the patch inside the 1024 x 768 view, so the view
// surface is redrawn too. Goal: within a tenth of the 16.7 ms frame; the
// counters give its share of the frame and its ratio to the plain tick of
// BM_EngineTick's 1,000 elements measured in the same run.
void BM_PatchSwapBackground(benchmark::State& state) {
    if (!ShellStart::Start("bench_engine")) return state.SkipWithError("no display for the shell");
    const double tick = PlainTickMilliseconds();
    QLDrawManager manager;
    {
        // The engine deletes its surfaces: the level picture given here and
        // its own view surface, of the view's size (no profile, no screen).
        KREngine engine(&manager, nullptr, KREngine::Made::kWithoutLevel);
        if (engine.mvViewSize.x != 1024.0f || engine.mvViewSize.y != 768.0f)
            return state.SkipWithError("the engine's view is not 1024 x 768");
        engine.mulLevelPictureSurface = manager.CreateSurface(2048, 1536, 16);
        engine.mpointView = QLGeoPoint2D(100.0f, 100.0f);
        KRFastFindGrid grid;
        grid.SizeMap(32, 24);
        grid.SizeLayers(1);
        LevelWriter::Patch record;
        record.x = 4;
        record.y = 3;
        record.width = 10;
        record.height = 6;
        record.picture = LevelWriter::JpegPlain(640, 384, 120, 110, 100);
        const Bytes bytes = LevelWriter::PatchRecord(record);
        QLRecordReader hunk(bytes.data(), bytes.size(), "bench", "hunk PAT ");
        KRPatch patch;
        if (patch.LoadFromFile(hunk, &grid) < 0) return state.SkipWithError("the patch record was refused");
        for (auto _ : state) {
            patch.SwapBackground();
            Finish();
        }
        state.counters["frame_share"] =
            benchmark::Counter(static_cast<double>(state.iterations()) * 0.0167, benchmark::Counter::kIsRate |
                                                                                     benchmark::Counter::kInvert);
        state.counters["tick_ms"] = tick;
        state.counters["tick_ratio"] = benchmark::Counter(static_cast<double>(state.iterations()) * tick / 1000.0,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}
BENCHMARK(BM_PatchSwapBackground)->Unit(benchmark::kMillisecond);

// A squad member for the display: says nothing.
class HudMember : public KRElementActorPC {
public:
    explicit HudMember(uint16_t number) : muwNumber(number) {}
    uint16_t MyNumberIs() const override { return muwNumber; }
    void HeroSpeaking(uint16_t, uint16_t, uint16_t) override {}
    uint16_t muwNumber;
};

// The display following the engine after one input pass, on "Level_00"
// with Pellam and five more characters all selected; a wound every other
// pass. To be read beside BM_EngineTick: the tick has 40 ms.
void BM_ProcessChangeFromEngine(benchmark::State& state) {
    if (!ShellStart::Start("bench_engine")) return state.SkipWithError("no display for the shell");
    DemoGame demo;
    if (!demo.Loaded() || demo.mpGame->mpEngine->mpPellam == nullptr)
        return state.SkipWithError("Level_00 did not load");
    KRGame& game = *demo.mpGame;
    KREngine& engine = *game.mpEngine;
    KRElementActorPC** slots[] = {&engine.mpBrannock, &engine.mpTobin, &engine.mpYsolde, &engine.mpQuintaro,
                                  &engine.mpLirae};
    const uint16_t numbers[] = {0, 1, 3, 4, 5};
    std::vector<std::unique_ptr<HudMember>> members;
    for (int i = 0; i < 5; ++i) {
        members.push_back(std::make_unique<HudMember>(numbers[i]));
        *slots[i] = members.back().get();
    }
    engine.StateSelectActor(95);
    KRrawInput record;
    record.muwSelection = 95;
    KRGameInputTranslator& translator = *game.mpTranslator;
    int16_t life = 100;
    for (auto _ : state) {
        life = life == 100 ? 99 : 100;
        for (int16_t& health : record.mawHealth) health = life;
        benchmark::DoNotOptimize(game.ProcessChangeFromEngine(record, translator));
    }
    engine.StateSelectActor(0);
    for (KRElementActorPC** slot : slots) *slot = nullptr;
}
BENCHMARK(BM_ProcessChangeFromEngine)->Unit(benchmark::kMicrosecond);

// A character for the input's selection; unequipped and never focusable.
class SelectedPellam : public KRPellam {
public:
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
};

// One PerformEvaluateInput with one character selected and 2,000 elements
// under the pointer, none focusable, so every search walks them all; the
// cursor moves each frame. Argument: the skill mode (0 moving, 3 the hit,
// whose pointer searches the elements).
void BM_EvaluateInput(benchmark::State& state) {
    KRManagerFactory::UnregisterAll();
    {
        KREngine engine(nullptr, nullptr, KREngine::Made::kWithoutLevel);
        engine.mvViewSize = QLGeoVector2D(kScreenWidth, kScreenHeight);
        engine.mvMapSize = QLGeoVector2D(4000.0f, 3000.0f);
        for (int i = 0; i < 2000; ++i) {
            auto* element = new StillElement;
            element->mpSprite->mPositionMap =
                QLGeoPoint2D(static_cast<float>((i * 37) % 4000), static_cast<float>((i * 53) % 3000));
            engine.marrayElements.InsertLast(element);
        }
        auto* pellam = new SelectedPellam;
        engine.marrayElements.InsertLast(pellam);
        engine.mpPellam = pellam;
        engine.mlistSelection.InsertLast(pellam);
        pellam->marrayActionAvailable[2] = 1;
        KRrawInput record;
        record.muwAction = static_cast<uint16_t>(state.range(0));
        float x = 0.0f;
        for (auto _ : state) {
            x = x >= 1000.0f ? 0.0f : x + 1.0f;
            record.mCursor = QLGeoPoint2D(x, 300.0f);
            benchmark::DoNotOptimize(engine.PerformEvaluateInput(record));
        }
        state.SetItemsProcessed(state.iterations() * 2000);
    }
    KRManagerFactory::UnregisterAll();
}
BENCHMARK(BM_EvaluateInput)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// A player character with nothing to say, so the move alone is measured.
class GroupMember : public KRElementActorPC {
public:
    uint16_t MyNumberIs() const override { return 0; }
    void HeroSpeaking(uint16_t, uint16_t, uint16_t) override {}
};

// One group move of six characters scattered over an open grid: the
// circle formation, each place made legal and each walk launched. The
// launched walks are taken back between iterations.
void BM_GroupMoveSixCharacters(benchmark::State& state) {
    KRManagerFactory::UnregisterAll();
    KRSequenceManager::RegisterEngineCreator();
    {
        KRFastFindGrid grid;
        grid.SizeMap(32, 32);
        grid.SizeLayers(1);
        grid.Finalize();
        KREngine engine(nullptr, nullptr, KREngine::Made::kWithoutLevel);
        engine.mpFastFindGrid = &grid;
        KRElementActorPC** slots[] = {&engine.mpBrannock, &engine.mpPellam, &engine.mpTobin,
                                      &engine.mpYsolde,   &engine.mpQuintaro, &engine.mpLirae};
        for (int i = 0; i < 6; ++i) {
            auto* member = new GroupMember;
            member->mpSprite->mMoveBox = QLGeoBoundingBox2D(-8, -3, 8, 3);
            member->mpSprite->mAlternateMoveBox = member->mpSprite->mMoveBox;
            member->mpSprite->SetPositionMap(QLGeoPoint2D(200.0f + 150.0f * static_cast<float>(i), 300.0f));
            engine.marrayElements.InsertLast(member);
            *slots[i] = member;
        }
        engine.StateSelectActor(1 | 2 | 4 | 8 | 16 | 64);
        KRSequenceManager* manager = KRSequenceManager::mpInstance;
        KRrawInput input;
        for (auto _ : state) {
            benchmark::DoNotOptimize(engine.PerformGroupMove(input, QLGeoPoint2D(1000.0f, 1200.0f), 3));
            state.PauseTiming();
            for (KRSequence* sequence : manager->mlstSequences) manager->TerminateSequence(sequence);
            manager->FridayEveningCleanUp();
            engine.mGroundMark.mlistMarks.Destroy();
            state.ResumeTiming();
        }
        state.SetItemsProcessed(state.iterations() * 6);
    }
    KRManagerFactory::UnregisterAll();
}
BENCHMARK(BM_GroupMoveSixCharacters)->Unit(benchmark::kMicrosecond);


// One row of two frames for each animation the objects play.
void AddObjectRows(KRSprite& sprite) {
    for (uint32_t animation : {7u, 122u, 123u}) {
        auto* row = new KRspriteScript;
        row->Resize(2);
        for (uint16_t i = 0; i < 2; ++i) {
            row->marrayFrameIDs[i] = i;
            row->marrayDurations[i] = 2;
            row->marraySteps[i] = 0;
        }
        row->muwActionFrame = 1;
        sprite.marrayRowOfAnimation[animation] = static_cast<uint16_t>(sprite.marrayRows.Count());
        sprite.marrayRows.InsertLast(row);
    }
}

// The engine's tick over 1,000 elements of which 500 are level objects
// (watches, snakes lying in wait with 20 characters walking near them,
// kegs), the other 500 still; beside it, in the same run, the tick of
// 1,000 still elements. objects_ms and plain_ms are one tick each in
// processor time; share is the objects' part of the tick against the plain
// elements' (goal: within 2).
void BM_EngineTickObjects(benchmark::State& state) {
    KRManagerFactory::UnregisterAll();
    KRSequenceManager::RegisterEngineCreator();
    const uint8_t scriptOption = gGlobalOptions.mbScriptOption;
    gGlobalOptions.mbScriptOption = 0;
    constexpr int kReferenceTicks = 200;
    auto place = [](KRElement* element, int i) {
        element->mpSprite->mPositionMap =
            QLGeoPoint2D(static_cast<float>((i * 37) % 4000), static_cast<float>((i * 53) % 3000));
        element->mpSprite->mPosition3D = QLGeoVector3D(element->mpSprite->mPositionMap.x,
                                                       element->mpSprite->mPositionMap.y, 0.0f);
        element->mpSprite->mfDisplayOrder = element->mpSprite->mPositionMap.y;
    };
    double plain = 0.0;
    {
        KREngine engine(nullptr, nullptr, KREngine::Made::kWithoutLevel);
        engine.mvViewSize = QLGeoVector2D(kScreenWidth, kScreenHeight);
        engine.mvMapSize = QLGeoVector2D(4000.0f, 3000.0f);
        for (int i = 0; i < 1000; ++i) {
            auto* element = new StillElement;
            place(element, i);
            engine.marrayElements.InsertLast(element);
        }
        const double start = ThreadMilliseconds();
        for (int i = 0; i < kReferenceTicks; ++i) benchmark::DoNotOptimize(engine.PerformHourglass());
        plain = (ThreadMilliseconds() - start) / kReferenceTicks;
    }
    double ticked = 0.0;
    {
        KREngine engine(nullptr, nullptr, KREngine::Made::kWithoutLevel);
        engine.mvViewSize = QLGeoVector2D(kScreenWidth, kScreenHeight);
        engine.mvMapSize = QLGeoVector2D(4000.0f, 3000.0f);
        for (int i = 0; i < 1000; ++i) {
            KRElement* element = nullptr;
            if (i % 2 == 0) {
                auto* object = new KRElementObject;
                const uint16_t type = (i / 2) % 3 == 0 ? KRElementObject::kTypeWatch
                                      : (i / 2) % 3 == 1 ? KRElementObject::kTypeSnake
                                                         : KRElementObject::kTypeKeg;
                object->SetObjectType(type);
                object->mbInPlay = 1;
                AddObjectRows(*object->mpSprite);
                element = object;
            } else {
                element = new StillElement;
            }
            place(element, i);
            engine.marrayElements.InsertLast(element);
        }
        // Twenty characters walking 40 units off the first snakes: each
        // snake weighs every one of them every tick without striking. They
        // are the engine's characters but not ticked, so the objects' work
        // is measured.
        std::vector<std::unique_ptr<GroupMember>> members;
        int near = 0;
        for (KRElement* element : engine.marrayElements) {
            auto* snake = dynamic_cast<KRElementObject*>(element);
            if (snake == nullptr || snake->muwObjectType != KRElementObject::kTypeSnake || near == 20) continue;
            members.push_back(std::make_unique<GroupMember>());
            GroupMember* member = members.back().get();
            member->meIdleAnimation = 3;
            member->mpSprite->mPosition3D = snake->mpSprite->mPosition3D + QLGeoVector3D(40.0f, 0.0f, 0.0f);
            member->mpSprite->mPositionMap = QLGeoPoint2D(member->mpSprite->mPosition3D.x, member->mpSprite->mPosition3D.y);
            engine.mlistPC.InsertLast(member);
            ++near;
        }
        for (auto _ : state) {
            const double start = ThreadMilliseconds();
            benchmark::DoNotOptimize(engine.PerformHourglass());
            ticked += ThreadMilliseconds() - start;
        }
        engine.mlistPC.Destroy();
        members.clear();
        state.SetItemsProcessed(state.iterations() * 1000);
    }
    const double objects = state.iterations() > 0 ? ticked / static_cast<double>(state.iterations()) : 0.0;
    state.counters["objects_ms"] = objects;
    state.counters["plain_ms"] = plain;
    // The 500 objects' part (the tick less half the plain tick) against the
    // 500 still elements' part (half the plain tick).
    state.counters["share"] = plain > 0.0 ? (objects - plain / 2.0) / (plain / 2.0) : 0.0;
    gGlobalOptions.mbScriptOption = scriptOption;
    KRManagerFactory::UnregisterAll();
}
BENCHMARK(BM_EngineTickObjects)->Unit(benchmark::kMillisecond);

}  // namespace

// NPCs thinking (the AI frame)
namespace {

// An NPC whose brain opens and closes each think it is handed and counts
// those that got through; it stands still and draws nothing.
class ThinkingNPC : public KRElementActorNPC {
public:
    ThinkingNPC() { AddStandingRows(*mpSprite); }
    bool SerializeExactlyThisAI(QLFile&) override { return true; }
    int LoadAttributesFromFile(QLRecordReader&) override { return 0; }
    void SetState(KRaIState state, KRsubstate substate) override {
        mulAIState = state;
        mulSubstate = substate;
    }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
    bool Think(KRStimulus& stimulus) override {
        const bool goesOn = StartThink(stimulus);
        if (goesOn) ++mulThoughts;
        EndThink();
        return goesOn;
    }
    uint64_t mulThoughts = 0;
};

// The engine tick of 1,000 elements as BM_EngineTick builds them, and in
// the same run that tick with 100 NPCs among them, each handed a stimulus
// (kind 19) before every tick, so the queue holds 100 and the schedule
// thinks its budget of them. elements_ms and npcs_ms are one tick each in
// processor time; npcs_share is the NPCs' part of the 40 ms tick,
// elements_share the 1,000 elements'.
void BM_EngineTickNPCs(benchmark::State& state) {
    constexpr int kNPCs = 100;
    const TickBenchFrame frame;
    const double plain = PlainTickMilliseconds();
    double ticked = 0.0;
    uint64_t thoughts = 0;
    {
        KREngine engine(nullptr, nullptr, KREngine::Made::kWithoutLevel);
        AddTickElements(engine);
        std::vector<ThinkingNPC*> npcs;
        for (int i = 0; i < kNPCs; ++i) {
            auto* npc = new ThinkingNPC;
            npc->mulType = KRelementTypeCivilian;
            npc->mpSprite->mPositionMap =
                QLGeoPoint2D(static_cast<float>(100 + (i % 10) * 300), static_cast<float>(100 + (i / 10) * 250));
            npc->mpSprite->mfDisplayOrder = npc->mpSprite->mPositionMap.y;
            engine.marrayElements.InsertLast(npc);
            npcs.push_back(npc);
        }
        KRArtificialIntelligence::mlistStaticStimulusQueue.Destroy();
        for (auto _ : state) {
            state.PauseTiming();
            KRArtificialIntelligence::mlistStaticStimulusQueue.Destroy();
            for (ThinkingNPC* npc : npcs) {
                KRStimulus stimulus(19);
                stimulus.mpAddressee = npc;
                KRArtificialIntelligence::QueueStimulus(stimulus);
            }
            state.ResumeTiming();
            const double start = ThreadMilliseconds();
            benchmark::DoNotOptimize(engine.PerformHourglass());
            ticked += ThreadMilliseconds() - start;
        }
        for (ThinkingNPC* npc : npcs) thoughts += npc->mulThoughts;
        KRArtificialIntelligence::mlistStaticStimulusQueue.Destroy();
        state.SetItemsProcessed(state.iterations() * (1000 + kNPCs));
    }
    const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
    const double withNPCs = ticked / n;
    state.counters["elements_ms"] = plain;
    state.counters["npcs_ms"] = withNPCs - plain;
    state.counters["thinks_per_tick"] = static_cast<double>(thoughts) / n;
    state.counters["elements_share"] = plain / 40.0;
    state.counters["npcs_share"] = (withNPCs - plain) / 40.0;
}
BENCHMARK(BM_EngineTickNPCs)->Unit(benchmark::kMillisecond);

}  // namespace

// Vehicles on rails: 20 trains of four parts each running their tracks
// (20 paths along y, back and forth at speed 10), 50 actors standing on
// the tracks, added to BM_EngineTick's 1,000 elements. Goal: the vehicles'
// share within 3 % of the 40 ms tick, read beside the plain tick measured
// in the same run.
namespace {

void BM_EngineTickRailVehicles(benchmark::State& state) {
    TickBenchFrame frame;
    constexpr int kTrains = 20;
    constexpr int kParts = 4;
    constexpr int kStanding = 50;
    const double plain = PlainTickMilliseconds();
    double ticked = 0.0;
    {
        KREngine engine(nullptr, nullptr, KREngine::Made::kWithoutLevel);
        AddTickElements(engine);
        auto point = [](int16_t x, int16_t y) {
            LevelWriter::PathPoint p{};
            p.x = x;
            p.y = y;
            return p;
        };
        std::vector<LevelWriter::PatrolPath> paths;
        for (int i = 0; i < kTrains; ++i) {
            const int16_t y = static_cast<int16_t>(100 + 140 * i);
            paths.push_back({point(100, y), point(2000, y), point(3900, y)});
        }
        const Bytes ways = LevelWriter::WaysBody(paths);
        QLRecordReader hunk(ways.data(), ways.size(), "bench.krd", "hunk WAYS");
        engine.mHikingGuide.LoadAllPathesFromFile(hunk);
        std::vector<std::unique_ptr<KRSector>> sectors;
        std::vector<std::unique_ptr<KRLine>> lines;
        std::vector<KRSectorRailroad*> tracks;
        for (int i = 0; i < kTrains; ++i) {
            auto* train = new KRElementMobile;
            const float y = 100.0f + 140.0f * static_cast<float>(i);
            train->mpPath = new KRPath;
            train->mpPath->Init(static_cast<uint16_t>(i));
            train->mpCurrentWaypoint = (*train->mpPath->mpWaypoints)[0];
            train->mpSprite->SetPositionMap(QLGeoPoint2D(100.0f, y));
            train->mpSprite->ComputePositionAll();
            for (const QLGeoPoint2D& corner : {QLGeoPoint2D(-100, y - 20), QLGeoPoint2D(160, y - 20),
                                               QLGeoPoint2D(160, y + 20), QLGeoPoint2D(-100, y + 20)}) {
                train->mSectorMoving.AddLast(corner);
                train->mSectorMoving.mBoundingBox.Expand(corner);
            }
            for (int k = 0; k < kParts; ++k) {
                auto* part = new KRElementFXMasked;
                part->mpOwner = train;
                part->mpSprite->SetPositionMap(QLGeoPoint2D(100.0f - 60.0f * static_cast<float>(k), y));
                train->marrayParts.InsertLast(part);
                train->marrayJoltOffsets.InsertLast(QLGeoVector2D(0.0f, 0.0f));
                engine.marrayElements.InsertLast(part);
            }
            train->mubNumberOfDisplayZones = 1;
            train->muwRailNumber = static_cast<uint16_t>(i + 1);
            train->mfTrackHalfWidth = 20.0f;
            train->ExecuteWayPoint();
            KRSector* sector = nullptr;
            KRLine* first = nullptr;
            KRLine* second = nullptr;
            train->CreateRailroadSector(kTrains, sector, first, second);
            sectors.emplace_back(sector);
            lines.emplace_back(first);
            lines.emplace_back(second);
            tracks.push_back(train->mpRailroadSector);
            engine.marrayElements.InsertLast(train);
            engine.marrayMobiles.InsertLast(train);
        }
        for (int i = 0; i < kStanding; ++i) {
            auto* actor = new TickActor(false);
            KRSectorRailroad* track = tracks[static_cast<size_t>(i % kTrains)];
            actor->mpSprite->mPositionMap =
                QLGeoPoint2D(300.0f + 70.0f * static_cast<float>(i), track->mStopPoint.y);
            engine.marrayElements.InsertLast(actor);
            track->Enter(actor);
        }
        for (auto _ : state) {
            const double start = ThreadMilliseconds();
            benchmark::DoNotOptimize(engine.PerformHourglass());
            // The trains wait at their stops now and then.
            for (KRSectorRailroad* track : tracks) benchmark::DoNotOptimize(track->IsFreeForTrain());
            ticked += ThreadMilliseconds() - start;
        }
        for (KRSectorRailroad* track : tracks) track->mlistOccupants.Destroy();
        state.SetItemsProcessed(state.iterations() * (1000 + kTrains * (1 + kParts) + kStanding));
    }
    const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
    state.counters["elements_ms"] = plain;
    state.counters["vehicles_ms"] = ticked / n - plain;
    state.counters["vehicles_share"] = (ticked / n - plain) / 40.0;
}
BENCHMARK(BM_EngineTickRailVehicles)->Unit(benchmark::kMillisecond);

}  // namespace

// NPC perception: sight, detection and hearing
namespace {

// The engine tick of 1,000 elements as BM_EngineTick builds them, and in
// the same run that tick with 100 NPCs in a ring around six characters,
// each NPC facing them from 150 to 240 units, so every NPC's view,
// detection and hearing passes have the characters in sight; one of the
// characters makes a footstep noise every tick. elements_ms and npcs_ms
// are one tick each in processor time; npcs_share is the NPCs' part of the
// 40 ms tick (goal: at most 0.02).
void BM_EngineTickPerception(benchmark::State& state) {
    constexpr int kNPCs = 100;
    constexpr int kCharacters = 6;
    const QLGeoPoint2D centre(2000.0f, 1500.0f);
    KRManagerFactory::UnregisterAll();
    KRSequenceManager::RegisterEngineCreator();
    const uint8_t scriptOption = gGlobalOptions.mbScriptOption;
    gGlobalOptions.mbScriptOption = 0;
    const uint16_t savedRadius = KRArtificialIntelligence::muwStandardViewPolygonRadius;
    KRArtificialIntelligence::muwStandardViewPolygonRadius = 300;
    const double plain = PlainTickMilliseconds();
    double ticked = 0.0;
    {
        KREngine engine(nullptr, nullptr, KREngine::Made::kWithoutLevel);
        AddTickElements(engine);
        std::vector<std::unique_ptr<HudMember>> characters;
        for (int i = 0; i < kCharacters; ++i) {
            auto character = std::make_unique<HudMember>(static_cast<uint16_t>(i));
            character->mpSprite->SetPositionMap(
                QLGeoPoint2D(centre.x + static_cast<float>(i % 3) * 20.0f, centre.y + static_cast<float>(i / 3) * 20.0f));
            character->mpSprite->ComputePositionAll();
            engine.mlistPC.InsertLast(character.get());
            characters.push_back(std::move(character));
        }
        std::vector<ThinkingNPC*> npcs;
        for (int i = 0; i < kNPCs; ++i) {
            auto* npc = new ThinkingNPC;
            npcs.push_back(npc);
            npc->mulType = KRelementTypeCivilian;
            const float angle = static_cast<float>(i) * 6.2831853f / kNPCs;
            const float distance = 150.0f + static_cast<float>(i % 4) * 30.0f;
            const QLGeoVector2D out(std::cos(angle) * distance, std::sin(angle) * distance);
            npc->mpSprite->SetPositionMap(QLGeoPoint2D(centre.x + out.x, centre.y + out.y));
            npc->mpSprite->ComputePositionAll();
            npc->mpSprite->muwDirection = npc->mpSprite->muwDesiredDirection =
                KRPositionInterface::FacingOf(QLGeoVector2D(-out.x, -out.y));
            npc->muwLastFacing = npc->mpSprite->muwDirection;
            npc->mView.mubViewStatus = 1;
            npc->mpSprite->mfDisplayOrder = npc->mpSprite->mPositionMap.y;
            engine.marrayElements.InsertLast(npc);
        }
        KRposition footstep;
        characters[0]->mpSprite->GetPosition(footstep);
        for (auto _ : state) {
            const double start = ThreadMilliseconds();
            KRElementActorNPC::Noise(4, footstep, 0.0f, characters[0].get());
            benchmark::DoNotOptimize(engine.PerformHourglass());
            ticked += ThreadMilliseconds() - start;
        }
        // How many NPCs grew suspicious of what they saw.
        int suspicious = 0;
        for (ThinkingNPC* npc : npcs) suspicious += npc->muwSuspectLevels[0] > 0 ? 1 : 0;
        state.counters["suspicious_npcs"] = suspicious;
        KRArtificialIntelligence::mlistStaticStimulusQueue.Destroy();
        engine.mlistPC.Destroy();
        state.SetItemsProcessed(state.iterations() * (1000 + kNPCs));
    }
    const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
    const double withNPCs = ticked / n;
    state.counters["elements_ms"] = plain;
    state.counters["npcs_ms"] = withNPCs - plain;
    state.counters["elements_share"] = plain / 40.0;
    state.counters["npcs_share"] = (withNPCs - plain) / 40.0;
    KRArtificialIntelligence::muwStandardViewPolygonRadius = savedRadius;
    gGlobalOptions.mbScriptOption = scriptOption;
    KRManagerFactory::UnregisterAll();
}
BENCHMARK(BM_EngineTickPerception)->Unit(benchmark::kMillisecond);

}  // namespace

// NPCs on patrol: waypoint programs and go-tos
namespace {

// A patrolling NPC, walking two units a tick as the walk level's walker
// does: an arrival (kind 4) at a waypoint with a program runs it, at one
// without walks on to the next; a failed walk (kind 5) walks on.
class PatrolNPC : public ThinkingNPC {
public:
    PatrolNPC() { AddRowsOfAnimation(*mpSprite, 3, 0, 2); }
    bool Think(KRStimulus& stimulus) override {
        const bool goesOn = StartThink(stimulus);
        if (goesOn) {
            ++mulThoughts;
            if (stimulus.mulKind == 4 || stimulus.mulKind == 5) {
                ++(stimulus.mulKind == 4 ? mulArrivals : mulFailures);
                const KRPath::Waypoints& path = *mPatrolPath.mpWaypoints;
                KRWaypoint* here = mPatrolPath.mubCurrentWaypoint < path.Count() ? path[mPatrolPath.mubCurrentWaypoint] : nullptr;
                if (stimulus.mulKind == 4 && here != nullptr && here->muwDataSize > 0) {
                    mpMacroCursor = here->mpData;
                    mswMacroBytesLeft = static_cast<int16_t>(here->muwDataSize);
                    SetState(2, 133);
                    ++mulPrograms;
                    ExecuteNextMacroCommand(false);
                } else {
                    ProceedOnPath();
                }
            }
        }
        EndThink();
        return goesOn;
    }
    uint64_t mulArrivals = 0;
    uint64_t mulFailures = 0;
    uint64_t mulPrograms = 0;
};

// The engine tick of 1,000 elements as BM_EngineTick builds them, and in
// the same run that tick with 100 NPCs each patrolling a square of four
// waypoints 120 units a side, the path finder's worker on. Two corners of
// each square hold a program (face a point, wait 12 ticks on the macro
// timer, then the list's end walks on); at the others the arrival goes on
// at once. elements_ms and npcs_ms are one tick each in processor time;
// npcs_share is the NPCs' part of the 40 ms tick, beside the same binary's
// perception run.
void BM_EngineTickPatrols(benchmark::State& state) {
    constexpr int kNPCs = 100;
    const TickBenchFrame frame;
    const double plain = PlainTickMilliseconds();
    double ticked = 0.0;
    uint64_t arrivals = 0;
    uint64_t failures = 0;
    uint64_t programs = 0;
    uint64_t thoughts = 0;
    KRSectorMotionArea sector;
    std::vector<std::unique_ptr<KRPath::Waypoints>> paths;
    {
        KREngine engine(nullptr, nullptr, KREngine::Made::kWithoutLevel);
        AddTickElements(engine);
        const bool worker = engine.TurnPathFinderOn();
        std::vector<PatrolNPC*> npcs;
        for (int i = 0; i < kNPCs; ++i) {
            const float x = static_cast<float>(150 + (i % 10) * 370);
            const float y = static_cast<float>(120 + (i / 10) * 280);
            auto waypoints = std::make_unique<KRPath::Waypoints>();
            const float corners[4][2] = {{x, y}, {x + 120, y}, {x + 120, y + 120}, {x, y + 120}};
            for (int c = 0; c < 4; ++c) {
                auto* waypoint = new KRWaypoint;
                waypoint->mswX = static_cast<int16_t>(corners[c][0]);
                waypoint->mswY = static_cast<int16_t>(corners[c][1]);
                waypoint->mpSector = &sector;
                if (c % 2 == 0) {
                    // 5: face (x + 60, y + 60); 7: wait 12 ticks.
                    const auto cx = static_cast<uint16_t>(x + 60), cy = static_cast<uint16_t>(y + 60);
                    const uint8_t program[] = {5,
                                               static_cast<uint8_t>(cx & 0xFF),
                                               static_cast<uint8_t>(cx >> 8),
                                               static_cast<uint8_t>(cy & 0xFF),
                                               static_cast<uint8_t>(cy >> 8),
                                               7,
                                               12,
                                               0};
                    waypoint->muwDataSize = sizeof(program);
                    waypoint->mpData = new uint8_t[sizeof(program)];
                    std::copy(program, program + sizeof(program), waypoint->mpData);
                }
                waypoints->InsertLast(waypoint);
            }
            auto* npc = new PatrolNPC;
            npc->mulType = KRelementTypeCivilian;
            npc->mpSprite->mMoveBox = QLGeoBoundingBox2D(-5, -5, 5, 5);
            npc->mpSprite->mulPosture = 0;
            npc->mpSprite->mpSector = &sector;
            npc->mpSprite->SetPositionMap(QLGeoPoint2D(x, y));
            npc->mpSprite->ComputePositionAll();
            npc->mpSprite->mfDisplayOrder = y;
            npc->mPatrolPath.mpWaypoints = waypoints.get();
            npc->mPatrolPath.mubCurrentWaypoint = static_cast<uint8_t>(i % 4);
            npc->mbHasPatrolPath = 1;
            engine.marrayElements.InsertLast(npc);
            npcs.push_back(npc);
            paths.push_back(std::move(waypoints));
        }
        KRArtificialIntelligence::mlistStaticStimulusQueue.Destroy();
        // Each NPC sets off towards its next corner.
        for (PatrolNPC* npc : npcs) {
            npc->SetState(2, 122);
            npc->ProceedOnPath();
        }
        for (auto _ : state) {
            const double start = ThreadMilliseconds();
            benchmark::DoNotOptimize(engine.PerformHourglass());
            ticked += ThreadMilliseconds() - start;
        }
        for (PatrolNPC* npc : npcs) {
            arrivals += npc->mulArrivals;
            failures += npc->mulFailures;
            programs += npc->mulPrograms;
            thoughts += npc->mulThoughts;
        }
        KRArtificialIntelligence::mlistStaticStimulusQueue.Destroy();
        state.counters["worker_on"] = worker ? 1.0 : 0.0;
        state.SetItemsProcessed(state.iterations() * (1000 + kNPCs));
    }
    for (auto& waypoints : paths) waypoints->Destroy();
    const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
    const double withNPCs = ticked / n;
    state.counters["elements_ms"] = plain;
    state.counters["npcs_ms"] = withNPCs - plain;
    state.counters["elements_share"] = plain / 40.0;
    state.counters["npcs_share"] = (withNPCs - plain) / 40.0;
    state.counters["ratio"] = plain > 0.0 ? (withNPCs - plain) / plain : 0.0;
    // Arrivals and failed walks per tick: the programs and go-tos ran.
    state.counters["arrivals_per_tick"] = static_cast<double>(arrivals) / n;
    state.counters["failures_per_tick"] = static_cast<double>(failures) / n;
    state.counters["programs_per_tick"] = static_cast<double>(programs) / n;
    state.counters["thinks_per_tick"] = static_cast<double>(thoughts) / n;
}
BENCHMARK(BM_EngineTickPatrols)->Unit(benchmark::kMillisecond);

// --- the Gatling gun and the building clean-up ------------------------------------------

// The catalogue's Gatling guns for the gunners: ten bullets a tick.
class BenchGunCatalog : public KRWeaponCatalogInterface {
public:
    BenchGunCatalog() {
        mGun.muwBulletsPerShot = 10;
        mGun.mlRange = 600;
    }
    KRFirearm* GetFirearmFromCatalog(uint32_t) const override { return nullptr; }
    KRFirearm* QuickGetSpecialFirearm(int16_t id) const override { return id == -3 || id == -4 ? &mGun : nullptr; }
    mutable KRFirearm mGun;
};

// A gunner with the manning and firing rows (68, 69: eight frames of one
// tick) in every direction.
class GunnerHuman : public TickedHuman {
public:
    GunnerHuman() {
        for (uint32_t animation : {68u, 69u}) {
            mpSprite->marrayRowOfAnimation[animation] = static_cast<uint16_t>(mpSprite->marrayRows.Count());
            for (int direction = 0; direction < 16; ++direction) {
                auto* row = new KRspriteScript;
                row->Resize(8);
                for (uint16_t i = 0; i < 8; ++i) {
                    row->marrayFrameIDs[i] = i;
                    row->marrayDurations[i] = 0;
                    row->marraySteps[i] = 0;
                }
                row->muwActionFrame = 4;
                mpSprite->marrayRows.InsertLast(row);
            }
        }
        mpSprite->mMoveBox = QLGeoBoundingBox2D(-4, -4, 4, 4);
    }
};

// One engine tick of 1,000 elements with 10 humans at Gatling guns firing
// bursts (five firing ticks of ten bullets each, at points in the open
// with their scatter and impacts) through the command pipeline: a gunner
// whose burst ended gets the next command 50 before the tick. Its share of
// the 40 ms tick beside the same tick without gunners.
void BM_EngineTickGunnersFiring(benchmark::State& state) {
    constexpr int kGunners = 10;
    KRManagerFactory::UnregisterAll();
    KRSequenceManager::RegisterEngineCreator();
    const uint8_t scriptOption = gGlobalOptions.mbScriptOption;
    gGlobalOptions.mbScriptOption = 0;
    BenchGunCatalog catalog;
    KRWeaponCatalogInterface::mpWeaponCatalog = &catalog;
    {
        KRFastFindGrid grid;
        KRSectorMotionArea* ground = OpenGround(grid);
        KREngine engine(nullptr, nullptr, KREngine::Made::kWithoutLevel);
        engine.mpFastFindGrid = &grid;
        engine.mvViewSize = QLGeoVector2D(kScreenWidth, kScreenHeight);
        engine.mvMapSize = QLGeoVector2D(3000.0f, 3000.0f);
        // Standing people round the guns make up the thousand.
        for (int i = 0; i < 1000 - 2 * kGunners; ++i) {
            auto* bystander = new WalkingHuman;
            bystander->mpFastFindGrid = &grid;
            bystander->mpSprite->mpFastFindGrid = &grid;
            bystander->mpSprite->mpSector = ground;
            bystander->mpSprite->SetPositionMap(
                QLGeoPoint2D(100.0f + 90.0f * static_cast<float>(i % 30), 600.0f + 70.0f * static_cast<float>(i / 30)));
            bystander->mpSprite->ComputePositionAll();
            engine.marrayElements.InsertLast(bystander);
        }
        std::vector<GunnerHuman*> gunners;
        for (int i = 0; i < kGunners; ++i) {
            auto* gun = new KRElementObject;
            gun->SetObjectType(KRElementObject::kTypeGatling);
            gun->mpSprite->SetPositionMap(QLGeoPoint2D(200.0f + 250.0f * static_cast<float>(i), 200.0f));
            gun->mpSprite->mpSector = ground;
            gun->mpSprite->ComputePositionAll();
            gun->mbInPlay = 0;  // manned
            engine.marrayElements.InsertLast(gun);
            auto* gunner = new GunnerHuman;
            gunner->mpFastFindGrid = &grid;
            gunner->mpSprite->mpFastFindGrid = &grid;
            gunner->mpSprite->mpSector = ground;
            gunner->mpGattling = gun;
            gunner->mpSprite->SetPositionMap(gun->mpSprite->mPositionMap);
            gunner->mpSprite->ComputePositionAll();
            gunner->SetStates(13, 4);
            gunner->meIdleAnimation = 68;  // manning it between bursts
            engine.marrayElements.InsertLast(gunner);
            gunners.push_back(gunner);
        }
        KRSequenceManager* manager = KRSequenceManager::mpInstance;
        // The tick without the gunners' commands, for the share.
        double plain = 0.0;
        for (int i = 0; i < 20; ++i) {
            const double start = ThreadMilliseconds();
            engine.PerformHourglass();
            plain += ThreadMilliseconds() - start;
        }
        plain /= 20.0;
        uint64_t bursts = 0;
        double ticked = 0.0;
        for (auto _ : state) {
            for (GunnerHuman* gunner : gunners) {
                if (gunner->mpRunningElement != nullptr || manager == nullptr) continue;
                KRElementObjectInterfaceOf(gunner->mpGattling)->SetQuantity(60000);
                auto* fire = new KRSequenceElement;
                fire->AsInteraction(1, static_cast<KRcommand>(50), gunner, nullptr, 4, 0, 0);
                fire->mPoint = gunner->mpSprite->mPositionMap + QLGeoVector2D(0.0f, 300.0f);
                auto* sequence = new KRSequence;
                fire->AppendToSequence(sequence);
                manager->LaunchSequence(sequence);
                ++bursts;
            }
            const double start = ThreadMilliseconds();
            benchmark::DoNotOptimize(engine.PerformHourglass());
            ticked += ThreadMilliseconds() - start;
        }
        const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
        state.counters["bursts"] = static_cast<double>(bursts);
        state.counters["plain_ms"] = plain;
        state.counters["gunners_ms"] = ticked / n - plain;
        state.counters["gunners_share"] = (ticked / n - plain) / 40.0;
    }
    KRWeaponCatalogInterface::mpWeaponCatalog = nullptr;
    gGlobalOptions.mbScriptOption = scriptOption;
    KRManagerFactory::UnregisterAll();
}
BENCHMARK(BM_EngineTickGunnersFiring)->Unit(benchmark::kMillisecond);

// A person inside: the villains are NPCs by their type bits.
class HouseHuman : public TickedHuman {
public:
    explicit HouseHuman(uint32_t type) { mulType = type; }
};

// The building clean-up of 4 characters (100 life points each) and 6
// villains: the lists, the villains' battle and the staged sequence of
// 4 x 4 shots built and launched; its share of the 40 ms tick.
void BM_CleanBuildingFourCharactersSixVillains(benchmark::State& state) {
    KRManagerFactory::UnregisterAll();
    KRSequenceManager::RegisterEngineCreator();
    {
        KREngine engine(nullptr, nullptr, KREngine::Made::kWithoutLevel);
        KRSectorBuilding house;
        std::vector<HouseHuman*> characters;
        for (int i = 0; i < 6; ++i) {
            auto* villain = new HouseHuman(0x17);
            engine.marrayElements.InsertLast(villain);
            house.Enter(villain);
        }
        for (int i = 0; i < 4; ++i) {
            auto* character = new HouseHuman(0x10F + 0x100 * static_cast<uint32_t>(i));
            character->mswLifePoints = 100;
            engine.marrayElements.InsertLast(character);
            house.Enter(character);
            characters.push_back(character);
        }
        KRSequenceManager* manager = KRSequenceManager::mpInstance;
        for (auto _ : state) {
            benchmark::DoNotOptimize(characters[0]->CleanBuilding());
            state.PauseTiming();
            if (manager != nullptr) {
                for (KRSequence* sequence : manager->mlstSequences) manager->TerminateSequence(sequence);
                manager->FridayEveningCleanUp();
            }
            state.ResumeTiming();
        }
    }
    KRManagerFactory::UnregisterAll();
}
BENCHMARK(BM_CleanBuildingFourCharactersSixVillains)->Unit(benchmark::kMicrosecond);

}  // namespace

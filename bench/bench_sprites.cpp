// The frame store's hot paths: unpacking sprite frames into a locked view
// (300 frames of 128 x 160, as a level's sprites draw them), paged in from
// the bank on each use or already resident, and the frame memory manager's
// alloc/free pairs at frame sizes; and the anti-collision step of a tick
// for 60 movers among 500 elements that carry repulsive points. With a
// display (xvfb-run -a -s "-screen 0 1280x1024x24"), also a level's
// drawing: 300 such sprites rendered with the masks in front of them and
// blitted to the screen, and a drawing pass over 500 marker icons.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "FileBytes.h"
#include "LevelDescription.h"
#include "ShellStart.h"
#include "SpriteWriter.h"
#include "engine/QLDrawManager.h"
#include "engine/QLDrawViewport.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"
#include "game/actors/KRElementActor.h"
#include "game/level/KREngine.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRGridHunks.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRRepulsivePoint.h"
#include "game/sprite/KRFrameHolder.h"
#include "game/sprite/KRSprite.h"
#include "game/sprite/KRTitbits.h"
#include "game/sprite/KRspriteRenderingInfo.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint3D.h"

namespace {

constexpr uint16_t kWidth = 128;
constexpr uint16_t kHeight = 160;
constexpr int kFrames = 300;

// A figure of an ellipse's rows, each frame a little different, so rows
// have transparent runs on both sides as a character's do.
Bytes FrameRecords() {
    SpriteWriter writer;
    for (int f = 0; f < kFrames; ++f) {
        SpriteWriter::Picture picture(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y) {
            const double dy = (y - kHeight / 2.0) / (kHeight / 2.0);
            const int half = static_cast<int>((kWidth / 2 - 4 - f % 8) * std::sqrt(std::max(0.0, 1.0 - dy * dy)));
            for (int x = kWidth / 2 - half; x < kWidth / 2 + half; ++x)
                picture.At(x, y) = static_cast<uint16_t>(0x8000 + x * 31 + y + f);
        }
        writer.AddFrame(picture);
    }
    return writer.Records();
}

// The records written once per run in a scratch working folder.
const std::string& RecordsFile() {
    static const std::string name = [] {
        namespace fs = std::filesystem;
        const fs::path folder = fs::temp_directory_path() / ("vardello-bench-sprites-" + std::to_string(getpid()));
        fs::create_directories(folder);
        fs::current_path(folder);
        QLFile::AddAlternatePath("");
        WriteFileBytes("frames.krf", FrameRecords());
        // The folder itself, not the working folder: the shell's benchmarks
        // move to the data folder.
        static fs::path scratch;
        scratch = fs::current_path();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratch, ec);
        });
        return std::string("frames.krf");
    }();
    return name;
}

struct Store {
    explicit Store(bool resident) {
        std::string level = "bench";
        QLFile none;
        holder.InitializeSpriteBank(level, none);
        std::string name = RecordsFile();
        QLFile file(name, QLFile::kRead);
        first = holder.AddRowFromKRFStream(file, kFrames, name, resident, false);
        holder.InitializeCache();
    }
    KRFrameHolder holder;
    uint16_t first = 0;
};

struct View {
    View() : pixels(size_t{kWidth} * kHeight) {
        view.musWidth = kWidth;
        view.musHeight = kHeight;
        view.mulPitch = 2 * kWidth;
        view.mpPixels = pixels.data();
    }
    std::vector<uint16_t> pixels;
    QLDrawViewport view;
};

// Each use pages the frame in from the bank and its sprite drops it after.
void BM_Unpack300FramesPagedIn(benchmark::State& state) {
    Store store(false);
    View out;
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f) {
            store.holder.UnCompressFrame(out.view, store.first + f);
            store.holder.DropPagedFrame(store.first + f);
        }
        benchmark::DoNotOptimize(out.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_Unpack300FramesPagedIn)->Unit(benchmark::kMicrosecond);

void BM_Unpack300FramesResident(benchmark::State& state) {
    Store store(true);
    View out;
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f) store.holder.UnCompressFrame(out.view, store.first + f);
        benchmark::DoNotOptimize(out.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_Unpack300FramesResident)->Unit(benchmark::kMicrosecond);

// Pairs of frame-sized requests and returns against a churning set of
// blocks held, as sprites page rows in and out.
void BM_AllocFreePairs(benchmark::State& state) {
    KRFrameMemoryManager manager;
    std::mt19937 random(7);
    std::vector<uint16_t*> held;
    for (int i = 0; i < 64; ++i) held.push_back(manager.AllocMem(2 * (1 + random() % 20000)));
    size_t next = 0;
    for (auto _ : state) {
        manager.FreeMem(held[next]);
        held[next] = manager.AllocMem(2 * (1 + random() % 20000));
        next = (next + 7) % held.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AllocFreePairs);

// Something that repels bodies from its map point: a crate or a person.
template <class Base>
class Repelling : public Base {
public:
    explicit Repelling(QLGeoPoint2D at) : mRepulsion(at, 4.0f, 6.0f) {
        this->mpSprite->SetPositionMap(at);
        this->mpSprite->ComputePositionAll();
        this->mpSprite->mMoveBox = QLGeoBoundingBox2D(-5, -5, 5, 5);
    }
    void GetRepulsiveObjects(QLList<KRRepulsivePoint*>& points, QLList<KRRepulsiveLine*>&,
                             KRPositionInterface* asker) override {
        static_cast<QLGeoPoint2D&>(mRepulsion) = this->mpSprite->mPositionMap;  // it moves with its body
        if (asker != this->mpSprite) points.InsertLast(&mRepulsion);
    }
    KRRepulsivePoint mRepulsion;
};

class Person : public Repelling<KRElementActor> {
public:
    explicit Person(QLGeoPoint2D at) : Repelling(at) { mulType = KRelementTypeHuman; }
    const KRChange* MouseFocus(KRElement*) override { return nullptr; }
    const KRChange* MouseClicked(KRrawInput&, const QLGeoPoint2D&, uint16_t, KRElement*) override { return nullptr; }
    bool IsFocusable(const QLGeoPoint2D&, KRElement*, KRfocus) const override { return false; }
    const KRChange* Refresh(uint32_t, float, const QLGeoBoundingBox2D&, const KRrawInput&, uint32_t) override {
        return nullptr;
    }
    bool Hourglass() override { return true; }
    int LoadStateFromFile(QLRecordReader&) override { return 0; }
};

using Crate = Repelling<KRElementObject>;

// One tick of the anti-collision step for each of 60 walkers heading for
// goals across a map of 1024 x 1024 among 440 crates; a walker that
// arrives or gives up takes a new goal.
void BM_AntiCollision60MoversAmong500(benchmark::State& state) {
    KREngine engine(nullptr, nullptr, KREngine::Made::kWithoutLevel);
    KRFastFindGrid grid;
    grid.SizeMap(16, 16);
    grid.SizeLayers(1);
    grid.Finalize();
    std::mt19937 random(11);
    std::uniform_real_distribution<float> anywhere(40.0f, 984.0f);
    std::vector<Person*> movers;
    for (int i = 0; i < 500; ++i) {
        const QLGeoPoint2D at(anywhere(random), anywhere(random));
        if (i < 60) {
            auto* person = new Person(at);
            engine.marrayElements.InsertLast(person);
            movers.push_back(person);
        } else {
            engine.marrayElements.InsertLast(new Crate(at));
        }
    }
    auto aim = [&](KRSprite& s) {
        s.mGoalMap = QLGeoPoint2D(anywhere(random), anywhere(random));
        s.mbAvoiding = 0;
        s.mulIncrementValidity = 0;
        s.ComputeIncrementAll(true);
        s.ResetBoxBlocked();
    };
    for (Person* person : movers) aim(*person->mpSprite);
    for (auto _ : state) {
        for (Person* person : movers) {
            KRSprite& s = *person->mpSprite;
            bool blocked = false;
            s.UpdatePositionAntiCollision(2.0f, blocked);
            s.ComputePositionAll();
            if (s.IsBlocked() || (s.mGoalMap - s.mPositionMap).Norm() < 4.0f) aim(s);
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items: ticks of 60 movers");
}
BENCHMARK(BM_AntiCollision60MoversAmong500)->Unit(benchmark::kMicrosecond);

// A resident frame of whole rows made from a picture's pixels.
uint16_t AddResident(KRFrameHolder& holder, uint16_t width, uint16_t height, const std::vector<uint16_t>& pixels) {
    auto* frame = new KRpackedSprite;
    frame->muwWidth = width;
    frame->muwHeight = height;
    frame->mulSize = 4u * height + 2u * width * height;
    frame->mpuwData = new uint16_t[frame->mulSize / 2];
    uint16_t* out = frame->mpuwData;
    for (int y = 0; y < height; ++y) {
        *out++ = 0;
        *out++ = static_cast<uint16_t>(width - 1);
        out = std::copy(pixels.begin() + y * width, pixels.begin() + (y + 1) * width, out);
    }
    holder.marrayFrames.InsertLast(frame);
    return static_cast<uint16_t>(holder.marrayFrames.Count() - 1);
}

std::vector<uint16_t> Figure(int f) {
    std::vector<uint16_t> pixels(size_t{kWidth} * kHeight, KRFrameHolder::kTransparent);
    for (int y = 0; y < kHeight; ++y) {
        const double dy = (y - kHeight / 2.0) / (kHeight / 2.0);
        const int half = static_cast<int>((kWidth / 2 - 4 - f % 8) * std::sqrt(std::max(0.0, 1.0 - dy * dy)));
        for (int x = kWidth / 2 - half; x < kWidth / 2 + half; ++x)
            pixels[static_cast<size_t>(y) * kWidth + x] = static_cast<uint16_t>(0x8000 + x * 31 + y + f);
    }
    return pixels;
}

// A screen of 1024 x 768 over a level of one layer with four masks in
// front of every sprite's ground point.
const char kMaskedLevel[] = R"(
hunk MOVE
layer
area 0,0 0,1000 1100,1000 1100,0
hunk MASK
layer
mask 1 box=0,0,90,768
character 0,900 1100,900
mask 1 box=200,100,90,300
character 0,900 1100,900
mask 1 box=400,0,60,768
character 0,900 1100,900
mask 1 box=700,300,200,100
character 0,900 1100,900
)";

struct Level {
    Level() {
        manager.OpenScreen(1024, 768, 1);
        grid.SizeMap(20, 20);
        Bytes bytes;
        if (!LevelDescription::Parse(kMaskedLevel, bytes)) std::abort();
        QLRecordReader file(bytes.data(), bytes.size(), "bench.krd", "level");
        QLArray<KRElement*> none;
        if (!KRGridHunks::ReadHunks(file, grid, none) || !grid.Finalize()) std::abort();
    }
    ~Level() { manager.DeleteSurface(1); }
    QLDrawManager manager;
    KRFrameHolder holder;
    KRPathFinder pathFinder;  // takes the motion areas
    KRFastFindGrid grid;
};

void BM_Draw300SpritesWithMasks(benchmark::State& state) {
    if (!ShellStart::Start("bench_sprites")) return state.SkipWithError("no display for the shell");
    Level level;
    std::vector<std::unique_ptr<KRSprite>> sprites;
    std::vector<uint32_t> surfaces;
    for (int f = 0; f < kFrames; ++f) {
        QLArray<QLGeoVector2D> offsets;
        offsets.InsertLast(QLGeoVector2D());
        auto sprite = std::make_unique<KRSprite>();
        sprite->InitializeScriptFromLoadedFrame(AddResident(level.holder, kWidth, kHeight, Figure(f)), 1, 2, 0, offsets);
        sprite->mPositionMap = QLGeoPoint2D(static_cast<float>((f * 37) % 960), static_cast<float>((f * 53) % 700));
        sprite->mulPositionValidity = KRSprite::kValidMap;
        sprites.push_back(std::move(sprite));
        surfaces.push_back(level.manager.CreateSurface(kWidth, kHeight, 16));
    }
    const QLGeoBoundingBox2D view(0.0f, 0.0f, 1024.0f, 768.0f);
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f) {
            KRSprite& sprite = *sprites[static_cast<size_t>(f)];
            if (!sprite.IsOnScreen(view, 1.0f)) continue;
            KRspriteRenderingInfo info;
            info.mulSurface = surfaces[static_cast<size_t>(f)];
            info.mbApplyMasks = 1;
            info.mbHiddenMasks = 1;
            QLGeoBoundingBox2D source, destination;
            if (sprite.CreateTargetSprite(info) && sprite.GenerateBlitBox(view, 1.0f, source, destination))
                level.manager.BlitAlphaKeying(info.mulSurface, &source, 1, &destination, 0x03FF, 40, 1);
        }
        benchmark::DoNotOptimize(level.manager.GetWidth(1));
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    for (uint32_t surface : surfaces) level.manager.DeleteSurface(surface);
}
BENCHMARK(BM_Draw300SpritesWithMasks)->Unit(benchmark::kMillisecond);

// 500 markers of every drawn kind over the screen, sorted and drawn in one
// pass as the engine's final call draws them.
void BM_MarkerPass500(benchmark::State& state) {
    if (!ShellStart::Start("bench_sprites")) return state.SkipWithError("no display for the shell");
    Level level;
    KRTitbits titbits;
    KRSprite& icons = *titbits.mpSprite;
    icons.marrayRows.Resize(KRTitbits::kRows);
    for (int row = 0; row < KRTitbits::kRows; ++row) {
        QLArray<QLGeoVector2D> offsets;
        const uint16_t first = AddResident(level.holder, 16, 16, std::vector<uint16_t>(256, 0x001F));
        for (int f = 1; f < 8; ++f) AddResident(level.holder, 16, 16, std::vector<uint16_t>(256, 0x001F));
        icons.marrayRows[row] = nullptr;
        icons.InitializeScriptRowFromLoadedFrame(static_cast<uint16_t>(row), first, 8, 2, 0, offsets);
    }
    titbits.mulSurface = level.manager.CreateSurface(16, 16, 16);
    titbits.mulOverlaySurface = level.manager.CreateSurface(16, 16, 16);
    const KRtitbitKind kinds[] = {KRtitbitImpact, KRtitbitStars, KRtitbitMobilePuff, KRtitbitHorsePuff,
                                  KRtitbitMovePuff};
    for (int i = 0; i < 500; ++i)
        titbits.AddTitbit(QLGeoPoint3D(static_cast<float>((i * 37) % 1000), static_cast<float>((i * 53) % 760), 0.0f),
                          0, kinds[i % 5], nullptr, static_cast<uint16_t>(i % 6), nullptr, false, i % 3);
    const QLGeoBoundingBox2D view(0.0f, 0.0f, 1024.0f, 768.0f);
    for (auto _ : state) {
        titbits.PrepareRefresh();
        titbits.Refresh(1, 1.0f, view, 1.0e6f, 1000);
        benchmark::DoNotOptimize(titbits.muwNextToDraw);
    }
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_MarkerPass500)->Unit(benchmark::kMillisecond);

}  // namespace

// The frame store's hot paths: unpacking sprite frames into a locked view
// (300 frames of 128 x 160, as a level's sprites draw them), paged in from
// the bank on each use or already resident, and the frame memory manager's
// alloc/free pairs at frame sizes; and the anti-collision step of a tick
// for 60 movers among 500 elements that carry repulsive points.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "FileBytes.h"
#include "SpriteWriter.h"
#include "engine/QLDrawViewport.h"
#include "engine/QLFile.h"
#include "game/actors/KRElementActor.h"
#include "game/level/KREngine.h"
#include "game/objects/KRElementObject.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRRepulsivePoint.h"
#include "game/sprite/KRFrameHolder.h"
#include "game/sprite/KRSprite.h"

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
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(std::filesystem::current_path(), ec);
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
    int LoadStateFromFile(QLFile&) override { return 0; }
};

using Crate = Repelling<KRElementObject>;

// One tick of the anti-collision step for each of 60 walkers heading for
// goals across a map of 1024 x 1024 among 440 crates; a walker that
// arrives or gives up takes a new goal.
void BM_AntiCollision60MoversAmong500(benchmark::State& state) {
    KREngine engine;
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

}  // namespace

// The frame store's hot paths: unpacking sprite frames into a locked view
// (300 frames of 128 x 160, as a level's sprites draw them), paged in from
// the bank on each use or already resident, and the frame memory manager's
// alloc/free pairs at frame sizes.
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
#include "game/sprite/KRFrameHolder.h"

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

}  // namespace

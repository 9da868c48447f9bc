// Decode time of a 1024 x 768 picture in each file format, from a file in
// the page cache (open, read, decode, close). The bzip2 picture also runs
// against libbz2 decoding the same body into a ready buffer, alternating in
// one loop, and prints time and page faults beside that reference.
#include <benchmark/benchmark.h>
#include <bzlib.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PictureSixteenWriter.h"
#include "engine/QLFile.h"
#include "engine/QLPictureBitmap.h"
#include "engine/QLPictureJpeg.h"
#include "engine/QLPictureSixteen.h"
#include "engine/QLPictureTarga.h"

namespace {

constexpr uint16_t kWidth = 1024;
constexpr uint16_t kHeight = 768;

// Writes every file once into a scratch working folder.
class PictureFiles {
public:
    PictureFiles() {
        namespace fs = std::filesystem;
        mFolder = fs::temp_directory_path() / ("vardello-bench-pictures-" + std::to_string(::getpid()));
        fs::create_directories(mFolder);
        fs::current_path(mFolder);
        QLFile::AddAlternatePath("");

        PictureSixteenWriter writer(kWidth, kHeight);
        writer.FillTestPattern();
        writer.WriteTo("raw.16", PictureSixteenWriter::kRaw);
        writer.WriteTo("zlib.16", PictureSixteenWriter::kZlib);
        writer.WriteTo("bzip2.16", PictureSixteenWriter::kBzip2);

        QLPictureSixteen picture("raw.16");
        QLPictureTarga targa;
        targa.Clone(picture);
        targa.SaveToFile("sixteen.tga");
        QLPictureJpeg jpeg;
        jpeg.Clone(picture);
        jpeg.SaveToFile("picture.jpg");  // also turns it into 24 bits
        QLPictureTarga deep;
        deep.Clone(jpeg);
        deep.SaveToFile("deep.tga");
        QLPictureBitmap bitmap;
        bitmap.Clone(jpeg);
        bitmap.SaveToFile("deep.bmp");
    }
    ~PictureFiles() {
        std::error_code ec;
        std::filesystem::remove_all(mFolder, ec);
    }

private:
    std::filesystem::path mFolder;
};

void EnsureFiles() { static PictureFiles files; }

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// "faults": the process's minor page faults per decode.
template <class Picture>
void Decode(benchmark::State& state, const char* name) {
    EnsureFiles();
    const long before = MinorFaults();
    for (auto _ : state) {
        Picture picture;
        if (!picture.LoadFromFile(name)) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(picture.GetDataPointer());
    }
    state.counters["faults"] =
        static_cast<double>(MinorFaults() - before) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void Sixteen(benchmark::State& state, const char* name) { Decode<QLPictureSixteen>(state, name); }
void Targa(benchmark::State& state, const char* name) { Decode<QLPictureTarga>(state, name); }
void Jpeg(benchmark::State& state, const char* name) { Decode<QLPictureJpeg>(state, name); }
void Bitmap(benchmark::State& state, const char* name) { Decode<QLPictureBitmap>(state, name); }

// Seconds and minor page faults of a number of decodes.
struct Figures {
    double seconds = -1;  // below 0: a decode failed
    double cpu = 0;       // seconds of processor time, the process's own
    long faults = 0;
};

double ProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs `decode` in a child process forked from this one: once, not
// counted, then `rounds` times. Each side of a comparison thus starts from
// the same memory and the same state of the allocator, whatever ran before
// (the old unpacking faulted 1,770 pages a decode when it ran first in a
// process and none after libbz2 had run).
template <class Decode>
Figures InChild(int64_t rounds, Decode decode) {
    int channel[2];
    if (pipe(channel) != 0) return {};
    const pid_t child = fork();
    if (child < 0) return {};
    if (child == 0) {
        close(channel[0]);
        Figures figures;
        if (decode()) {
            const long faults = MinorFaults();
            const double cpu = ProcessorSeconds();
            const auto start = std::chrono::steady_clock::now();
            bool ok = true;
            for (int64_t i = 0; ok && i < rounds; ++i) ok = decode();
            if (ok) {
                figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                figures.cpu = ProcessorSeconds() - cpu;
                figures.faults = MinorFaults() - faults;
            }
        }
        const bool written = write(channel[1], &figures, sizeof figures) == sizeof figures;
        _exit(written ? 0 : 1);
    }
    close(channel[1]);
    Figures figures;
    if (read(channel[0], &figures, sizeof figures) != sizeof figures) figures = {};
    close(channel[0]);
    waitpid(child, nullptr, 0);
    return figures;
}

// The bzip2 picture loaded by name against libbz2 alone decoding the same
// body, already in memory, into a buffer made once. Per decode: the time
// and "lib_ms", processor time "cpu_ms" and "lib_cpu_ms", "faults" and
// "lib_faults" (minor page faults of the process), and the ratios (faults
// divided by at least one, as the reference may have none).
void Bzip2AgainstLibrary(benchmark::State& state) {
    EnsureFiles();
    Bytes file;
    if (!ReadFileBytes("bzip2.16", file) || file.size() < 12) {
        state.SkipWithError("no bzip2 picture");
        return;
    }
    std::vector<char> body(file.begin() + 12, file.end());
    std::vector<char> ready(size_t{kWidth} * kHeight * 2);
    auto decodeOurs = [] {
        QLPictureSixteen picture;
        const bool loaded = picture.LoadFromFile("bzip2.16");
        benchmark::DoNotOptimize(picture.GetDataPointer());
        return loaded;
    };
    auto decodeLibrary = [&] {
        unsigned int length = static_cast<unsigned int>(ready.size());
        const int result = BZ2_bzBuffToBuffDecompress(ready.data(), &length, body.data(),
                                                      static_cast<unsigned int>(body.size()), 0, 0);
        benchmark::DoNotOptimize(ready.data());
        return result == BZ_OK && length == ready.size();
    };
    // The two sides take turns in a few parts, so a change in the machine's
    // load falls on both.
    const auto rounds = static_cast<int64_t>(state.max_iterations);
    const int64_t parts = std::min<int64_t>(rounds, 4);
    Figures ours{0, 0, 0}, library{0, 0, 0};
    for (int64_t part = 0; part < parts; ++part) {
        const int64_t share = rounds / parts + (part < rounds % parts ? 1 : 0);
        const Figures a = InChild(share, decodeOurs);
        const Figures b = InChild(share, decodeLibrary);
        if (a.seconds < 0 || b.seconds < 0) {
            state.SkipWithError("a decode failed");
            return;
        }
        ours.seconds += a.seconds;
        ours.cpu += a.cpu;
        ours.faults += a.faults;
        library.seconds += b.seconds;
        library.cpu += b.cpu;
        library.faults += b.faults;
    }
    for (auto _ : state) state.SetIterationTime(ours.seconds / static_cast<double>(rounds));
    const double n = static_cast<double>(rounds);
    state.counters["lib_ms"] = library.seconds * 1000 / n;
    state.counters["time_ratio"] = library.seconds > 0 ? ours.seconds / library.seconds : 0;
    // Processor time, less moved by other work on a shared machine.
    state.counters["cpu_ms"] = ours.cpu * 1000 / n;
    state.counters["lib_cpu_ms"] = library.cpu * 1000 / n;
    state.counters["cpu_ratio"] = library.cpu > 0 ? ours.cpu / library.cpu : 0;
    state.counters["faults"] = static_cast<double>(ours.faults) / n;
    state.counters["lib_faults"] = static_cast<double>(library.faults) / n;
    state.counters["fault_ratio"] =
        static_cast<double>(ours.faults) / n / std::max(1.0, static_cast<double>(library.faults) / n);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

BENCHMARK(Bzip2AgainstLibrary)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sixteen, raw, "raw.16")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sixteen, zlib, "zlib.16")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sixteen, bzip2, "bzip2.16")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Targa, rgb15, "sixteen.tga")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Targa, rgb24, "deep.tga")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Jpeg, quality85, "picture.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Bitmap, rgb24, "deep.bmp")->Unit(benchmark::kMillisecond);

}  // namespace

// Decode time of a 1024 x 768 picture in each file format, from a file in
// the page cache (open, read, decode, close).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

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

template <class Picture>
void Decode(benchmark::State& state, const char* name) {
    EnsureFiles();
    for (auto _ : state) {
        Picture picture;
        if (!picture.LoadFromFile(name)) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(picture.GetDataPointer());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void Sixteen(benchmark::State& state, const char* name) { Decode<QLPictureSixteen>(state, name); }
void Targa(benchmark::State& state, const char* name) { Decode<QLPictureTarga>(state, name); }
void Jpeg(benchmark::State& state, const char* name) { Decode<QLPictureJpeg>(state, name); }
void Bitmap(benchmark::State& state, const char* name) { Decode<QLPictureBitmap>(state, name); }

BENCHMARK_CAPTURE(Sixteen, raw, "raw.16")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sixteen, zlib, "zlib.16")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sixteen, bzip2, "bzip2.16")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Targa, rgb15, "sixteen.tga")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Targa, rgb24, "deep.tga")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Jpeg, quality85, "picture.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Bitmap, rgb24, "deep.bmp")->Unit(benchmark::kMillisecond);

}  // namespace

/*
 * Times oggdecoder over a complete film held in memory. The film is built on first use and shared,
 * while every iteration makes a new decoder that pulls bytes through one callback and moves the
 * same read position through the other. Decoding runs until the decoder stops returning frames,
 * and the pictures are counted to show that none were dropped.
 */
#include "platform/oggdecoder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

#include "FilmWriter.h"

namespace {

constexpr int kPictures = 50;

// A 640 x 480 film of two seconds with its tone, authored once.
const Bytes& Film() {
    static const Bytes film = [] {
        FilmOptions options;
        options.width = 640;
        options.height = 480;
        options.frames = kPictures;
        options.sampleRate = 44100;
        Bytes bytes;
        std::string error;
        if (!FilmWriter::Build(options, bytes, &error)) std::fprintf(stderr, "bench_cinematic: %s\n", error.c_str());
        return bytes;
    }();
    return film;
}

// Whole film per iteration, sound included as the player decodes it; the
// rate counts pictures.
void BM_DecodeFilm640x480(benchmark::State& state) {
    const Bytes& film = Film();
    for (auto _ : state) {
        size_t position = 0;
        oggdecoder decoder(
            [&](unsigned count) {
                // The request is cut to what is left: with 10 bytes remaining, a request for 4096
                // yields 10, and the next one yields an empty vector.
                const size_t n = std::min(film.size() - position, size_t{count});
                std::vector<uint8_t> out(film.begin() + static_cast<ptrdiff_t>(position),
                                         film.begin() + static_cast<ptrdiff_t>(position + n));
                position += n;
                return out;
            },
            [&](oggdecoder::seekmode_t, int64_t offset) {
                position = static_cast<size_t>(offset);
                return offset;
            });
        oggdecoder::frame_t frame;
        int pictures = 0;
        // Any status other than kFrameReady ends the loop, be it the end or an error, so the count
        // below tells a full decode from a broken one.
        while (decoder.readframe(frame) == oggdecoder::kFrameReady)
            if (frame.type == oggdecoder::kPicture) ++pictures;
        if (pictures != kPictures) state.SkipWithError("the film lost pictures");
        benchmark::DoNotOptimize(frame.data.data());
    }
    state.SetItemsProcessed(state.iterations() * kPictures);
    state.counters["pictures_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kPictures), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeFilm640x480)->Unit(benchmark::kMillisecond);

}  // namespace

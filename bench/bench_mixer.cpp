// Cost of one second of 44.1 kHz stereo output with all 64 channels playing.
// The device is opened on SDL's dummy driver and paused; the benchmark calls
// the mixing routine in device-sized pieces, as the audio thread would.
#include "platform/RMIX.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

struct Setup {
    bool stereo;
    bool owned;
    uint32_t rate;
};

void BM_MixOneSecond64Channels(benchmark::State& state) {
    const Setup setups[] = {
        {true, true, 22050},    // stereo, interpolated at half rate
        {false, true, 32000},   // mono, interpolated at an uneven step
        {true, false, 44100},   // stereo, caller's buffer, one frame per frame
    };
    const Setup& setup = setups[state.range(0)];
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (RMIX_init(nullptr, nullptr, nullptr) != 0) {
        state.SkipWithError("no audio device");
        return;
    }
    RMIX_suspend();

    const uint32_t frames = setup.rate;  // one second, looped
    std::vector<int16_t> samples(frames * (setup.stereo ? 2 : 1));
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>((i * 2654435761u) >> 20);
    RMIX_sound_t* sound = RMIX_sound_create(setup.owned, samples.data(), frames, setup.stereo, setup.rate);
    RMIX_sound_set_loop(sound, 0, frames * 256);
    for (int c = 0; c < RMIX_MAX_CHANNELS; ++c) {
        RMIX_channel_t* channel = RMIX_channel_create(sound);
        RMIX_channel_set_loop_count(channel, -1);
        RMIX_channel_set_volume(channel, 40 + c, 80 - c / 2);
        RMIX_channel_set_pitch(channel, 240 + c);
        RMIX_channel_set_position(channel, (static_cast<uint32_t>(c) * 997 % frames) * 256);
    }
    RMIX_update();

    const int piece = RMIX_get_mixing_frames();
    std::vector<uint8_t> output(static_cast<size_t>(piece) * 4);
    for (auto _ : state) {
        for (int done = 0; done < RMIX_OUTPUT_RATE; done += piece) {
            int n = RMIX_OUTPUT_RATE - done < piece ? RMIX_OUTPUT_RATE - done : piece;
            RMIX_mixer(nullptr, output.data(), n * 4);
            benchmark::DoNotOptimize(output.data());
        }
    }
    // Each iteration is one second of output, so the time per iteration is
    // the mixer's cost per second and "realtime_x" how many times faster
    // than real time it mixes.
    state.SetItemsProcessed(state.iterations() * RMIX_OUTPUT_RATE);
    state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);

    RMIX_exit();
    RMIX_sound_release(sound);
    RMIX_update();
}
BENCHMARK(BM_MixOneSecond64Channels)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

// Cost of one second of 44.1 kHz stereo output with all 64 channels playing.
// The device is opened on SDL's dummy driver and paused; the benchmark calls
// the mixing routine in device-sized pieces, as the audio thread would.
//
// Each iteration also mixes the same second with a plain scalar loop doing
// the same work (same samples, steps, volumes and loop, 32-bit sums, no
// callbacks or checks), timed in turn with the mixer so that both see the
// same load. Counters: "cost_%" is the mixer's thread CPU time as a share of
// the second it mixed, "reference_%" the plain loop's, "ratio" the first
// over the second (at most 1 is the goal).
#include "platform/RMIX.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

struct Setup {
    bool stereo;
    bool owned;
    uint32_t rate;
};

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct PlainChannel {
    uint32_t position;
    uint32_t step;
    int32_t leftVolume;
    int32_t rightVolume;
};

// The reference: the per-frame steps of the mixer without its callbacks,
// saturation or loop count, summing in 32 bits.
void PlainMix(const int16_t* data, bool stereo, bool interpolate, uint32_t loopEnd, std::vector<PlainChannel>& channels,
              std::vector<int32_t>& sums, uint8_t* out, int frames) {
    std::fill(sums.begin(), sums.begin() + 2 * frames, 0);
    for (PlainChannel& channel : channels) {
        uint32_t position = channel.position;
        for (int j = 0; j < frames; ++j) {
            const uint32_t i = position >> 8;
            const int32_t f = static_cast<int32_t>(position & 255);
            int32_t left, right;
            if (stereo) {
                left = data[2 * i];
                right = data[2 * i + 1];
                if (interpolate && f != 0) {
                    left = (left * (256 - f) + data[2 * i + 2] * f) >> 8;
                    right = (right * (256 - f) + data[2 * i + 3] * f) >> 8;
                }
            } else {
                left = data[i];
                if (interpolate && f != 0) left = (left * (256 - f) + data[i + 1] * f) >> 8;
                right = left;
            }
            sums[2 * j] += (left * channel.leftVolume) >> 8;
            sums[2 * j + 1] += (right * channel.rightVolume) >> 8;
            position += channel.step;
            if (position >= loopEnd) position %= loopEnd;
        }
        channel.position = position;
    }
    for (int s = 0; s < 2 * frames; ++s) {
        const auto sample = static_cast<uint16_t>(static_cast<int16_t>(std::clamp(sums[s], -32768, 32767)));
        out[2 * s] = static_cast<uint8_t>(sample);
        out[2 * s + 1] = static_cast<uint8_t>(sample >> 8);
    }
}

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
    std::vector<PlainChannel> plain;
    for (int c = 0; c < RMIX_MAX_CHANNELS; ++c) {
        RMIX_channel_t* channel = RMIX_channel_create(sound);
        const int32_t pitch = 240 + c;
        const uint32_t position = (static_cast<uint32_t>(c) * 997 % frames) * 256;
        RMIX_channel_set_loop_count(channel, -1);
        RMIX_channel_set_volume(channel, 40 + c, 80 - c / 2);
        RMIX_channel_set_pitch(channel, pitch);
        RMIX_channel_set_position(channel, position);
        plain.push_back({position, static_cast<uint32_t>(uint64_t{static_cast<uint32_t>(pitch)} * setup.rate / RMIX_OUTPUT_RATE),
                         40 + c, 80 - c / 2});
    }
    RMIX_update();

    const int piece = RMIX_get_mixing_frames();
    std::vector<uint8_t> output(static_cast<size_t>(piece) * 4);
    std::vector<int32_t> sums(2 * static_cast<size_t>(piece));
    double mixerSeconds = 0, plainSeconds = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        for (int done = 0; done < RMIX_OUTPUT_RATE; done += piece) {
            int n = std::min(RMIX_OUTPUT_RATE - done, piece);
            RMIX_mixer(nullptr, output.data(), n * 4);
            benchmark::DoNotOptimize(output.data());
        }
        const double middle = ThreadSeconds();
        for (int done = 0; done < RMIX_OUTPUT_RATE; done += piece) {
            int n = std::min(RMIX_OUTPUT_RATE - done, piece);
            PlainMix(sound->data, setup.stereo, setup.owned, frames * 256, plain, sums, output.data(), n);
            benchmark::DoNotOptimize(output.data());
        }
        const double end = ThreadSeconds();
        state.SetIterationTime(middle - start);
        mixerSeconds += middle - start;
        plainSeconds += end - middle;
    }
    // Each iteration is one second of output, so the time per iteration is
    // the mixer's cost per second.
    const double iterations = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * RMIX_OUTPUT_RATE);
    state.counters["cost_%"] = 100 * mixerSeconds / iterations;
    state.counters["reference_%"] = 100 * plainSeconds / iterations;
    state.counters["ratio"] = plainSeconds > 0 ? mixerSeconds / plainSeconds : 0;

    RMIX_exit();
    RMIX_sound_release(sound);
    RMIX_update();
}
BENCHMARK(BM_MixOneSecond64Channels)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

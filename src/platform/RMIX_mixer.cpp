// The audio thread's half of the mixer. SDL holds the device lock around
// every call, so the playing list and channel fields are stable here.
//
// A channel is mixed in runs: the frames up to its next event (the end of
// the sound, the loop end, a watched trigger, the position reaching its
// 32-bit limit) go through a loop without a test per frame, which the
// compiler can vectorise; the frame of the event goes through the full
// per-frame steps.
#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/RMIX.h"
#include "platform/RMIX_state.h"

namespace {

// Volumes up to this magnitude keep sample × volume within 32 bits, and 64
// such terms shifted by 8 stay below 2^29. Larger volumes (the interface
// takes any 32-bit value) are summed in 64 bits, so that the clipping
// still sees the exact sum.
constexpr int32_t kNarrowVolume = 65535;

inline void FirePosition(RMIX_channel_t* channel) {
    channel->callback_kind.store(RMIX_CALLBACK_NONE, std::memory_order_relaxed);
    if (channel->callback != nullptr) channel->callback(channel, channel->user);
}

inline bool WatchesPosition(RMIX_channel_t* channel) {
    return channel->callback_kind.load(std::memory_order_relaxed) == RMIX_CALLBACK_POSITION;
}

inline bool NarrowVolume(int32_t volume) { return volume >= -kNarrowVolume && volume <= kNarrowVolume; }

template <class Sum>
inline Sum Volume(int32_t volume) {
    if constexpr (sizeof(Sum) < 8) return std::clamp(volume, -kNarrowVolume, kNarrowVolume);
    return volume;
}

// One run of `count` frames from `position`, which the caller has shown
// stays below the sound's length and below 2^32. Owned data has the frame
// after the last, so it is always interpolated: with fraction 0 the
// interpolation gives the sample itself, and s0 + ((s1 - s0) * f >> 8) is
// (s0 * (256 - f) + s1 * f) >> 8 with one multiply less.
//
// With `PairLoads` two neighbouring samples come in one 32-bit load, which
// the compiler can turn into a vector gather where the processor has one;
// a mono sound that is not owned has no sample after its last, so it is
// read one sample at a time.
template <class Sum, bool Stereo, bool Interpolate, bool PairLoads>
[[gnu::always_inline]] inline void MixRunBody(const int16_t* __restrict data, uint32_t position, uint32_t step,
                                              Sum* __restrict mix, int count, Sum leftVolume, Sum rightVolume) {
    static_assert(!PairLoads || std::endian::native == std::endian::little);
    for (int k = 0; k < count; ++k) {
        const uint32_t at = position + static_cast<uint32_t>(k) * step;
        const int32_t i = static_cast<int32_t>(at >> 8);  // below 2^24
        const int32_t f = static_cast<int32_t>(at & 255);
        int32_t left, right, nextLeft = 0, nextRight = 0;
        if constexpr (PairLoads && Stereo) {
            int32_t frame;
            std::memcpy(&frame, data + 2 * i, 4);
            left = static_cast<int16_t>(frame);
            right = frame >> 16;
            if constexpr (Interpolate) {
                std::memcpy(&frame, data + 2 * i + 2, 4);
                nextLeft = static_cast<int16_t>(frame);
                nextRight = frame >> 16;
            }
        } else if constexpr (PairLoads && Interpolate) {
            int32_t pair;
            std::memcpy(&pair, data + i, 4);
            left = right = static_cast<int16_t>(pair);
            nextLeft = nextRight = pair >> 16;
        } else if constexpr (Stereo) {
            left = data[2 * i];
            right = data[2 * i + 1];
            if constexpr (Interpolate) {
                nextLeft = data[2 * i + 2];
                nextRight = data[2 * i + 3];
            }
        } else {
            left = right = data[i];
            if constexpr (Interpolate) nextLeft = nextRight = data[i + 1];
        }
        if constexpr (Interpolate) {
            left += ((nextLeft - left) * f) >> 8;
            right += ((nextRight - right) * f) >> 8;
        }
        mix[2 * k] += (static_cast<Sum>(left) * leftVolume) >> 8;
        mix[2 * k + 1] += (static_cast<Sum>(right) * rightVolume) >> 8;
    }
}

using RunFunction32 = void (*)(const int16_t*, uint32_t, uint32_t, int32_t*, int, int32_t, int32_t);

template <class Sum, bool Stereo, bool Interpolate>
void MixRun(const int16_t* data, uint32_t position, uint32_t step, Sum* mix, int count, Sum leftVolume,
            Sum rightVolume) {
    MixRunBody<Sum, Stereo, Interpolate, false>(data, position, step, mix, count, leftVolume, rightVolume);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same run compiled for processors with AVX2, whose gathers and 32-bit
// multiplies let the compiler vectorise it (about twice as fast); on
// plainer processors the vectorised form is slower than the scalar loop.
template <bool Stereo, bool Interpolate>
[[gnu::target("avx2")]] void MixRunWide(const int16_t* data, uint32_t position, uint32_t step, int32_t* mix,
                                        int count, int32_t leftVolume, int32_t rightVolume) {
    MixRunBody<int32_t, Stereo, Interpolate, Stereo || Interpolate>(data, position, step, mix, count, leftVolume,
                                                                    rightVolume);
}

bool HasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

template <bool Stereo, bool Interpolate>
RunFunction32 Run32() {
    return HasAvx2() ? MixRunWide<Stereo, Interpolate> : MixRun<int32_t, Stereo, Interpolate>;
}
#else
template <bool Stereo, bool Interpolate>
RunFunction32 Run32() {
    return MixRun<int32_t, Stereo, Interpolate>;
}
#endif

// The run for each form of sound: [stereo][interpolated].
template <class Sum>
struct Runs {
    using Function = void (*)(const int16_t*, uint32_t, uint32_t, Sum*, int, Sum, Sum);
    Function run[2][2] = {{MixRun<Sum, false, false>, MixRun<Sum, false, true>},
                          {MixRun<Sum, true, false>, MixRun<Sum, true, true>}};
};

template <>
struct Runs<int32_t> {
    RunFunction32 run[2][2] = {{Run32<false, false>(), Run32<false, true>()}, {Run32<true, false>(), Run32<true, true>()}};
};

template <class Sum>
const Runs<Sum>& RunsFor() {
    static const Runs<Sum> runs;
    return runs;
}

// How many frames from `position` pass no event: each of them lies below
// `length`, and the position after each stays below `bound` (exclusive,
// up to 2^32).
inline int PlainFrames(uint32_t position, uint32_t step, uint32_t length, uint64_t bound, int most) {
    if (position >= length) return 0;
    if (step == 0) return bound > position ? most : 0;
    const uint64_t belowLength = (uint64_t{length} - 1 - position) / step + 1;
    const uint64_t belowBound = bound > position ? (bound - 1 - position) / step : 0;
    return static_cast<int>(std::min<uint64_t>({belowLength, belowBound, static_cast<uint64_t>(most)}));
}

template <class Sum>
void MixChannel(RMIX_channel_t* channel, Sum* mix, int frames) {
    const RMIX_sound_t* sound = channel->sound;
    const int16_t* data = sound->data;
    const uint32_t length = sound->length;
    const uint32_t step = channel->step;
    const bool stereo = (sound->flags & RMIX_SOUND_STEREO) != 0;
    // Only owned data has the frame after the last that interpolation reads.
    const bool interpolate = (sound->flags & RMIX_SOUND_OWNED) != 0;
    const bool loops = sound->loop_start < sound->loop_end;
    const uint32_t loopStart = sound->loop_start;
    const uint32_t loopEnd = sound->loop_end;
    // The check before mixing keeps narrow sums to narrow volumes; the clamp
    // only guards against a callback that changed them in between.
    const Sum leftVolume = Volume<Sum>(channel->left_volume);
    const Sum rightVolume = Volume<Sum>(channel->right_volume);
    // Only this thread clears the kind, and setting it takes the device
    // lock, so it cannot become 2 during this call.
    bool watch = WatchesPosition(channel);
    const auto mixRun = RunsFor<Sum>().run[stereo][interpolate];

    uint32_t position = channel->position;
    int32_t loopCount = channel->loop_count;
    int j = 0;
    while (j < frames && position < length) {
        uint64_t bound = uint64_t{1} << 32;  // a step past it saturates
        if (loops && loopCount != 0) bound = std::min<uint64_t>(bound, loopEnd);
        if (watch) {
            const uint32_t trigger = channel->trigger_position;
            if (trigger >= position) bound = std::min<uint64_t>(bound, uint64_t{trigger} + 1);
        }
        const int run = PlainFrames(position, step, length, bound, frames - j);
        if (run > 0) {
            mixRun(data, position, step, mix + 2 * j, run, leftVolume, rightVolume);
            position += static_cast<uint32_t>(run) * step;
            j += run;
            continue;
        }

        // The frame of an event, with every step.
        const uint32_t i = position >> 8;
        const int32_t f = static_cast<int32_t>(position & 255);
        int32_t left, right;
        if (stereo) {
            left = data[2 * size_t{i}];
            right = data[2 * size_t{i} + 1];
            if (f != 0 && interpolate) {
                left = (left * (256 - f) + data[2 * size_t{i} + 2] * f) >> 8;
                right = (right * (256 - f) + data[2 * size_t{i} + 3] * f) >> 8;
            }
        } else {
            left = data[i];
            if (f != 0 && interpolate) left = (left * (256 - f) + data[size_t{i} + 1] * f) >> 8;
            right = left;
        }
        mix[2 * j] += (static_cast<Sum>(left) * leftVolume) >> 8;
        mix[2 * j + 1] += (static_cast<Sum>(right) * rightVolume) >> 8;
        ++j;

        if (watch) {
            uint32_t trigger = channel->trigger_position;
            if (trigger >= position && uint64_t{trigger} < uint64_t{position} + step) {
                FirePosition(channel);
                watch = WatchesPosition(channel);
            }
        }

        // Saturate rather than wrap, so a huge step cannot bring play back.
        uint64_t next = uint64_t{position} + step;
        position = next > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(next);

        if (loops && position >= loopEnd && loopCount != 0) {
            if (loopCount > 0) --loopCount;
            const uint32_t before = position;
            position = loopStart + (position - loopStart) % (loopEnd - loopStart);
            if (watch) {
                uint32_t trigger = channel->trigger_position;
                if (trigger >= before || trigger < position) {
                    FirePosition(channel);
                    watch = WatchesPosition(channel);
                }
            }
        }
    }
    channel->position = position;
    channel->loop_count = loopCount;
}

template <class Sum>
void Mix(RMIX_state_t& st, Sum* mix, uint8_t* out, int frames) {
    std::memset(mix, 0, sizeof(Sum) * 2 * static_cast<size_t>(frames));
    for (int c = 0; c < st.playing_count; ++c) {
        RMIX_channel_t* channel = st.playing[c];
        if (channel->flags.load(std::memory_order_relaxed) & RMIX_CHANNEL_PAUSED) continue;
        MixChannel(channel, mix, frames);
    }
    for (int s = 0; s < 2 * frames; ++s) {
        const Sum value = std::clamp<Sum>(mix[s], -32768, 32767);
        const auto sample = static_cast<uint16_t>(static_cast<int16_t>(value));
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out + 2 * s, &sample, 2);
        } else {
            out[2 * s] = static_cast<uint8_t>(sample);
            out[2 * s + 1] = static_cast<uint8_t>(sample >> 8);
        }
    }
}

bool AllVolumesNarrow(const RMIX_state_t& st) {
    for (int c = 0; c < st.playing_count; ++c) {
        const RMIX_channel_t* channel = st.playing[c];
        if (!NarrowVolume(channel->left_volume) || !NarrowVolume(channel->right_volume)) return false;
    }
    return true;
}

}  // namespace

void RMIX_mixer(void* /*user*/, uint8_t* output, int length) {
    if (output == nullptr || length <= 0) return;
    RMIX_state_t& st = RMIX_state;
    const int totalFrames = length / 4;
    if (st.mix_buffer == nullptr || st.mixing_frames <= 0) {
        std::memset(output, 0, static_cast<size_t>(length));
        return;
    }

    // SDL asks for one granted buffer at a time; a larger request is mixed
    // in pieces rather than past the end of the mixing buffer.
    for (int done = 0; done < totalFrames;) {
        const int frames = std::min(totalFrames - done, st.mixing_frames);
        uint8_t* out = output + static_cast<size_t>(done) * 4;
        if (AllVolumesNarrow(st))
            Mix(st, st.mix_buffer, out, frames);
        else
            Mix(st, st.mix_wide_buffer, out, frames);
        done += frames;
    }
    // A request that is not whole frames ends in silence.
    const size_t mixed = static_cast<size_t>(totalFrames) * 4;
    if (mixed < static_cast<size_t>(length)) std::memset(output + mixed, 0, static_cast<size_t>(length) - mixed);
}

// The audio thread's half of the mixer. SDL holds the device lock around
// every call, so the playing list and channel fields are stable here.
#include <cstring>

#include "platform/RMIX.h"
#include "platform/RMIX_state.h"

namespace {

inline void FirePosition(RMIX_channel_t* channel) {
    channel->callback_kind.store(RMIX_CALLBACK_NONE, std::memory_order_relaxed);
    if (channel->callback != nullptr) channel->callback(channel, channel->user);
}

inline bool WatchesPosition(RMIX_channel_t* channel) {
    return channel->callback_kind.load(std::memory_order_relaxed) == RMIX_CALLBACK_POSITION;
}

void MixChannel(RMIX_channel_t* channel, int64_t* mix, int frames) {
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
    const int64_t leftVolume = channel->left_volume;
    const int64_t rightVolume = channel->right_volume;
    // Only this thread clears the kind, and setting it takes the device
    // lock, so it cannot become 2 during this call.
    bool watch = WatchesPosition(channel);

    uint32_t position = channel->position;
    int32_t loopCount = channel->loop_count;
    for (int j = 0; j < frames && position < length; ++j) {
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
        mix[2 * j] += (left * leftVolume) >> 8;
        mix[2 * j + 1] += (right * rightVolume) >> 8;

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
        const int frames = totalFrames - done < st.mixing_frames ? totalFrames - done : st.mixing_frames;
        int64_t* mix = st.mix_buffer;
        std::memset(mix, 0, sizeof(int64_t) * 2 * static_cast<size_t>(frames));
        for (int c = 0; c < st.playing_count; ++c) {
            RMIX_channel_t* channel = st.playing[c];
            if (channel->flags.load(std::memory_order_relaxed) & RMIX_CHANNEL_PAUSED) continue;
            MixChannel(channel, mix, frames);
        }
        uint8_t* out = output + static_cast<size_t>(done) * 4;
        for (int s = 0; s < 2 * frames; ++s) {
            int64_t value = mix[s];
            if (value > 32767) value = 32767;
            if (value < -32768) value = -32768;
            const auto sample = static_cast<uint16_t>(static_cast<int16_t>(value));
            out[2 * s] = static_cast<uint8_t>(sample);
            out[2 * s + 1] = static_cast<uint8_t>(sample >> 8);
        }
        done += frames;
    }
    // A request that is not whole frames ends in silence.
    const size_t mixed = static_cast<size_t>(totalFrames) * 4;
    if (mixed < static_cast<size_t>(length)) std::memset(output + mixed, 0, static_cast<size_t>(length) - mixed);
}

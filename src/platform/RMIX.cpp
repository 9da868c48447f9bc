/*
 * Manages the mixer's sounds, channels and audio device, all kept in the shared RMIX_state. Most
 * calls on a channel or sound only queue a command; RMIX_update applies the queue with the device
 * locked, so the audio callback does not see a half-made change. The update then refreshes
 * positions and playing flags, calls end callbacks and frees released sounds that no channel uses.
 * RMIX_init must succeed before channels can be created, and RMIX_update has to run regularly for
 * queued changes to take effect. Positions, lengths and loop points count in 1/256 of a frame.
 */
#include "platform/RMIX.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/RMIX_state.h"

RMIX_state_t RMIX_state;

namespace {

RMIX_state_t& st = RMIX_state;

// RMIX_mix_at_updates: the frames each update mixes (0: none, the device's
// thread mixes), into a buffer nobody hears.
uint32_t gUpdateFrames = 0;
// Holds 4 bytes per frame, two 16-bit samples, and is resized by RMIX_mix_at_updates.
std::vector<uint8_t> gUnheard;

// The device plays what its thread mixes unless the updates mix.
void StartMixing() {
    // Pausing with 1 stops SDL from calling the mixer on its own thread, so the updates are then
    // the ones that advance the sound.
    if (st.device != 0) SDL_PauseAudioDevice(st.device, gUpdateFrames != 0 ? 1 : 0);
}

// While this is held SDL does not run the audio callback. Without a device there is no callback to
// hold off, so nothing is locked.
void Lock() {
    if (st.device != 0) SDL_LockAudioDevice(st.device);
}

void Unlock() {
    if (st.device != 0) SDL_UnlockAudioDevice(st.device);
}

// Commands carry raw targets; only slots of our own tables are acted on.
template <class T, size_t N>
T* InTable(void* target, T (&table)[N]) {
    auto address = reinterpret_cast<uintptr_t>(target);
    auto first = reinterpret_cast<uintptr_t>(&table[0]);
    // Addresses are compared as integers because the target may point anywhere. The remainder test
    // rejects an address inside a slot, and null falls below the first slot.
    if (address < first || address - first >= sizeof(table) || (address - first) % sizeof(T) != 0) return nullptr;
    return &table[(address - first) / sizeof(T)];
}

RMIX_channel_t* AsChannel(void* target) { return InTable(target, st.channels); }

RMIX_sound_t* AsSound(void* target) { return InTable(target, st.sounds); }

// The held flag is set by RMIX_channel_create and cleared at once by RMIX_channel_release, so a
// released channel is refused even while its release still waits in the queue.
bool IsHeld(RMIX_channel_t* channel) {
    return channel != nullptr && (channel->flags.load(std::memory_order_relaxed) & RMIX_CHANNEL_HELD) != 0;
}

// Changes one bit atomically, so a change to another bit of the same byte by another thread is not
// lost.
void SetFlag(RMIX_channel_t* channel, uint8_t flag, bool on) {
    if (on)
        channel->flags.fetch_or(flag, std::memory_order_relaxed);
    else
        channel->flags.fetch_and(static_cast<uint8_t>(~flag), std::memory_order_relaxed);
}

// Counted in 16-bit samples, not bytes.
size_t FrameSize(const RMIX_sound_t* sound) { return (sound->flags & RMIX_SOUND_STEREO) ? 2 : 1; }

void CopyFrame(RMIX_sound_t* sound, uint32_t to, uint32_t from) {
    size_t n = FrameSize(sound);
    std::memcpy(sound->data + to * n, sound->data + from * n, n * sizeof(int16_t));
}

void ApplySoundLoop(RMIX_sound_t* sound, uint32_t a, uint32_t b) {
    // Both ends are clamped to the length; a start at or past the end means no loop.
    sound->loop_start = a < sound->length ? a : sound->length;
    sound->loop_end = b < sound->length ? b : sound->length;
    // Data that was not copied belongs to the caller and has no guard frame, so it is left
    // untouched.
    if (!(sound->flags & RMIX_SOUND_OWNED)) return;

    // Interpolation at the loop end reads the frame after it, which must be
    // the loop's first frame. Put back what an earlier loop end overwrote so
    // the sound itself is never changed for good.
    size_t n = FrameSize(sound);
    // This must come before a new frame is saved, or the only copy of the overwritten samples
    // would be lost.
    if (sound->saved_frame != UINT32_MAX) {
        std::memcpy(sound->data + sound->saved_frame * n, sound->saved_samples, n * sizeof(int16_t));
        sound->saved_frame = UINT32_MAX;
    }
    uint32_t frames = sound->length >> 8;
    // Rewritten each time because an earlier loop that ended at the sound's end put its own first
    // frame here.
    CopyFrame(sound, frames, frames - 1);  // the guard frame
    if (sound->loop_start < sound->loop_end) {
        // A loop from 25600 to 51200 covers frames 100 to 199: frame 200 is saved, then
        // overwritten with frame 100. An end equal to the frame count hits the guard frame, which
        // needs no saving.
        uint32_t end = sound->loop_end >> 8;
        if (end < frames) {
            std::memcpy(sound->saved_samples, sound->data + end * n, n * sizeof(int16_t));
            sound->saved_frame = end;
        }
        CopyFrame(sound, end, sound->loop_start >> 8);
    }
}

void ApplyChannelRelease(RMIX_channel_t* channel) {
    if (channel->sound == nullptr) return;  // already free
    // MixerUpdate frees a released sound only after this count has dropped to 0.
    channel->sound->use_count--;
    int place = channel->list_place;
    if (place >= 0 && place < st.playing_count && st.playing[place] == channel) {
        // Fills the gap with the last entry instead of shifting the list: releasing A from A, B, C
        // leaves C, B, and C's list_place becomes 0.
        RMIX_channel_t* last = st.playing[--st.playing_count];
        st.playing[place] = last;
        last->list_place = place;
    }
    RMIX_clear_channel(channel);
    // The slot becomes available only here, after it has left the playing list, so a new channel
    // cannot share it with one still being mixed.
    if (st.free_count < RMIX_MAX_CHANNELS) st.free_channels[st.free_count++] = channel;
}

void ApplyCommand(const RMIX_command_t& command) {
    if (command.kind == RMIX_CMD_SOUND_RELEASE || command.kind == RMIX_CMD_SOUND_LOOP) {
        RMIX_sound_t* sound = AsSound(command.target);
        // A slot without data is free, so commands left over for it are dropped.
        if (sound == nullptr || sound->data == nullptr) return;
        if (command.kind == RMIX_CMD_SOUND_LOOP) {
            ApplySoundLoop(sound, command.a, command.b);
        } else if (!(sound->flags & RMIX_SOUND_RELEASED)) {
            sound->flags |= RMIX_SOUND_RELEASED;
            st.released[st.released_count++] = sound;
        }
        return;
    }

    RMIX_channel_t* channel = AsChannel(command.target);
    // A channel without a sound has already been released, so commands queued after its release do
    // nothing.
    if (channel == nullptr || channel->sound == nullptr) return;
    switch (command.kind) {
    case RMIX_CMD_CHANNEL_START:
        // A negative list_place means the channel is not in the list, so it cannot be added twice.
        // The place is kept for quick removal.
        if (channel->list_place < 0 && st.playing_count < RMIX_MAX_CHANNELS) {
            channel->list_place = st.playing_count;
            st.playing[st.playing_count++] = channel;
        }
        break;
    case RMIX_CMD_CHANNEL_RELEASE:
        ApplyChannelRelease(channel);
        break;
    case RMIX_CMD_CHANNEL_PAUSE:
        SetFlag(channel, RMIX_CHANNEL_PAUSED, command.a != 0);
        break;
    case RMIX_CMD_CHANNEL_VOLUME:
        channel->left_volume = static_cast<int32_t>(command.a);
        channel->right_volume = static_cast<int32_t>(command.b);
        break;
    case RMIX_CMD_CHANNEL_PITCH:
        channel->pitch = static_cast<int32_t>(command.a);
        // The step is in 1/256 frames per output frame: pitch 256 with a sound at half the output
        // rate gives 128. The 64-bit product avoids overflow before the division.
        channel->step = static_cast<uint32_t>(uint64_t{command.a} * channel->sound->rate / RMIX_OUTPUT_RATE);
        break;
    case RMIX_CMD_CHANNEL_POSITION:
        channel->position = command.a;
        break;
    case RMIX_CMD_CHANNEL_LOOP_COUNT:
        // The count is kept only if the sound has a loop at this moment, so the loop must be
        // queued before the count.
        channel->loop_count =
            channel->sound->loop_start < channel->sound->loop_end ? static_cast<int32_t>(command.a) : 0;
        break;
    default:
        break;
    }
}

// Call with the device locked.
void ApplyQueue() {
    // Index loop: nothing appends while the lock is held, but stay exact.
    for (int i = 0; i < st.command_count; ++i) ApplyCommand(st.commands[i]);
    st.command_count = 0;
}

// The queue applied and the end callbacks called; the sound first moves on
// by a frame when the updates mix and `frame` is set.
void MixerUpdate(bool frame) {
    Lock();
    // Mixed with what the last update applied, as the device's thread would
    // have mixed it in between.
    if (frame && gUpdateFrames != 0 && st.device != 0)
        RMIX_mixer(nullptr, gUnheard.data(), static_cast<int>(gUnheard.size()));
    ApplyQueue();
    for (int i = 0; i < st.playing_count; ++i) {
        RMIX_channel_t* channel = st.playing[i];
        // Copied under the lock, so RMIX_channel_get_position can read it later without one.
        channel->position_snapshot = channel->position;
        // Playing is derived from the position, so a paused channel still counts as playing, while
        // one moved past the end does not.
        SetFlag(channel, RMIX_CHANNEL_PLAYING, channel->position < channel->sound->length);
    }
    Unlock();

    // Callbacks may release channels, so the count is read anew each time.
    for (int i = 0; i < st.playing_count; ++i) {
        RMIX_channel_t* channel = st.playing[i];
        if (channel->flags.load(std::memory_order_relaxed) & RMIX_CHANNEL_PLAYING) continue;
        if (channel->callback_kind.load(std::memory_order_relaxed) != RMIX_CALLBACK_END) continue;
        // Cleared before the call, so the callback runs once per setting and may install a new one
        // itself.
        channel->callback_kind.store(RMIX_CALLBACK_NONE, std::memory_order_relaxed);
        if (channel->callback != nullptr) channel->callback(channel, channel->user);
    }

    for (int i = 0; i < st.released_count;) {
        RMIX_sound_t* sound = st.released[i];
        // Channels raise the count when created, before their start command is applied, so a sound
        // with a waiting channel is kept too.
        if (sound->use_count != 0) {
            ++i;
            continue;
        }
        if (sound->flags & RMIX_SOUND_OWNED) st.release(sound->data);
        RMIX_clear_sound(sound);
        // The last entry moves into this place and i stays put, so that the moved entry is
        // examined next.
        st.released[i] = st.released[--st.released_count];
    }
}

// The sound system's libraries (ALSA above all) print each failure to find
// a device on the standard error stream, line after line. While one of
// these lives that stream goes nowhere; the mixer says once why it is silent.
class QuietStandardError {
public:
    QuietStandardError() {
        // Text already buffered still belongs on the real stream, so it goes out before the
        // switch.
        std::fflush(stderr);
        mSaved = dup(STDERR_FILENO);
        const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
        // Redirects only if the original was saved, since it could not be restored otherwise. The
        // switch affects the whole process, including other threads.
        if (mSaved >= 0 && nowhere >= 0) dup2(nowhere, STDERR_FILENO);
        if (nowhere >= 0) close(nowhere);
    }
    ~QuietStandardError() {
        // Flushed before the stream is restored, so that buffered messages go nowhere as well.
        std::fflush(stderr);
        if (mSaved < 0) return;
        dup2(mSaved, STDERR_FILENO);
        close(mSaved);
    }
    // A copy would restore and close the same descriptor a second time.
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int mSaved = -1;
};

// No device: one warning naming the reason, and the game goes on silent.
int NoSoundDevice() {
    st.errors = 0xFFFFFFFFu;
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "no sound device: sound is off (%s)", SDL_GetError());
    return -1;
}

}  // namespace

void RMIX_clear_channel(RMIX_channel_t* channel) {
    channel->callback_kind.store(RMIX_CALLBACK_NONE, std::memory_order_relaxed);
    channel->callback = nullptr;
    channel->trigger_position = 0;
    channel->user = nullptr;
    // -1 marks a channel that is not in the playing list; 0 would be a valid place.
    channel->list_place = -1;
    channel->sound = nullptr;
    channel->position = 0;
    channel->step = 0;
    channel->loop_count = 0;
    channel->pitch = 0;
    channel->left_volume = 0;
    channel->right_volume = 0;
    channel->position_snapshot = 0;
    channel->flags.store(0, std::memory_order_relaxed);
}

void RMIX_clear_sound(RMIX_sound_t* sound) {
    *sound = RMIX_sound_t{};
    // UINT32_MAX means that no frame is saved, as 0 is a real frame number.
    sound->saved_frame = UINT32_MAX;
}

// Can be called again without RMIX_exit: it first closes the device, so that the callback has
// ended, then frees the old memory with the old release function. Returns 0 on success and -1 when
// there is no sound.
int RMIX_init(RMIX_allocate_t allocate, RMIX_release_t release, const char* device_name) {
    if (st.device != 0) {
        SDL_CloseAudioDevice(st.device);
        st.device = 0;
    }
    if (st.mix_wide_buffer != nullptr) st.release(st.mix_wide_buffer);
    st.mix_wide_buffer = nullptr;
    st.mix_buffer = nullptr;
    st.mixing_frames = 0;
    // Owned data left from an earlier run goes with the functions that
    // allocated it, before the slots are cleared.
    for (RMIX_sound_t& sound : st.sounds) {
        if (sound.data != nullptr && (sound.flags & RMIX_SOUND_OWNED) && st.release != nullptr)
            st.release(sound.data);
        RMIX_clear_sound(&sound);
    }
    for (RMIX_channel_t& channel : st.channels) RMIX_clear_channel(&channel);
    st.command_count = 0;
    // Stays 0 on every failing path below, so RMIX_channel_create then reports that there is no
    // slot.
    st.free_count = 0;
    st.playing_count = 0;
    st.released_count = 0;

    // Each function falls back on its own, so pass a matching pair or two nulls.
    st.allocate = allocate != nullptr ? allocate : SDL_malloc;
    st.release = release != nullptr ? release : SDL_free;

    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        int started = 0;
        {
            // The inner block ends the silence before NoSoundDevice logs its warning, which would
            // otherwise vanish too.
            QuietStandardError quiet;
            started = SDL_InitSubSystem(SDL_INIT_AUDIO);
        }
        if (started != 0) return NoSoundDevice();
        // Remembers that the subsystem was started here, so that RMIX_exit does not shut down one
        // started elsewhere.
        st.audio_subsystem = true;
    }

    SDL_AudioSpec wanted{};
    wanted.freq = RMIX_OUTPUT_RATE;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = RMIX_mixer;
    SDL_AudioSpec granted{};
    if (device_name != nullptr && device_name[0] == '\0') device_name = nullptr;
    {
        QuietStandardError quiet;
        // With no changes allowed, SDL converts for hardware that wants another format, so the
        // mixer can rely on 16-bit stereo.
        st.device = SDL_OpenAudioDevice(device_name, 0, &wanted, &granted, 0);
    }
    if (st.device == 0) return NoSoundDevice();

    st.mixing_frames = granted.samples;
    const size_t sums = 2 * static_cast<size_t>(st.mixing_frames);
    // One block serves both buffers, with the 64-bit part first to keep both aligned. For 1024
    // frames there are 2048 sums: 24576 bytes, the 32-bit part starting at byte 16384. Only the
    // wide pointer is ever released.
    st.mix_wide_buffer = static_cast<int64_t*>(st.allocate((sizeof(int64_t) + sizeof(int32_t)) * sums));
    st.mix_buffer = st.mix_wide_buffer != nullptr ? reinterpret_cast<int32_t*>(st.mix_wide_buffer + sums) : nullptr;
    if (st.mix_buffer == nullptr) {
        SDL_CloseAudioDevice(st.device);
        st.device = 0;
        st.mixing_frames = 0;
        st.errors = 0xFFFFFFFFu;
        return -1;
    }
    for (int i = 0; i < RMIX_MAX_CHANNELS; ++i) st.free_channels[i] = &st.channels[i];
    st.free_count = RMIX_MAX_CHANNELS;
    st.errors = 0;

    // SDL opens a device paused, so the callback first runs here, with the buffers in place.
    StartMixing();
    return 0;
}

void RMIX_exit() {
    // Channels that are not held are ignored, so looping over the whole table is enough.
    for (RMIX_channel_t& channel : st.channels) RMIX_channel_release(&channel);
    // Applies the releases now, which also lets released sounds be freed. The channels leave the
    // playing list before the callback pass, so their end callbacks do not run.
    MixerUpdate(false);
    // Closing ends the callback before the mixing buffers are freed.
    if (st.device != 0) SDL_CloseAudioDevice(st.device);
    st.device = 0;
    if (st.mix_wide_buffer != nullptr) st.release(st.mix_wide_buffer);
    st.mix_wide_buffer = nullptr;
    st.mix_buffer = nullptr;
    st.mixing_frames = 0;
    // With the device gone no channel can be heard, so none is handed out.
    st.free_count = 0;
    if (st.audio_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    st.audio_subsystem = false;
}

void RMIX_update() { MixerUpdate(true); }

void RMIX_mix_at_updates(uint32_t frames) {
    gUpdateFrames = frames;
    // Two 16-bit samples make 4 bytes per frame: 735 frames need 2940 bytes. Zero frames empties
    // the buffer and hands mixing back to the device.
    gUnheard.assign(size_t{frames} * 4, 0);
    StartMixing();
}

void RMIX_suspend() {
    if (st.device != 0) SDL_PauseAudioDevice(st.device, 1);
}

// Goes through StartMixing so that the device stays paused when the updates do the mixing.
void RMIX_resume() { StartMixing(); }

int RMIX_get_mixing_frames() { return st.mixing_frames; }

// Errors collect as bits between calls, and reading them clears them.
uint32_t RMIX_get_last_errors() {
    uint32_t errors = st.errors;
    st.errors = 0;
    return errors;
}

void RMIX_add_command(void* target, int32_t kind, uint32_t a, uint32_t b) {
    // A caller that queues more than a frame's worth gets its earlier
    // commands applied now rather than lost or written past the queue.
    if (st.command_count == RMIX_MAX_COMMANDS) {
        Lock();
        ApplyQueue();
        Unlock();
    }
    // The target is not checked here; ApplyCommand does that when the command is carried out, in
    // the order queued.
    st.commands[st.command_count++] = RMIX_command_t{target, kind, a, b};
}

RMIX_sound_t* RMIX_sound_create(int copy, const int16_t* data, uint32_t frames, int stereo, uint32_t rate) {
    if (frames > RMIX_MAX_FRAMES || frames == 0 || data == nullptr || rate == 0) {
        st.errors |= RMIX_ERROR_INVALID;
        return nullptr;
    }
    // Before the first RMIX_init there is no allocator to copy with.
    if (copy && st.allocate == nullptr) {
        st.errors |= RMIX_ERROR_INVALID;
        return nullptr;
    }
    RMIX_sound_t* sound = nullptr;
    for (RMIX_sound_t& slot : st.sounds) {
        // A released sound keeps its data until MixerUpdate clears it, so its slot is not reused
        // early.
        if (slot.data == nullptr) {
            sound = &slot;
            break;
        }
    }
    if (sound == nullptr) {
        st.errors |= RMIX_ERROR_NO_SLOT;
        return nullptr;
    }

    RMIX_clear_sound(sound);
    sound->rate = rate;
    // 1000 frames become 256000. The shift leaves 24 bits for the count, so a larger one would
    // lose its top bits.
    sound->length = frames << 8;
    sound->flags = static_cast<uint8_t>((stereo ? RMIX_SOUND_STEREO : 0) | (copy ? RMIX_SOUND_OWNED : 0));
    if (!copy) {
        // The mixer only reads it (loop ends touch owned copies alone); its
        // owner writes through RMIX_sound_write.
        sound->data = const_cast<int16_t*>(data);
        return sound;
    }
    size_t frameSize = FrameSize(sound);
    // One guard frame is added after the sound: 1000 stereo frames take 1001 * 2 * 2 = 4004 bytes,
    // of which 4000 are copied from the caller.
    size_t bytes = (size_t{frames} + 1) * frameSize * sizeof(int16_t);
    auto* owned = static_cast<int16_t*>(st.allocate(bytes));
    if (owned == nullptr) {
        RMIX_clear_sound(sound);
        st.errors |= RMIX_ERROR_INVALID;
        return nullptr;
    }
    std::memcpy(owned, data, bytes - frameSize * sizeof(int16_t));
    sound->data = owned;
    // Repeats the last frame, so that interpolation at the end reads a sensible neighbour inside
    // the buffer.
    CopyFrame(sound, frames, frames - 1);
    return sound;
}

// A copied sound waits for the next update. The slot and its data go only when no channel uses
// them, so release the channels first. For data that was not copied, end callbacks may run inside
// this call.
void RMIX_sound_release(RMIX_sound_t* sound) {
    if (sound == nullptr) return;
    RMIX_add_command(sound, RMIX_CMD_SOUND_RELEASE, 0, 0);
    // The caller's buffer must be free for it when this returns; no frame
    // has passed.
    if (!(sound->flags & RMIX_SOUND_OWNED)) MixerUpdate(false);
}

// Frames 100 to 200 are passed as 25600 and 51200.
void RMIX_sound_set_loop(RMIX_sound_t* sound, uint32_t start, uint32_t end) {
    if (sound == nullptr) return;
    RMIX_add_command(sound, RMIX_CMD_SOUND_LOOP, start, end);
}

bool RMIX_sound_write(RMIX_sound_t* sound, uint32_t first, const int16_t* samples, uint32_t frames) {
    if (sound == nullptr || sound->data == nullptr || samples == nullptr || (sound->flags & RMIX_SOUND_OWNED))
        return false;
    // Added in 64 bits, because a 32-bit sum could wrap to a small number and pass the test.
    if (uint64_t{first} + frames > (sound->length >> 8)) return false;
    const size_t n = FrameSize(sound);
    // Held for the whole copy, so the callback does not mix a half-written block.
    Lock();
    std::memcpy(sound->data + size_t{first} * n, samples, size_t{frames} * n * sizeof(int16_t));
    Unlock();
    return true;
}

RMIX_sound_t* RMIX_sound_get(RMIX_sound_t* sound, uint32_t* frames, uint32_t* rate, uint32_t* loop_start,
                             uint32_t* loop_end) {
    bool known = sound != nullptr;
    // The length is returned in whole frames, while the loop points below stay in 1/256 frames. A
    // null sound gives zeros, and null outputs are skipped.
    if (frames) *frames = known ? sound->length >> 8 : 0;
    if (rate) *rate = known ? sound->rate : 0;
    if (loop_start) *loop_start = known ? sound->loop_start : 0;
    if (loop_end) *loop_end = known ? sound->loop_end : 0;
    return sound;
}

uint32_t RMIX_sound_frames_to_ms(RMIX_sound_t* sound, uint32_t frames) {
    if (sound == nullptr || sound->rate == 0) return 0;
    // 44100 frames at a rate of 22050 give 2000 ms; in 32 bits the product would overflow beyond
    // about 4.29 million frames.
    return static_cast<uint32_t>(uint64_t{frames} * 1000 / sound->rate);
}

uint32_t RMIX_sound_ms_to_frames(RMIX_sound_t* sound, uint32_t ms) {
    if (sound == nullptr) return 0;
    return static_cast<uint32_t>(uint64_t{ms} * sound->rate / 1000);
}

RMIX_channel_t* RMIX_channel_create(RMIX_sound_t* sound) {
    if (sound == nullptr || sound->data == nullptr) {
        st.errors |= RMIX_ERROR_INVALID;
        return nullptr;
    }
    if (st.free_count == 0) {
        st.errors |= RMIX_ERROR_NO_SLOT;
        return nullptr;
    }
    RMIX_channel_t* channel = st.free_channels[--st.free_count];
    RMIX_clear_channel(channel);
    channel->sound = sound;
    // Set at once, so the channel reads as held and playing before the next update.
    channel->flags.store(RMIX_CHANNEL_PLAYING | RMIX_CHANNEL_HELD, std::memory_order_relaxed);
    sound->use_count++;
    // The start comes first in the queue; until it is applied the channel is not in the playing
    // list. Pitch 256 then plays the sound at its own rate.
    RMIX_add_command(channel, RMIX_CMD_CHANNEL_START, 0, 0);
    RMIX_add_command(channel, RMIX_CMD_CHANNEL_PITCH, 256, 0);
    RMIX_add_command(channel, RMIX_CMD_CHANNEL_VOLUME, 256, 256);
    return channel;
}

void RMIX_channel_release(RMIX_channel_t* channel) {
    if (!IsHeld(channel)) return;
    // Cleared immediately, so a second release queues nothing; the slot itself returns when the
    // command is applied.
    SetFlag(channel, RMIX_CHANNEL_HELD, false);
    RMIX_add_command(channel, RMIX_CMD_CHANNEL_RELEASE, 0, 0);
}

void RMIX_channel_set_play(RMIX_channel_t* channel, bool play) {
    if (!IsHeld(channel)) return;
    SetFlag(channel, RMIX_CHANNEL_PLAYING, play);
    // Play restarts from the beginning, and stop moves the position to the largest value, past the
    // sound's end. Either way the pause is lifted.
    RMIX_add_command(channel, RMIX_CMD_CHANNEL_POSITION, play ? 0u : 0xFFFFFFFFu, 0);
    RMIX_add_command(channel, RMIX_CMD_CHANNEL_PAUSE, 0, 0);
}

void RMIX_channel_set_pause(RMIX_channel_t* channel, bool pause) {
    if (!IsHeld(channel)) return;
    RMIX_add_command(channel, RMIX_CMD_CHANNEL_PAUSE, pause ? 1u : 0u, 0);
}

// The position is in 1/256 frames: frame 100 is 25600.
void RMIX_channel_set_position(RMIX_channel_t* channel, uint32_t position) {
    if (!IsHeld(channel)) return;
    RMIX_add_command(channel, RMIX_CMD_CHANNEL_POSITION, position, 0);
}

void RMIX_channel_set_volume(RMIX_channel_t* channel, int32_t left, int32_t right) {
    if (!IsHeld(channel)) return;
    // Negative volumes travel through the unsigned command fields and are cast back when applied.
    RMIX_add_command(channel, RMIX_CMD_CHANNEL_VOLUME, static_cast<uint32_t>(left), static_cast<uint32_t>(right));
}

// 256 keeps the sound's own speed, 512 doubles it and 128 halves it.
void RMIX_channel_set_pitch(RMIX_channel_t* channel, int32_t pitch) {
    if (!IsHeld(channel)) return;
    RMIX_add_command(channel, RMIX_CMD_CHANNEL_PITCH, static_cast<uint32_t>(pitch), 0);
}

void RMIX_channel_set_loop_count(RMIX_channel_t* channel, int32_t count) {
    if (!IsHeld(channel)) return;
    RMIX_add_command(channel, RMIX_CMD_CHANNEL_LOOP_COUNT, static_cast<uint32_t>(count), 0);
}

void RMIX_channel_set_callback(RMIX_channel_t* channel, int32_t kind, RMIX_callback_t callback,
                               uint32_t trigger_position, void* user) {
    if (!IsHeld(channel)) return;
    // The audio thread reads these four together; it must never see a new
    // kind with an old function or trigger.
    Lock();
    channel->callback = callback;
    channel->trigger_position = trigger_position;
    channel->user = user;
    channel->callback_kind.store(kind, std::memory_order_relaxed);
    Unlock();
}

bool RMIX_channel_is_valid(RMIX_channel_t* channel) { return IsHeld(channel); }

bool RMIX_channel_is_playing(RMIX_channel_t* channel) {
    return channel != nullptr && (channel->flags.load(std::memory_order_relaxed) & RMIX_CHANNEL_PLAYING) != 0;
}

uint32_t RMIX_channel_get_position(RMIX_channel_t* channel) {
    if (!IsHeld(channel)) return 0;
    // The position as of the last update, not the one being mixed now.
    return channel->position_snapshot;
}

RMIX_sound_t* RMIX_channel_get_sound(RMIX_channel_t* channel) {
    return channel != nullptr ? channel->sound : nullptr;
}

int RMIX_channel_get_index(RMIX_channel_t* channel) {
    // A pointer that is not a channel slot gives -1; this also keeps the subtraction below within
    // the table.
    if (AsChannel(channel) == nullptr) return -1;
    return static_cast<int>(channel - st.channels);
}

// Returns the slot whether or not it is in use; RMIX_channel_is_valid tells whether it is held.
RMIX_channel_t* RMIX_channel_get_channel(int index) {
    if (index < 0 || index >= RMIX_MAX_CHANNELS) return nullptr;
    return &st.channels[index];
}

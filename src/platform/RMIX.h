// The software sound mixer: up to 32,767 sounds of signed 16-bit PCM mixed
// on up to 64 channels into one SDL audio device (44.1 kHz stereo).
//
// The SDL audio thread runs RMIX_mixer; everything else belongs to the main
// thread. Changes the audio thread must see are queued as commands and
// applied in one batch by RMIX_update under the device lock, once per frame.
// Mixed at the updates (RMIX_mix_at_updates), the sound moves on with the
// frames instead, on the main thread.
//
// Positions and lengths are fixed point: frames * 256 + fraction. Volume and
// pitch 256 leave a sound unchanged.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

inline constexpr int RMIX_MAX_SOUNDS = 32767;
inline constexpr int RMIX_MAX_CHANNELS = 64;
inline constexpr int RMIX_MAX_COMMANDS = 1024;
// Lengths are frames * 256 in 32 bits, so one frame less than 2^24 is the
// longest sound whose length still fits.
inline constexpr uint32_t RMIX_MAX_FRAMES = 16777215;
inline constexpr int RMIX_OUTPUT_RATE = 44100;

// Error bits collected until RMIX_get_last_errors.
inline constexpr uint32_t RMIX_ERROR_INVALID = 1;    // bad argument or empty data
inline constexpr uint32_t RMIX_ERROR_NO_SLOT = 2;    // no free sound slot or channel
inline constexpr uint32_t RMIX_ERROR_OPEN = 4;       // a sound file could not be opened
inline constexpr uint32_t RMIX_ERROR_NOT_RIFF = 8;   // data does not begin with "RIFF"

// Sound flags.
inline constexpr uint8_t RMIX_SOUND_STEREO = 1;
inline constexpr uint8_t RMIX_SOUND_OWNED = 2;     // the mixer's copy, with a guard frame
inline constexpr uint8_t RMIX_SOUND_RELEASED = 4;  // waiting in the released list

// Channel flags.
inline constexpr uint8_t RMIX_CHANNEL_PAUSED = 1;
inline constexpr uint8_t RMIX_CHANNEL_PLAYING = 2;
inline constexpr uint8_t RMIX_CHANNEL_HELD = 4;

// Callback kinds.
inline constexpr int32_t RMIX_CALLBACK_NONE = 0;
inline constexpr int32_t RMIX_CALLBACK_END = 1;       // main thread, at the update after play ended
inline constexpr int32_t RMIX_CALLBACK_POSITION = 2;  // audio thread, when play passes the trigger

// Command kinds, as RMIX_update applies them.
enum RMIX_command_kind : int32_t {
    RMIX_CMD_SOUND_RELEASE = 1,
    RMIX_CMD_SOUND_LOOP = 2,
    RMIX_CMD_CHANNEL_START = 3,
    RMIX_CMD_CHANNEL_RELEASE = 4,
    RMIX_CMD_CHANNEL_PAUSE = 5,
    RMIX_CMD_CHANNEL_VOLUME = 6,
    RMIX_CMD_CHANNEL_PITCH = 7,
    RMIX_CMD_CHANNEL_POSITION = 8,
    RMIX_CMD_CHANNEL_LOOP_COUNT = 9,
};

struct RMIX_channel_t;
typedef void (*RMIX_callback_t)(RMIX_channel_t* channel, void* user);
typedef void* (*RMIX_allocate_t)(size_t size);
typedef void (*RMIX_release_t)(void* pointer);

struct RMIX_sound_t {
    int16_t* data;       // interleaved samples; null = free slot
    int32_t use_count;   // channels that play this sound
    uint32_t rate;       // Hz
    uint32_t length;     // frames * 256
    uint32_t loop_start;
    uint32_t loop_end;   // looping only when loop_start < loop_end
    uint8_t flags;
    // The frame that a loop end overwrote in owned data, so that the next
    // loop change can put it back.
    uint32_t saved_frame;  // frame index, or UINT32_MAX for none
    int16_t saved_samples[2];
};

struct RMIX_channel_t {
    std::atomic<int32_t> callback_kind;  // the audio thread clears kind 2
    RMIX_callback_t callback;
    uint32_t trigger_position;
    void* user;
    int32_t list_place;  // index in the playing list, -1 when not mixed
    RMIX_sound_t* sound;
    uint32_t position;
    uint32_t step;
    int32_t loop_count;  // -1 endless
    int32_t pitch;
    int32_t left_volume;
    int32_t right_volume;
    uint32_t position_snapshot;
    std::atomic<uint8_t> flags;
};

struct RMIX_command_t {
    void* target;  // RMIX_sound_t* or RMIX_channel_t*
    int32_t kind;
    uint32_t a;
    uint32_t b;
};

// Set-up. `allocate`/`release` default to SDL's; a null device name opens
// the default device. Returns 0, or -1 when the device cannot be opened.
int RMIX_init(RMIX_allocate_t allocate, RMIX_release_t release, const char* device_name);
void RMIX_exit();
void RMIX_update();
// Each RMIX_update first mixes `frames` frames itself, for the frame that
// ended, while the device's thread plays silence; 0 gives the mixing back
// to the device's thread. Sounds then end, and their callbacks come, after
// as many frames however fast the frames run: the played tests drive frames
// faster than the sound plays. The game never sets it.
void RMIX_mix_at_updates(uint32_t frames);
void RMIX_suspend();
void RMIX_resume();
int RMIX_get_mixing_frames();
uint32_t RMIX_get_last_errors();
// Appends a command; a full queue is applied first, never overrun.
void RMIX_add_command(void* target, int32_t kind, uint32_t a, uint32_t b);

// The audio callback: mixes `length` bytes of 16-bit stereo into `output`.
void RMIX_mixer(void* user, uint8_t* output, int length);

// Sounds.
RMIX_sound_t* RMIX_sound_create(int copy, const int16_t* data, uint32_t frames, int stereo, uint32_t rate);
RMIX_sound_t* RMIX_sound_create_from_file(const char* path);
RMIX_sound_t* RMIX_sound_create_from_file_in_memory(const void* data, uint32_t size);
RMIX_sound_t* RMIX_sound_create_from_wav_in_memory(const void* data, uint32_t size);
void RMIX_sound_release(RMIX_sound_t* sound);
void RMIX_sound_set_loop(RMIX_sound_t* sound, uint32_t start, uint32_t end);
// Copies `frames` frames into a sound made over the caller's buffer (not
// copied), from frame `first`, with the device locked: the device's thread
// reads that buffer while it mixes, and must never mix a frame being
// written. False, with nothing copied, for an owned sound or frames beyond
// the sound's end.
bool RMIX_sound_write(RMIX_sound_t* sound, uint32_t first, const int16_t* samples, uint32_t frames);
RMIX_sound_t* RMIX_sound_get(RMIX_sound_t* sound, uint32_t* frames, uint32_t* rate, uint32_t* loop_start,
                             uint32_t* loop_end);
uint32_t RMIX_sound_frames_to_ms(RMIX_sound_t* sound, uint32_t frames);
uint32_t RMIX_sound_ms_to_frames(RMIX_sound_t* sound, uint32_t ms);

// Channels.
RMIX_channel_t* RMIX_channel_create(RMIX_sound_t* sound);
void RMIX_channel_release(RMIX_channel_t* channel);
void RMIX_channel_set_play(RMIX_channel_t* channel, bool play);
void RMIX_channel_set_pause(RMIX_channel_t* channel, bool pause);
void RMIX_channel_set_position(RMIX_channel_t* channel, uint32_t position);
void RMIX_channel_set_volume(RMIX_channel_t* channel, int32_t left, int32_t right);
void RMIX_channel_set_pitch(RMIX_channel_t* channel, int32_t pitch);
void RMIX_channel_set_loop_count(RMIX_channel_t* channel, int32_t count);
void RMIX_channel_set_callback(RMIX_channel_t* channel, int32_t kind, RMIX_callback_t callback,
                               uint32_t trigger_position, void* user);
bool RMIX_channel_is_valid(RMIX_channel_t* channel);
bool RMIX_channel_is_playing(RMIX_channel_t* channel);
uint32_t RMIX_channel_get_position(RMIX_channel_t* channel);
RMIX_sound_t* RMIX_channel_get_sound(RMIX_channel_t* channel);
int RMIX_channel_get_index(RMIX_channel_t* channel);
RMIX_channel_t* RMIX_channel_get_channel(int index);

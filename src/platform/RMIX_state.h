// The mixer's state, shared by its sources. Not for use outside the mixer.
#pragma once

#include <SDL.h>

#include "platform/RMIX.h"

struct RMIX_state_t {
    RMIX_allocate_t allocate;
    RMIX_release_t release;

    SDL_AudioDeviceID device;  // 0 while closed
    bool audio_subsystem;      // RMIX_init started SDL's audio subsystem
    int mixing_frames;         // frames per device buffer as granted
    // Two sums per frame of the device buffer, one allocation: 32-bit sums
    // while every volume allows them, 64-bit sums for larger volumes.
    int32_t* mix_buffer;
    int64_t* mix_wide_buffer;

    RMIX_command_t commands[RMIX_MAX_COMMANDS];
    int command_count;

    RMIX_sound_t sounds[RMIX_MAX_SOUNDS];
    RMIX_channel_t channels[RMIX_MAX_CHANNELS];

    RMIX_channel_t* free_channels[RMIX_MAX_CHANNELS];  // top = last
    int free_count;
    RMIX_channel_t* playing[RMIX_MAX_CHANNELS];  // compact, in mixing order
    int playing_count;
    RMIX_sound_t* released[RMIX_MAX_SOUNDS];
    int released_count;

    uint32_t errors;
};

extern RMIX_state_t RMIX_state;

void RMIX_clear_channel(RMIX_channel_t* channel);
void RMIX_clear_sound(RMIX_sound_t* sound);

// Sounds from WAV files and WAV images in memory.
#include <climits>
#include <cstring>

#include "RFILE.h"
#include "RMIX.h"
#include "RMIX_state.h"

namespace {

bool BeginsWithRiff(const void* data, uint32_t size) {
    return size >= 4 && std::memcmp(data, "RIFF", 4) == 0;
}

}  // namespace

RMIX_sound_t* RMIX_sound_create_from_file(const char* path) {
    RMIX_state_t& st = RMIX_state;
    // Through the file layer, so game spellings ("Data\Sounds\X.wav") find
    // the lower-case tree and no path leaves the data folder.
    RFILE_handle_t* file = path != nullptr ? RFILE_open_from_file(path, "rb") : nullptr;
    if (file == nullptr) {
        st.errors |= RMIX_ERROR_OPEN;
        return nullptr;
    }
    Sint64 size = SDL_RWsize(file->stream);
    if (size < 0) {
        RFILE_close(file);
        st.errors |= RMIX_ERROR_OPEN;
        return nullptr;
    }
    // A RIFF file cannot be longer than its 32-bit size field allows.
    if (size == 0 || size > INT_MAX) {
        RFILE_close(file);
        st.errors |= RMIX_ERROR_INVALID;
        return nullptr;
    }
    void* buffer = st.allocate(static_cast<size_t>(size));
    if (buffer == nullptr) {
        RFILE_close(file);
        st.errors |= RMIX_ERROR_INVALID;
        return nullptr;
    }
    size_t read = SDL_RWread(file->stream, buffer, 1, static_cast<size_t>(size));
    RFILE_close(file);

    RMIX_sound_t* sound = nullptr;
    if (read == 0)
        st.errors |= RMIX_ERROR_INVALID;
    else if (!BeginsWithRiff(buffer, static_cast<uint32_t>(read)))
        st.errors |= RMIX_ERROR_NOT_RIFF;
    else
        sound = RMIX_sound_create_from_wav_in_memory(buffer, static_cast<uint32_t>(read));
    st.release(buffer);
    return sound;
}

RMIX_sound_t* RMIX_sound_create_from_file_in_memory(const void* data, uint32_t size) {
    if (data == nullptr || size == 0) {
        RMIX_state.errors |= RMIX_ERROR_INVALID;
        return nullptr;
    }
    if (!BeginsWithRiff(data, size)) {
        RMIX_state.errors |= RMIX_ERROR_NOT_RIFF;
        return nullptr;
    }
    return RMIX_sound_create_from_wav_in_memory(data, size);
}

RMIX_sound_t* RMIX_sound_create_from_wav_in_memory(const void* data, uint32_t size) {
    RMIX_state_t& st = RMIX_state;
    if (data == nullptr || size == 0 || size > INT_MAX) {
        st.errors |= RMIX_ERROR_INVALID;
        return nullptr;
    }
    SDL_RWops* stream = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (stream == nullptr) {
        st.errors |= RMIX_ERROR_INVALID;
        return nullptr;
    }
    SDL_AudioSpec spec{};
    Uint8* samples = nullptr;
    Uint32 bytes = 0;
    if (SDL_LoadWAV_RW(stream, 1, &spec, &samples, &bytes) == nullptr) {
        st.errors |= RMIX_ERROR_INVALID;
        return nullptr;
    }

    RMIX_sound_t* sound = nullptr;
    if (spec.format != AUDIO_S16LSB) {
        // Other sample formats are simply not played.
    } else if (spec.channels == 0 || spec.channels > 2) {
        // The mixer reads mono or left-right pairs; more channels would be
        // played as the wrong samples.
        st.errors |= RMIX_ERROR_INVALID;
    } else {
        uint32_t frames = bytes / 2 / spec.channels;
        if (frames == 0 || frames > RMIX_MAX_FRAMES || spec.freq <= 0 || samples == nullptr)
            st.errors |= RMIX_ERROR_INVALID;
        else
            sound = RMIX_sound_create(1, reinterpret_cast<const int16_t*>(samples), frames, spec.channels == 2,
                                      static_cast<uint32_t>(spec.freq));
    }
    // SDL allocated the samples, so SDL frees them, whatever the mixer's
    // own allocator is.
    SDL_FreeWAV(samples);
    return sound;
}

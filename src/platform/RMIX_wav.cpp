// Sounds from WAV files and WAV images in memory.
#include <climits>
#include <cstring>
#include <vector>

#include "platform/RFILE.h"
#include "platform/RMIX.h"
#include "platform/RMIX_state.h"

namespace {

bool BeginsWithRiff(const void* data, uint32_t size) {
    return size >= 4 && std::memcmp(data, "RIFF", 4) == 0;
}

uint32_t ReadU32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

// SDL allocates a chunk's declared length before reading it, so a length
// far past the end of the image would ask for gigabytes. Walks the chunks up
// to "data": a cut-short "data" chunk is given the length the image really
// holds (SDL keeps what it can read of a cut-short chunk anyway, so the
// sound is the same); any other chunk running past the end is refused.
// Returns false when the image is refused; `patched` is left empty when the
// image can be used as it is.
bool FitChunkLengths(const uint8_t* bytes, uint32_t size, std::vector<uint8_t>& patched) {
    // SDL also takes a bare "WAVE" form without the RIFF header; anything
    // else it refuses before reading a chunk.
    uint64_t offset = 0;
    if (size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0)
        offset = 12;
    else if (size >= 4 && std::memcmp(bytes, "WAVE", 4) == 0)
        offset = 4;
    else
        return true;
    while (offset + 8 <= size) {
        const uint32_t length = ReadU32(bytes + offset + 4);
        const uint64_t left = size - offset - 8;
        const bool data = std::memcmp(bytes + offset, "data", 4) == 0;
        if (length > left) {
            if (!data) return false;
            patched.assign(bytes, bytes + size);
            const uint32_t fitted = static_cast<uint32_t>(left);
            for (int i = 0; i < 4; ++i) patched[offset + 4 + i] = static_cast<uint8_t>(fitted >> (8 * i));
            return true;
        }
        if (data) return true;
        offset += 8 + uint64_t{length} + (length & 1);
    }
    return true;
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
    std::vector<uint8_t> patched;
    if (!FitChunkLengths(static_cast<const uint8_t*>(data), size, patched)) {
        st.errors |= RMIX_ERROR_INVALID;
        return nullptr;
    }
    if (!patched.empty()) data = patched.data();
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

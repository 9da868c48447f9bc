// The mixer's sound loaders: WAV bytes in memory and the file-in-memory
// entry that picks the loader. The mixer runs on SDL's dummy driver and
// mixes at each update, in this thread: the device's thread, mixing at the
// clock's pace, would add its coverage to whichever input was running.
#include <cstdint>
#include <cstdlib>

#include "platform/RMIX.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    RMIX_mix_at_updates(1024);
    if (RMIX_init(nullptr, nullptr, nullptr) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (RMIX_sound_t* sound = RMIX_sound_create_from_wav_in_memory(data, static_cast<uint32_t>(size))) {
        uint32_t frames = 0, rate = 0, start = 0, end = 0;
        RMIX_sound_get(sound, &frames, &rate, &start, &end);
        RMIX_sound_release(sound);
    }
    if (RMIX_sound_t* sound = RMIX_sound_create_from_file_in_memory(data, static_cast<uint32_t>(size)))
        RMIX_sound_release(sound);
    // Released sounds are given back here, as once a frame in the game.
    RMIX_update();
    return 0;
}

// One sample the sound may play: its WAV file below the sounds folder and,
// while it is in use or recently was, the mixer sound read from it.
#pragma once

#include <cstdint>
#include <string>

struct RMIX_sound_t;

class KRSoundCacheEntry {
public:
    explicit KRSoundCacheEntry(std::string fileName) : mstrFileName(std::move(fileName)) {}
    ~KRSoundCacheEntry() { UnloadSample(); }
    KRSoundCacheEntry(const KRSoundCacheEntry&) = delete;
    KRSoundCacheEntry& operator=(const KRSoundCacheEntry&) = delete;

    // Reads the sounds folder's file of this entry; on success the keep
    // counter becomes `keep`. False, the entry unloaded, when it cannot be
    // read or is no WAV file.
    bool LoadSample(bool unused, uint16_t keep);
    // Lets the mixer free the sound (once no channel plays it) and zeroes
    // the counters.
    void UnloadSample();
    bool IsLoaded() const { return mpSample != nullptr; }
    // The path the sample is read from.
    std::string GetPath() const;

    std::string mstrFileName;  // relative to the sounds folder
    std::string mstrIdentity;  // of the file the sample was read from (QLFile::Identity)
    RMIX_sound_t* mpSample = nullptr;
    uint16_t muwUseCount = 0;  // source channels now playing it
    uint16_t muwKeep = 0;      // frames' worth of keeping left, by kind
    uint8_t mbContinuous = 0;  // a source sample asked for by a continuous source
    uint8_t mbLoadFailed = 0;  // reported once as unplayable; cleared by a load that succeeds
};

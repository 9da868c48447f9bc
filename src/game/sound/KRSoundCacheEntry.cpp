/*
 * Owns one mixer sound at a time: a load first releases the old one, so sound and counters start
 * afresh each time.
 */
#include "game/sound/KRSoundCacheEntry.h"

#include <utility>

#include "game/KRglobalOptions.h"
#include "game/sound/KRSoundCache.h"
#include "platform/RMIX.h"

bool KRSoundCacheEntry::LoadSample(bool, uint16_t keep) {
    UnloadSample();
    const std::string path = GetPath();
    std::string identity;
    mpSample = KRSoundCache::load_sound_file(path, &identity);
    if (mpSample == nullptr) return false;
    // Taken over only once the load succeeded, so a failed one leaves the earlier identity text in
    // place.
    mstrIdentity = std::move(identity);
    muwKeep = keep;
    return true;
}

void KRSoundCacheEntry::UnloadSample() {
    if (mpSample != nullptr) RMIX_sound_release(mpSample);
    mpSample = nullptr;
    muwUseCount = 0;
    muwKeep = 0;
}

std::string KRSoundCacheEntry::GetPath() const {
    return KRSoundCache::JoinPath(gGlobalOptions.mstrSoundsFolder, mstrFileName);
}

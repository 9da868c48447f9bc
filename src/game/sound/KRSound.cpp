#include "KRSound.h"

KRSound* KRSound::mpSound = nullptr;

bool KRSound::PlayMenuSound(uint32_t id) {
    // Only the latest ones matter; a long session must not grow it.
    if (mvectorMenuSoundsAsked.size() >= kKeptAsked) mvectorMenuSoundsAsked.erase(mvectorMenuSoundsAsked.begin());
    mvectorMenuSoundsAsked.push_back(id);
    return false;
}

#include "game/sound/KRSound.h"

KRSound* KRSound::mpSound = nullptr;

KRSound::KRSound(int) { mpSound = this; }

KRSound::~KRSound() {
    if (mpSound == this) mpSound = nullptr;
}

bool KRSound::Initialize(std::string&) { return true; }

bool KRSound::PlayMenuSound(uint32_t id) {
    // Only the latest ones matter; a long session must not grow it.
    if (mvectorMenuSoundsAsked.size() >= kKeptAsked) mvectorMenuSoundsAsked.erase(mvectorMenuSoundsAsked.begin());
    mvectorMenuSoundsAsked.push_back(id);
    return false;
}

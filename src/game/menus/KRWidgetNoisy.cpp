#include "game/menus/KRWidgetNoisy.h"

#include "game/sound/KRSound.h"

bool KRWidgetNoisy::ProcessEvents2MakeNoise(const QLUIEvent* chain) const {
    // A chain is at most one record per widget and window; a loop in it
    // would be a fault, so the walk is bounded anyway.
    int steps = 0;
    for (const QLUIEvent* event = chain; event != nullptr && steps < 4096; event = event->mpNext, ++steps) {
        const auto found = mmapSounds.find(static_cast<QLUIMsg>(event->mulMessage));
        if (found == mmapSounds.end()) continue;
        if (KRSound::mpSound == nullptr) return false;
        return KRSound::mpSound->PlayMenuSound(static_cast<uint32_t>(mID) * 65536u + found->second);
    }
    return false;
}

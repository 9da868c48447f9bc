// The noise of Brannock's watch music, one for the level: the watch (in
// objects/) publishes it while its clock plays, and the NPCs' perception
// (npc/, as KRArtificialIntelligence::mnoiseWatchMusic) hears it.
#pragma once

#include <cstdint>

#include "game/level/KRnoise.h"

struct KRWatchMusic {
    // The noise types: the music plays there, or none plays.
    static constexpr uint32_t kPlaying = 13;
    static constexpr uint32_t kSilent = 21;
    static constexpr uint16_t kPlayingVolume = 250;

    // The volume its type gives.
    static void SetVolumeFromType(KRnoise& noise) {
        noise.muwVolume = noise.mulType == kPlaying ? kPlayingVolume : 0;
    }

    static KRnoise mnoise;
};

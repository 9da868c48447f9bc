// KRSound: the music. Three fade levels remember how recently each mode
// was asked for; the loudest decides the mode of the next loop, chosen
// when the current loop ends or a rising alert cuts it.
#include <algorithm>
#include <string>

#include "engine/QLFile.h"
#include "game/KRglobalOptions.h"
#include "game/sound/KRArtificialIntelligenceInterface.h"
#include "game/sound/KRSound.h"
#include "platform/RMIX.h"
#include "platform/zarsdlfw.h"

namespace {

// The cap bounds the memory of a mode: MusicHourglass takes one off each level per call, so a mode
// last asked for more than kMaxMusicLevel calls ago is back at zero.
void Raise(uint32_t& level) { level = std::min(level + KRSound::kMusicStep, KRSound::kMaxMusicLevel); }

// Only sets a flag: the next MusicHourglass picks and loads the loop, so the channel is not
// replaced from inside its own end callback.
void MusicEnded(RMIX_channel_t*, void*) {
    if (KRSound::mpSound != nullptr) KRSound::mpSound->mbMusicChange = 1;
}

}  // namespace

void KRSound::SetMusicMode(KRmusicMode mode) {
    switch (mode) {
        case KRmusicModeFight:
            Raise(mulFightLevel);
            // A fight cuts a quiet or an alert loop; during a fight loop the request only keeps
            // the level up, so the loop plays on.
            if (mMusicMode == KRmusicModeQuiet || mMusicMode == KRmusicModeAlert) mbMusicChange = 1;
            break;
        case KRmusicModeAlert:
            Raise(mulAlertLevel);
            if (mMusicMode == KRmusicModeQuiet) mbMusicChange = 1;
            break;
        // Calm never cuts a loop; it only counts when the next one is chosen.
        case KRmusicModeQuiet: Raise(mulQuietLevel); break;
        default: break;
    }
}

void KRSound::ForceMusicMode(KRmusicMode mode) {
    // A mode beyond Fight leaves the levels alone but still forces a new choice.
    if (mode <= KRmusicModeFight) {
        mulQuietLevel = mode == KRmusicModeQuiet ? kMusicStep : 0;
        mulAlertLevel = mode == KRmusicModeAlert ? kMusicStep : 0;
        mulFightLevel = mode == KRmusicModeFight ? kMusicStep : 0;
    }
    mbMusicChange = mbMusicRefresh = 1;
}

// Scales the draw to the count and truncates: count 3 and r 16000 give 48000 / 32767 = 1.46, so
// index 1.
uint16_t KRSound::ChooseLoopIndex(uint16_t count, int r) {
    return static_cast<uint16_t>(static_cast<double>(count) * r / 32767.0);
}

void KRSound::MusicHourglass() {
    // The levels are unsigned, so the test for zero keeps them from wrapping to a huge value.
    for (uint32_t* level : {&mulQuietLevel, &mulAlertLevel, &mulFightLevel})
        if (*level > 0) --*level;

    if (mbMusicChange) {
        // The villains' present state adds its vote just before the comparison, so it counts even
        // if nobody called SetMusicMode.
        switch (KRArtificialIntelligenceInterface::CurrentOverallVillainAlertStatus()) {
            case 0: Raise(mulQuietLevel); break;
            case 1: Raise(mulAlertLevel); break;
            case 2: Raise(mulFightLevel); break;
            default: break;
        }
        // Equal levels give the quieter mode.
        if (mulFightLevel > mulAlertLevel && mulFightLevel > mulQuietLevel)
            mMusicMode = KRmusicModeFight;
        else if (mulAlertLevel > mulQuietLevel)
            mMusicMode = KRmusicModeAlert;
        else
            mMusicMode = KRmusicModeQuiet;
        muwLoopIndex = ChooseLoopIndex(mCache.GetMusicCount(mMusicMode), vardrand());
        LoadMusicLoop(0);
        mbMusicChange = 0;
        mbMusicRefresh = 1;
    }
    if (mbMusicRefresh) {
        ClearChannel(RMIX_channel_get_index(mpMusicChannel));
        mbMusicRefresh = 0;
        mbMusicVolume = 1;
    }
    // Without a channel the flag stays set, and the volume is applied once a loop has one.
    if (mbMusicVolume && mpMusicChannel != nullptr) {
        const int32_t volume = static_cast<int32_t>(mGeometry.GetVolumeForMusic());
        RMIX_channel_set_volume(mpMusicChannel, volume, volume);
        mbMusicVolume = 0;
    }
}

void KRSound::LoadMusicLoop(uint32_t position) {
    const std::string name = mMusicMode <= KRmusicModeFight ? mCache.GetMusic(mMusicMode, muwLoopIndex) : std::string();
    ReleaseMusic();
    // The kept sound leaves the member here and is then either taken as the current sound or
    // released, so it has one owner on each path.
    RMIX_sound_t* kept = mpKeptMusicSound;
    mpKeptMusicSound = nullptr;
    // An empty pool has no loop to play.
    if (name.empty()) {
        RMIX_sound_release(kept);
        return;
    }
    const std::string path = KRSoundCache::JoinPath(gGlobalOptions.mstrMusicFolder, name);
    // The loop playing before a saved game was read is not decoded again
    // while its file is unchanged.
    std::string identity = kept != nullptr ? QLFile::Identity(path) : std::string();
    // An empty identity proves nothing about the file, so it never counts as a match.
    if (!identity.empty() && identity == mstrKeptMusicIdentity) {
        mpMusicSound = kept;
    } else {
        RMIX_sound_release(kept);
        mpMusicSound = KRSoundCache::load_sound_file(path, &identity);
    }
    mstrMusicIdentity = identity;
    if (mpMusicSound == nullptr) return;
    mpMusicChannel = RMIX_channel_create(mpMusicSound);
    if (mpMusicChannel == nullptr) return;
    // Capped before the shift so that high bits are not lost; the position has eight fraction
    // bits, so frame 1000 is passed as 256000.
    const uint32_t frames = std::min(RMIX_sound_ms_to_frames(mpMusicSound, position), RMIX_MAX_FRAMES);
    RMIX_channel_set_position(mpMusicChannel, frames << 8);
    RMIX_channel_set_callback(mpMusicChannel, RMIX_CALLBACK_END, MusicEnded, 0, nullptr);
}

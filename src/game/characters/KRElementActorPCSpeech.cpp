// What a player character says: the remark memory that keeps a line from
// being repeated too soon, the player's talkativeness and the line being
// said.
#include <cstdint>
#include <optional>

#include "engine/QLError.h"
#include "game/KRheroRemark.h"
#include "game/characters/KRElementActorPC.h"
#include "game/sound/KRPlayerProfileManagerInterface.h"
#include "game/sound/KRSound.h"
#include "game/sound/KRSoundConfig.h"
#include "game/sprite/KRSprite.h"

namespace {
const char* const kSource = "game/characters/KRElementActorPCSpeech";

// The remarks each amount of speaking keeps silent, bit r for remark r;
// 0 silences everything, 9 and more nothing.
constexpr uint32_t kSilentRemarks[9] = {0xFFFFFFFFu, 0x13F, 0x3F, 0x3B, 0x2B, 0x0B, 0x0B, 0x03, 0x01};

bool IsSilenced(uint16_t amount, uint16_t remark) {
    if (amount == 0) return true;
    if (amount >= 9 || remark >= 32) return false;
    return (kSilentRemarks[amount] >> remark & 1u) != 0;
}

// Without a profile manager (tools, tests) the settings' defaults apply.
uint16_t AmountOfSpeaking() {
    const KRPlayerProfileManagerInterface* profiles = KRPlayerProfileManagerInterface::mpProfileManager;
    if (profiles == nullptr) return KRSoundConfig().GetAmountOfSpeaking();
    const KRSoundConfig* config = profiles->GetActiveSoundConfig();
    if (config == nullptr) {
        QLError(false, kSource, __LINE__,
                "There is no active player profile ! The profile archive file may be corrupted.");
        return KRSoundConfig().GetAmountOfSpeaking();
    }
    return config->GetAmountOfSpeaking();
}

uint16_t RemarkOf(uint32_t entry) { return static_cast<uint16_t>(entry & 0xFFFF); }
}  // namespace

uint16_t KRElementActorPC::TimeToForbid(uint16_t remark) const {
    if (remark == KRheroRemarkSelected) return 150;
    if (remark == KRheroRemarkHurt) return 25;
    if (remark < KRheroRemarkExclaim) return 75;
    return CalculateTimeToForbid(remark);
}

uint16_t KRElementActorPC::CalculateTimeToForbid(uint16_t remark) const {
    const std::optional<KRheroRemark> jammed = JammedWeaponRemark();
    return jammed.has_value() && remark == *jammed ? 12 : 75;
}

bool KRElementActorPC::CanHeroSay(uint16_t remark) const {
    for (uint32_t entry : mlistRemarkMemory)
        if (RemarkOf(entry) == remark) return false;
    return true;
}

void KRElementActorPC::HeroSpeaking(uint16_t remark, uint16_t flags, uint16_t variant) {
    if ((flags & kSpeechForce) == 0 && !CanHeroSay(remark)) return;
    if (IsSilenced(AmountOfSpeaking(), remark)) return;
    KRSound* sound = KRSound::mpSound;
    if (mswCurrentSpeech != -1) {
        if ((flags & kSpeechInterrupt) == 0) return;
        if (sound != nullptr) sound->StopSpeech(this);
        // A line the sound no longer holds is over all the same.
        mswCurrentSpeech = -1;
    }
    mswCurrentSpeech = static_cast<int16_t>(remark);
    const QLGeoPoint2D at = mpSprite->mPositionMap;
    bool playing = false;
    if (sound != nullptr)
        playing = variant == kAnyVariant
                      ? sound->PlaySpeech(KRspeechGroupPlayer, MyNumberIs(), remark, at, this)
                      : sound->PlaySpeechVariant(KRspeechGroupPlayer, MyNumberIs(), remark, variant, at, this);
    // The sound calls back a line it cannot start, but not one it refuses
    // before trying (no level running): either way nothing is said.
    if (!playing) mswCurrentSpeech = -1;
    mlistRemarkMemory.InsertLast(static_cast<uint32_t>(TimeToForbid(remark)) << 16 | remark);
}

void KRElementActorPC::RefreshHeroMouth() {
    for (int i = mlistRemarkMemory.Count() - 1; i >= 0; --i) {
        const uint32_t entry = mlistRemarkMemory[i];
        const uint32_t ticks = (entry >> 16) - 1;
        if (ticks == 0 || (entry >> 16) == 0)
            mlistRemarkMemory.Delete(i);
        else
            mlistRemarkMemory[i] = ticks << 16 | RemarkOf(entry);
    }
}

void KRElementActorPC::SoundIsFinished(uint16_t remark) {
    if (mswCurrentSpeech >= 0 && static_cast<uint16_t>(mswCurrentSpeech) == remark) mswCurrentSpeech = -1;
}

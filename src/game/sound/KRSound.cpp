/*
 * Plays samples on mixer channels and keeps a record for each channel of who waits for its end. A
 * level sound passes from its Play method through the geometry to Play2DSound, which fetches the
 * sample and starts it, and then to RecordChannel; ClearChannel later undoes the record and tells
 * its owner. InitializeSound has to size the record table before a channel can be recorded.
 * Activate and Deactivate bracket a level, with mbSoundOn and mbActive as the gates. Dialogue and
 * music keep their own sound and channel pointers beside the table.
 */
#include "game/sound/KRSound.h"

#include <algorithm>

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/sound/KRElementActorInterface.h"
#include "game/sound/KRPlayerProfileManagerInterface.h"
#include "game/sound/KRSoundConfig.h"
#include "game/sound/KRSoundSource.h"
#include "game/sound/KRSoundSourceClock.h"
#include "game/sound/KRSoundSourceManager.h"
#include "platform/RMIX.h"

KRSound* KRSound::mpSound = nullptr;

namespace {

const char* const kSource = "game/sound/KRSound";

const char* const kArchives[] = {
    "Data\\Interface\\Dialogs\\dialogs.pak",
    "Data\\Sounds\\fxs.pak",
    "Data\\Sounds\\expressions.pak",
    "Data\\Music\\music.pak",
};

// The volume of a setting 0..9 as a factor; a damaged profile's larger
// value is full volume, not more.
float Factor(uint16_t setting) { return static_cast<float>(std::min<uint16_t>(setting, 9)) / 9.0f; }

// A menu sound may play while no level runs, so its channel frees itself at the end. Its record
// names no source and no speaker, so nobody waits for it.
void ReleaseWhenEnded(RMIX_channel_t* channel, void*) { RMIX_channel_release(channel); }

// The channel is compared with the current dialogue channel, so a late call from a track already
// replaced can't close the new one.
void DialogueEnded(RMIX_channel_t* channel, void*) {
    KRSound* sound = KRSound::mpSound;
    if (sound == nullptr || channel != sound->mpDialogChannel) return;
    sound->CloseDialog();
}

}  // namespace

// The source manager is handed the address of mCache, which is declared before it and so is
// already built.
KRSound::KRSound(int) : mpSourceManager(new KRSoundSourceManager(&mCache)) {
    mpSound = this;
    for (const char* archive : kArchives) QLFile::OpenArchive(archive);
    mCache.mbCheckSoundData = gGlobalOptions.mbCheckSoundData;
    if (!mCache.LoadMenuSounds()) QLError(false, kSource, __LINE__, "Failed to load Menu sounds from file");
}

// Channels are released ahead of the sounds they play. mpSound is reset last, and only if it still
// names this object, so whatever the earlier steps call can still find the manager.
KRSound::~KRSound() {
    ReleaseMusic();
    RMIX_sound_release(mpKeptMusicSound);
    mpKeptMusicSound = nullptr;
    ReleaseDialogue();
    if (mbSoundOn) {
        for (KRsoundChannelInfo& record : mvectorChannels) record = KRsoundChannelInfo{};
        mpSourceManager->Clear();
        mpClockSource = nullptr;
        mCache.Flush(true);
    }
    QLFile::CloseAllArchives();
    delete mpSourceManager;
    if (mpSound == this) mpSound = nullptr;
}

// ---------------------------------------------------------------- settings

bool KRSound::Initialize(std::string& error) { return ApplySoundSettings(true, error); }

// Volumes are applied at every call, but the sound is set up again only when forced or when the
// profile's second flag differs from the one last seen. A level that was running is then stopped
// and started again with its sources kept. Without a profile manager or an active profile the
// default settings serve. The result is true in every case.
bool KRSound::ApplySoundSettings(bool force, std::string& error) {
    const KRSoundConfig defaults;
    const KRPlayerProfileManagerInterface* profiles = KRPlayerProfileManagerInterface::mpProfileManager;
    const KRSoundConfig* config = profiles != nullptr ? profiles->GetActiveSoundConfig() : nullptr;
    if (config == nullptr) config = &defaults;

    bool restart = false;
    if (force || config->mubSecondFlag != mubSettingsFlag) {
        mubSettingsFlag = config->mubSecondFlag;
        if (mbSoundOn) {
            if (mbActive) {
                Deactivate(false);
                restart = true;
            }
            mbSoundOn = 0;
        }
        InitializeSound(0, false, error);
    }
    ApplyVolumes(mbInDialogue != 0);
    // If the sound option is now off, InitializeSound has left mbSoundOn clear and the level stays
    // silent. Otherwise this repeats what Activate does: sources return to their switched-on state
    // and the music levels begin at 0.
    if (restart && mbSoundOn) {
        for (KRSoundSource* source : mpSourceManager->mvectorSources)
            if (source != nullptr) source->mbActive = source->mbSwitchedOn;
        mulQuietLevel = mulAlertLevel = mulFightLevel = 0;
        mbMusicChange = mbRefreshSources = mbActive = 1;
    }
    return true;
}

bool KRSound::InitializeSound(uint16_t driver, bool, std::string&) {
    muwDriver = driver;
    if (!gGlobalOptions.mbSoundOption) {
        mbSoundOn = 0;
        mCache.mbCheckSoundData = 0;
        return true;
    }
    mbSoundOn = 1;
    // Speakers of remarks still on record are told now, because the assign below wipes the table
    // without telling anyone. At the first call the table is empty and the loop does nothing.
    for (size_t i = 0; i < mvectorChannels.size(); ++i)
        if (mvectorChannels[i].mType == KRSSTypeSpeech) ClearChannel(static_cast<int>(i));
    mulChannelCount = kChannels;
    mvectorChannels.assign(kChannels, KRsoundChannelInfo{});
    mbActive = 0;
    return true;
}

// Only the factors change here; EnterDialogue and LeaveDialogue raise the flags that have running
// sounds mixed again. The dialogue voice is not lowered, so it stands out. For example, an effects
// setting of 6 gives 6 / 9 = 0.67, and 0.67 * 0.3 = 0.2 during a dialogue.
void KRSound::ApplyVolumes(bool inDialogue) {
    const KRSoundConfig defaults;
    const KRPlayerProfileManagerInterface* profiles = KRPlayerProfileManagerInterface::mpProfileManager;
    const KRSoundConfig* config = profiles != nullptr ? profiles->GetActiveSoundConfig() : nullptr;
    if (config == nullptr) config = &defaults;
    uint16_t speech = 0, effects = 0, dialogue = 0, music = 0;
    config->GetVolume(speech, effects, dialogue, music);
    const float lowered = inDialogue ? 0.3f : 1.0f;
    mGeometry.mfSpeechFactor = Factor(speech) * lowered;
    mGeometry.mfEffectsFactor = Factor(effects) * lowered;
    mGeometry.mfMusicFactor = Factor(music) * lowered;
    mGeometry.mfDialogueFactor = Factor(dialogue);
}

// ---------------------------------------------------------------- life cycle

void KRSound::Activate() {
    // Nothing starts to play here: the flags leave the choice of a loop and the mixing of the
    // sources to the next Hourglass.
    if (!mbSoundOn) return;
    for (KRSoundSource* source : mpSourceManager->mvectorSources)
        if (source != nullptr) source->mbActive = source->mbSwitchedOn;
    mulQuietLevel = mulAlertLevel = mulFightLevel = 0;
    mbMusicChange = mbRefreshSources = mbActive = 1;
}

void KRSound::Deactivate(bool clear, bool keepUnchanged) {
    // A loop kept by an earlier deactivation is dropped first, so at most one is held.
    RMIX_sound_release(mpKeptMusicSound);
    mpKeptMusicSound = nullptr;
    // The decoded loop moves to the kept pointer with its file's identity. mpMusicSound must be
    // null afterwards, or ReleaseMusic below would free the loop just set aside. A clearing
    // deactivation keeps nothing.
    if (keepUnchanged && !clear && mpMusicSound != nullptr) {
        RMIX_channel_release(mpMusicChannel);
        mpMusicChannel = nullptr;
        mpKeptMusicSound = mpMusicSound;
        mstrKeptMusicIdentity = mstrMusicIdentity;
        mpMusicSound = nullptr;
    }
    ReleaseMusic();
    ReleaseDialogue();
    // This goes over the mixer's channels rather than the records, so a menu sound playing on one
    // of them is cut off too.
    for (uint32_t i = 0; i < kChannels; ++i) RMIX_channel_release(RMIX_channel_get_channel(static_cast<int>(i)));
    if (clear) {
        mpSourceManager->Clear();
        // The clock source belongs to the list just cleared, so the pointer must not outlive it.
        mpClockSource = nullptr;
        mCache.Flush(false);
    } else {
        SuspendAllSoundSources();
        if (keepUnchanged)
            mCache.KeepUnchanged();
        else
            mCache.InvalidateCache();
    }
    // The records are overwritten instead of passing through ClearChannel, so this step calls no
    // speaker.
    for (KRsoundChannelInfo& record : mvectorChannels) record = KRsoundChannelInfo{};
    mbActive = 0;
}

// Channels are paused, not released, and their records stay, so ResumeSound can carry on from the
// same position.
void KRSound::SuspendSound() {
    if (!mbActive) return;
    for (uint32_t i = 0; i < kChannels; ++i)
        RMIX_channel_set_pause(RMIX_channel_get_channel(static_cast<int>(i)), true);
}

void KRSound::ResumeSound() {
    if (!mbSoundOn) return;
    for (uint32_t i = 0; i < kChannels; ++i)
        RMIX_channel_set_pause(RMIX_channel_get_channel(static_cast<int>(i)), false);
    // Settings changed during the pause are picked up here, and the direct call of Hourglass
    // applies the refresh at once instead of a frame later.
    std::string error;
    ApplySoundSettings(false, error);
    mbRefreshSources = 1;
    Hourglass();
}

void KRSound::ReleaseMusic() {
    RMIX_channel_release(mpMusicChannel);
    RMIX_sound_release(mpMusicSound);
    mpMusicChannel = nullptr;
    mpMusicSound = nullptr;
}

void KRSound::ReleaseDialogue() {
    const bool playing = mpDialogChannel != nullptr || mpDialogSound != nullptr;
    RMIX_channel_release(mpDialogChannel);
    RMIX_sound_release(mpDialogSound);
    mpDialogChannel = nullptr;
    mpDialogSound = nullptr;
    // A track taken away has ended: a dialogue waiting for it goes on.
    if (playing) mbDialogFinished = 1;
}

// ---------------------------------------------------------------- channel records

void KRSound::ClearChannel(int index) {
    // The index must fit both the channel count and the table, which are separate values. An index
    // of -1, from a channel that has none, is refused here as well.
    if (index < 0 || static_cast<uint32_t>(index) >= mulChannelCount ||
        static_cast<size_t>(index) >= mvectorChannels.size())
        return;
    KRsoundChannelInfo& record = mvectorChannels[static_cast<size_t>(index)];
    // The record is copied and emptied before the owner is told. A speaker may start its next
    // remark from inside SoundIsFinished, and that may land on this same index; emptying
    // afterwards would wipe the new record.
    const KRsoundChannelInfo old = record;
    record = KRsoundChannelInfo{};
    if (old.mType == KRSSTypeSpeech && old.mpSpeaker != nullptr) {
        old.mpSpeaker->SoundIsFinished(static_cast<uint16_t>(old.mulValue & 0xFFFF));
    } else if (old.mType == KRSSTypeSource && old.mpSource != nullptr) {
        old.mpSource->mlChannel = -1;
        // This undoes the count RecordChannel added for the source's sample; the check keeps it
        // from wrapping below 0.
        KRSoundCacheEntry* entry = old.mpSource->mpCacheEntry;
        if (entry != nullptr && entry->muwUseCount > 0) --entry->muwUseCount;
    }
}

void KRSound::RecordChannel(int index, KRSSType type, KRSoundSource* source, KRElementActorInterface* speaker,
                            uint32_t value) {
    if (index < 0 || static_cast<uint32_t>(index) >= mulChannelCount ||
        static_cast<size_t>(index) >= mvectorChannels.size())
        return;
    // Whoever held this index before is told first, since a new sound on the channel means the old
    // one is over.
    ClearChannel(index);
    KRsoundChannelInfo& record = mvectorChannels[static_cast<size_t>(index)];
    record.mType = type;
    if (type == KRSSTypeSpeech) {
        record.mpSpeaker = speaker;
        record.mulValue = value;
    } else if (type == KRSSTypeSource) {
        record.mpSource = source;
        if (source != nullptr) {
            source->mlChannel = index;
            if (source->mpCacheEntry != nullptr && source->mpCacheEntry->muwUseCount < 0xFFFF)
                ++source->mpCacheEntry->muwUseCount;
        }
    }
}

// The remark plays on with its record still marked as speech, but with no speaker ClearChannel has
// nobody to call.
void KRSound::ForgetSpeaker(KRElementActorInterface* speaker) {
    for (KRsoundChannelInfo& record : mvectorChannels)
        if (record.mType == KRSSTypeSpeech && record.mpSpeaker == speaker) record.mpSpeaker = nullptr;
}

void KRSound::UpdateAllChannelsInfo() {
    const int music = RMIX_channel_get_index(mpMusicChannel);
    const int dialogue = RMIX_channel_get_index(mpDialogChannel);
    for (uint32_t i = 0; i < mulChannelCount; ++i) {
        const int index = static_cast<int>(i);
        // Music and dialogue are skipped because their channels are held by mpMusicChannel and
        // mpDialogChannel, and releasing them here would leave those pointers stale.
        if (index == music || index == dialogue) continue;
        RMIX_channel_t* channel = RMIX_channel_get_channel(index);
        if (RMIX_channel_is_playing(channel)) continue;
        // The release comes before ClearChannel, so it can't hit a remark that the speaker starts
        // when told of the end.
        RMIX_channel_release(channel);
        ClearChannel(index);
    }
}

// ---------------------------------------------------------------- playing

void KRSound::SetChannelVolume(RMIX_channel_t* channel, const KRSoundSettings& settings) {
    // Pan splits the volume between the two sides: 0 puts it all on the first, 255 all on the
    // second. Volume 200 with pan 64 gives (191 * 200) >> 8 = 149 and (64 * 200) >> 8 = 50.
    const int32_t v = settings.muwVolume8, p = settings.muwPan8;
    RMIX_channel_set_volume(channel, ((255 - p) * v) >> 8, (p * v) >> 8);
}

// The type decides which cache lookup finds the sample; a null source or a sample that is not
// loaded ends in false. The speaker is not told of a failure here, as the speech methods do that
// themselves.
bool KRSound::Play2DSound(KRSoundSettings& settings) {
    KRSoundCacheEntry* entry = nullptr;
    switch (settings.mType) {
        case KRSSTypeSource:
            if (settings.mpSource != nullptr)
                entry = mCache.GetSourceSample(settings.mpSource->mulSampleID,
                                               settings.mpSource->mulKind == KRsoundSourceContinuous);
            break;
        case KRSSTypeEffect: entry = mCache.GetFXSample(settings.mulID, settings.mMaterial); break;
        case KRSSTypeSpeech:
            entry = settings.mlVariant == -1
                        ? mCache.GetSpeech(settings.mulID)
                        : mCache.GetSpeechVariant(settings.mulID, static_cast<uint32_t>(settings.mlVariant));
            break;
    }
    if (entry == nullptr || !entry->IsLoaded()) return false;
    KRSoundGeometry::Get2DSettings(settings);
    RMIX_channel_t* channel = RMIX_channel_create(entry->mpSample);
    if (channel == nullptr) return false;
    SetChannelVolume(channel, settings);
    const int index = RMIX_channel_get_index(channel);
    if (index == -1) return true;
    RecordChannel(index, settings.mType, settings.mpSource, settings.mpSpeaker, settings.mulID);
    return true;
}

bool KRSound::PlayFx(uint32_t id, const QLGeoPoint2D& point, KRmaterial material) {
    // With no level active this answers true although nothing plays, whereas PlaySpeech answers
    // false.
    if (!mbActive) return true;
    KRSoundSettings settings;
    settings.mType = KRSSTypeEffect;
    settings.mulID = id;
    settings.mMaterial = material;
    if (!mGeometry.GetSettingsForLocation(point, settings, mCache.IsMaterialFX(id))) return false;
    return Play2DSound(settings);
}

bool KRSound::PlaySpeech(KRspeechGroup group, uint16_t profile, uint16_t id, const QLGeoPoint2D& point,
                         KRElementActorInterface* speaker) {
    if (!mbActive) return false;
    KRSoundSettings settings;
    settings.mType = KRSSTypeSpeech;
    settings.mpSpeaker = speaker;
    // The id packs the group from bit 24, the profile's low 8 bits from bit 16 and the remark in
    // the low 16 bits. Group 1, profile 5 and remark 18 give 0x01050012, from which ClearChannel
    // takes 0x0012 back as the remark.
    settings.mulID = static_cast<uint32_t>(group) << 24 | static_cast<uint32_t>(profile & 0xFF) << 16 | id;
    settings.mlVariant = -1;
    // A player character is heard as if beside the listener.
    const QLGeoPoint2D at = group == KRspeechGroupPlayer ? mGeometry.mpointListen : point;
    if (!mGeometry.GetSettingsForLocation(at, settings, false)) return false;
    if (Play2DSound(settings)) return true;
    // Nothing was recorded for this remark, so no later ClearChannel would report it; the speaker
    // is told directly.
    if (speaker != nullptr) speaker->SoundIsFinished(id);
    return false;
}

bool KRSound::PlaySpeechVariant(KRspeechGroup group, uint16_t profile, uint16_t id, uint16_t variant,
                                const QLGeoPoint2D& point, KRElementActorInterface* speaker) {
    if (group == KRspeechGroupNone) return false;
    if (!mbActive) return false;
    KRSoundSettings settings;
    settings.mType = KRSSTypeSpeech;
    settings.mpSpeaker = speaker;
    settings.mulID = static_cast<uint32_t>(group) << 24 | static_cast<uint32_t>(profile & 0xFF) << 16 | id;
    settings.mlVariant = variant;
    // Unlike PlaySpeech, this uses the given point for the player group too.
    if (!mGeometry.GetSettingsForLocation(point, settings, false)) return false;
    if (Play2DSound(settings)) return true;
    if (speaker != nullptr) speaker->SoundIsFinished(id);
    return false;
}

bool KRSound::StopSpeech(KRElementActorInterface* speaker) {
    if (!mbActive) return true;
    for (size_t i = 0; i < mvectorChannels.size(); ++i) {
        const KRsoundChannelInfo& record = mvectorChannels[i];
        if (record.mType != KRSSTypeSpeech || record.mpSpeaker != speaker) continue;
        // The mixer channel goes first, then ClearChannel tells the speaker. The loop ends there,
        // as that call may already have changed the table.
        RMIX_channel_release(RMIX_channel_get_channel(static_cast<int>(i)));
        ClearChannel(static_cast<int>(i));
        return true;
    }
    return false;
}

bool KRSound::PlayMenuSound(uint32_t id) {
    KRSoundCacheEntry* entry = mCache.GetMenuSample(id);
    if (entry == nullptr) return false;
    RMIX_channel_t* channel = RMIX_channel_create(entry->mpSample);
    if (channel == nullptr) return false;
    // The volume is fixed and equal on both sides, so neither the profile's settings nor a
    // dialogue's lowering affects menu sounds.
    RMIX_channel_set_volume(channel, 256, 256);
    RMIX_channel_set_callback(channel, RMIX_CALLBACK_END, ReleaseWhenEnded, 0, nullptr);
    RecordChannel(RMIX_channel_get_index(channel), KRSSTypeEffect, nullptr, nullptr, 0);
    return true;
}

// ---------------------------------------------------------------- dialogue

void KRSound::EnterDialogue() {
    // This is a flag and not a count, so one LeaveDialogue ends the lowering however often this
    // was called.
    mbInDialogue = 1;
    ApplyVolumes(true);
    mbMusicVolume = mbRefreshSources = 1;
}

void KRSound::LeaveDialogue() {
    mbInDialogue = 0;
    ApplyVolumes(false);
    mbMusicVolume = mbRefreshSources = 1;
}

void KRSound::PlayDialog(const std::string& path) {
    if (!mbSoundOn) return;
    ReleaseDialogue();
    // This has to follow ReleaseDialogue, which sets the flag to 1 when it takes a track away.
    mbDialogFinished = 0;
    mpDialogSound = KRSoundCache::load_sound_file(path);
    if (mpDialogSound == nullptr) return;
    mpDialogChannel = RMIX_channel_create(mpDialogSound);
    if (mpDialogChannel == nullptr) return;
    const int32_t volume = mGeometry.GetVolumeForDialogue();
    RMIX_channel_set_volume(mpDialogChannel, volume, volume);
    RMIX_channel_set_callback(mpDialogChannel, RMIX_CALLBACK_END, DialogueEnded, 0, nullptr);
    // Recorded as an effect, since the end is reported by DialogueEnded and not through the
    // record.
    RecordChannel(RMIX_channel_get_index(mpDialogChannel), KRSSTypeEffect, nullptr, nullptr, 0);
}

void KRSound::PauseDialog() {
    if (mbSoundOn) RMIX_channel_set_pause(mpDialogChannel, true);
}

void KRSound::ResumeDialog() {
    if (mbSoundOn) RMIX_channel_set_pause(mpDialogChannel, false);
}

// With the sound off a track counts as finished, so a dialogue that waits for its voice does not
// hang.
bool KRSound::IsDialogFinished() const { return !mbSoundOn || mbDialogFinished; }

void KRSound::CloseDialog() {
    ReleaseDialogue();
    // ReleaseDialogue sets the flag only if it had a track to take away; here it is set in any
    // case.
    mbDialogFinished = 1;
}

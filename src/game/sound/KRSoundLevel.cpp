// KRSound: a level's sounds: its hunks, its sources and their three passes
// a frame, and the sound part of a saved game.
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "game/sound/KRSound.h"
#include "game/sound/KRSoundSource.h"
#include "game/sound/KRSoundSourceClock.h"
#include "game/sound/KRSoundSourceManager.h"
#include "platform/RMIX.h"
#include "platform/zarsdlfw.h"

namespace {
const char* const kSource = "game/sound/KRSoundLevel";
}

// ---------------------------------------------------------------- hunks

int KRSound::LoadSoundFromFile(QLRecordReader& hunk) {
    // The result counts bytes from here, so it covers this chunk alone even if the reader had
    // already been used.
    const uint64_t start = hunk.Consumed();
    uint32_t version = 0;
    if (!hunk.Read(version)) return -1;
    // A different version is only reported; reading goes on with the same layout.
    if (version != kSoundHunkVersion)
        QLError(false, kSource, __LINE__, "Version Check Failed on %s (file version %u, expected version %u).",
                "Sound filtering chunk", version, kSoundHunkVersion);
    // The three lists are read one after another from the same reader, so their order is part of
    // the format.
    if (!mCache.LoadFXListFromFile(hunk)) {
        QLError(false, kSource, __LINE__, "Failed to load FXs from file");
        return -1;
    }
    if (!mCache.LoadSoundListFromFile(hunk)) {
        QLError(false, kSource, __LINE__, "Failed to load Sounds from file");
        return -1;
    }
    if (!mCache.LoadExclamationListFromFile(hunk)) {
        QLError(false, kSource, __LINE__, "Failed to load Exclamations from file");
        return -1;
    }
    mCache.ResetCacheStats();
    return static_cast<int>(hunk.Consumed() - start);
}

int KRSound::LoadMusicFromFile(QLRecordReader& hunk) {
    const uint64_t start = hunk.Consumed();
    if (!mCache.LoadMusicFromFile(hunk)) {
        QLError(false, kSource, __LINE__, "Failed to load music from file");
        return -1;
    }
    mCache.ResetCacheStats();
    return static_cast<int>(hunk.Consumed() - start);
}

int KRSound::LoadSoundSourcesFromFile(QLRecordReader& hunk) {
    // The leader's clock is always source 0.
    if (mpClockSource == nullptr) {
        auto* clock = new KRSoundSourceClock;
        // The clock is added only to an empty manager, and before the hunk's own sources, because
        // slot 0 is special: EndPass and VolumePass start at index 1 and leave it to Hourglass. If
        // it cannot be added, it is still owned here and is freed below.
        if (mpSourceManager->GetCount() == 0 && mpSourceManager->AddSoundSource(clock)) {
            mpClockSource = clock;
        } else {
            QLError(false, kSource, __LINE__, "Unable to create Brannock's clock sound source !");
            delete clock;
        }
    }
    const int bytes = mpSourceManager->LoadSoundSources(hunk);
    mCache.ResetCacheStats();
    return bytes;
}

// ---------------------------------------------------------------- sources

bool KRSound::CreateSoundSource(KRSoundSource* source) {
    if (mbActive) mpSourceManager->AddSoundSource(source);
    return true;
}

void KRSound::ReleaseSourceChannel(KRSoundSource* source) {
    if (source->mlChannel == -1) return;
    // Kept in a local so that both calls below use the same number, whatever clearing the table
    // entry does to the source.
    const int channel = source->mlChannel;
    RMIX_channel_release(RMIX_channel_get_channel(channel));
    ClearChannel(channel);
    // A channel outside the table was never recorded.
    source->mlChannel = -1;
}

bool KRSound::DeleteSoundSource(KRSoundSource* source, const char* request) {
    if (source == nullptr || !mbActive) return true;
    // A source the manager does not hold may already be freed: it is not
    // touched, and the request that named it is told.
    if (mpSourceManager->GetIDForSoundSource(source) < 0) {
        QLError(false, kSource, __LINE__, "%s: the sound source to delete is not one the level's sound holds",
                request);
        return false;
    }
    // Channel and clock pointer are given up before the manager deletes the source; afterwards the
    // channel number could no longer be read from it, and Hourglass would go on using a dead
    // clock.
    ReleaseSourceChannel(source);
    if (source == mpClockSource) mpClockSource = nullptr;
    return mpSourceManager->DeleteSoundSource(source);
}

void KRSound::ActivateSoundSource(KRSoundSource* source) {
    // mbSwitchedOn says the source is wanted, mbActive that it may play now. A suspended source is
    // still switched on, so activating it changes nothing and it stays quiet until the resume.
    if (source == nullptr || source->mbSwitchedOn) return;
    source->mbActive = source->mbSwitchedOn = source->mbChanged = 1;
}

void KRSound::DeactivateSoundSource(KRSoundSource* source) {
    if (source == nullptr || !source->mbSwitchedOn) return;
    // Clearing both flags also reaches a suspended source, so a later resume leaves it off.
    source->mbActive = source->mbSwitchedOn = 0;
    ReleaseSourceChannel(source);
}

void KRSound::SuspendAllSoundSources() {
    for (KRSoundSource* source : mpSourceManager->mvectorSources) {
        if (source == nullptr || !source->mbActive) continue;
        source->mbActive = 0;
        // Remembers the source for ResumeAllSoundSources; one that was already off fails the test
        // above and keeps its 0.
        source->mbSwitchedOn = 1;
        ReleaseSourceChannel(source);
    }
}

void KRSound::ResumeAllSoundSources(const QLGeoPoint2D& point, float zoom) {
    SetListenPoint(point, zoom);
    // Copying the flag brings back the suspended sources and leaves the switched-off ones silent.
    for (KRSoundSource* source : mpSourceManager->mvectorSources)
        if (source != nullptr && !source->mbActive) source->mbActive = source->mbSwitchedOn;
    // Needed even when point and zoom are the same as before, since SetListenPoint asks for a
    // refresh only on a change.
    mbRefreshSources = 1;
}

void KRSound::SetListenPoint(const QLGeoPoint2D& point, float zoom) {
    // Only a real change asks for a refresh, which lets VolumePass skip unchanged sources in still
    // frames. A new zoom touches the music volume too; a move does not.
    if (point != mGeometry.mpointListen) {
        mGeometry.mpointListen = point;
        mbRefreshSources = 1;
    }
    if (zoom != mGeometry.mfZoom) {
        mGeometry.SetZoomFactor(zoom);
        mbMusicVolume = mbRefreshSources = 1;
    }
}

// ---------------------------------------------------------------- the frame

void KRSound::Hourglass() {
    if (!mbActive) return;
    MusicHourglass();
    KRSoundSourceClock* clock = mpClockSource;
    // A stopped clock with time on it gives up its channel before the passes run, so StartPass
    // does not find it active and start it again.
    if (clock != nullptr && !clock->mbRunning && clock->muwElapsed != 0) DeactivateSoundSource(clock);
    // Ending comes before starting, so a channel freed by a finished sound is available to
    // StartPass in the same frame.
    EndPass();
    UpdateAllChannelsInfo();
    clock = mpClockSource;
    // The counterpart of the stop test above: a running clock is switched on only while its
    // elapsed count is 0.
    if (clock != nullptr && clock->mbRunning && clock->muwElapsed == 0 && !clock->mbSwitchedOn)
        clock->mbActive = clock->mbSwitchedOn = clock->mbChanged = 1;
    StartPass();
    // VolumePass skips slot 0, so the clock's volume is set here in each frame, without waiting
    // for a refresh.
    if (clock != nullptr && clock->mbActive && clock->mlChannel != -1) {
        KRSoundSettings settings;
        settings.mType = KRSSTypeSource;
        settings.mpSource = clock;
        mGeometry.GetSettingsForSoundSource(clock, settings);
        KRSoundGeometry::Get2DSettings(settings);
        SetChannelVolume(RMIX_channel_get_channel(clock->mlChannel), settings);
    }
    VolumePass();
    if (clock != nullptr) clock->Hourglass();
    // Lowered only after VolumePass has used it for the whole list; a listener change before the
    // next frame raises it again.
    mbRefreshSources = 0;
    mCache.UpdateCacheState();
}

void KRSound::EndPass() {
    std::vector<KRSoundSource*>& sources = mpSourceManager->mvectorSources;
    for (size_t i = 1; i < sources.size(); ++i) {
        KRSoundSource* source = sources[i];
        if (source == nullptr || !source->mbActive || source->mulKind == KRsoundSourceContinuous ||
            source->mlChannel == -1)
            continue;
        RMIX_channel_t* channel = RMIX_channel_get_channel(source->mlChannel);
        if (RMIX_channel_is_playing(channel)) continue;
        ReleaseSourceChannel(source);
        switch (source->mulKind) {
            case KRsoundSourceOnceThenDeleted:
                // The flags are cleared first, because the source may be gone once the manager has
                // deleted it.
                source->mbActive = source->mbSwitchedOn = 0;
                mpSourceManager->DeleteSoundSource(source);
                break;
            // The delay is counted in frames, since StartPass lowers it by one per run.
            case KRsoundSourceRepeating: source->muwCountdown = source->DrawDelay(vardrand()); break;
            case KRsoundSourceOnce: source->mbActive = source->mbSwitchedOn = 0; break;
            default: break;
        }
    }
}

void KRSound::StartPass() {
    std::vector<KRSoundSource*>& sources = mpSourceManager->mvectorSources;
    // Starts at index 0, unlike the other two passes, so the clock gets its channel here as well.
    for (size_t i = 0; i < sources.size(); ++i) {
        KRSoundSource* source = sources[i];
        if (source == nullptr || !source->mbActive || source->mlChannel != -1) continue;
        KRSoundSettings settings;
        settings.mType = KRSSTypeSource;
        settings.mpSource = source;
        const bool audible = mGeometry.GetSettingsForSoundSource(source, settings);
        // One-shot sources start even out of hearing, so they run their course and EndPass can
        // finish them. Continuous and repeating ones wait until they are audible.
        switch (source->mulKind) {
            case KRsoundSourceOnce:
            case KRsoundSourceOnceThenDeleted: Play2DSound(settings); break;
            case KRsoundSourceContinuous:
                if (audible) Play2DSound(settings);
                break;
            case KRsoundSourceRepeating:
                if (audible && source->muwCountdown == 0) Play2DSound(settings);
                break;
            default: break;
        }
    }
    // Counting down after the starts makes a drawn delay the number of frames waited: 2 is seen as
    // 2 in this frame, as 1 in the next and as 0 in the one after, where the source starts. A
    // delay of 0 restarts it in the same frame. Inactive sources count down too.
    for (KRSoundSource* source : sources)
        if (source != nullptr && source->mulKind == KRsoundSourceRepeating && source->muwCountdown > 0)
            --source->muwCountdown;
}

void KRSound::VolumePass() {
    std::vector<KRSoundSource*>& sources = mpSourceManager->mvectorSources;
    for (size_t i = 1; i < sources.size(); ++i) {
        KRSoundSource* source = sources[i];
        if (source == nullptr || (!mbRefreshSources && !source->mbChanged)) continue;
        if (source->mbActive && source->mlChannel != -1) {
            KRSoundSettings settings;
            settings.mType = KRSSTypeSource;
            settings.mpSource = source;
            const bool audible = mGeometry.GetSettingsForSoundSource(source, settings);
            // A one-shot source keeps its channel when the listener moves away, however faint,
            // because once released it would start from the beginning again. It can thus be heard
            // further if the listener returns in time.
            if (audible || source->mulKind == KRsoundSourceOnce || source->mulKind == KRsoundSourceOnceThenDeleted) {
                KRSoundGeometry::Get2DSettings(settings);
                SetChannelVolume(RMIX_channel_get_channel(source->mlChannel), settings);
            } else if (source->mulKind == KRsoundSourceContinuous || source->mulKind == KRsoundSourceRepeating) {
                // Out of hearing: it starts again once audible.
                ReleaseSourceChannel(source);
            }
        }
        source->mbChanged = 0;
    }
}

// ---------------------------------------------------------------- saved game

bool KRSound::Serialize(QLFile& file) {
    const int32_t version = file.mlVersion;
    if (!file.mbRead) {
        uint8_t soundOn = mbSoundOn, reserved = 0, active = mbActive, mode = static_cast<uint8_t>(mMusicMode);
        uint16_t reservedWord = 0;
        // The low 8 bits are dropped to get whole frames, which are then saved as milliseconds.
        // For a 44100 Hz sound, position 11289600 is 44100 frames, saved as 1000.
        const uint32_t frames = RMIX_channel_get_position(mpMusicChannel) >> 8;
        uint32_t position = RMIX_sound_frames_to_ms(mpMusicSound, frames);
        // This order must match the reading chain below. The first three bytes are read back into
        // a throwaway value, so a loaded game follows the present sound switch and not the saved
        // one.
        const bool ok = QLSerializeField(file, soundOn) >= 0 && QLSerializeField(file, reserved) >= 0 &&
                        QLSerializeField(file, active) >= 0 && mGeometry.Write(file) &&
                        QLSerializeField(file, mode) >= 0 && QLSerializeField(file, reservedWord) >= 0 &&
                        QLSerializeField(file, mulQuietLevel) >= 0 && QLSerializeField(file, mulAlertLevel) >= 0 &&
                        QLSerializeField(file, mulFightLevel) >= 0 && QLSerializeField(file, muwLoopIndex) >= 0 &&
                        QLSerializeField(file, position) >= 0;
        if (!ok) return file.ReportFailure(kSource, __LINE__);
        return mpSourceManager->Write(file, version);
    }

    // Nothing read is taken before the whole part was read, so a damaged
    // part leaves the sound deactivated, its music and sources as they were.
    Deactivate(false, true);
    QLRecordReader reader(file, "sound");
    uint8_t ignored = 0, mode = 0;
    uint16_t reservedWord = 0, loopIndex = 0;
    uint32_t quiet = 0, alert = 0, fight = 0, position = 0;
    // Working on a copy keeps the player's volume factors, which are not in the file, when it is
    // assigned back.
    KRSoundGeometry geometry = mGeometry;
    if (!(reader.Read(ignored) && reader.Read(ignored) && reader.Read(ignored) && geometry.Read(reader) &&
          reader.Read(mode) && reader.Read(reservedWord) && reader.Read(quiet) && reader.Read(alert) &&
          reader.Read(fight) && reader.Read(loopIndex) && reader.Read(position)))
        return false;
    reader.SetRecordName("sound sources");
    if (!mpSourceManager->Read(reader, version)) return false;
    mGeometry = geometry;
    mMusicMode = static_cast<KRmusicMode>(mode);
    mulQuietLevel = quiet;
    mulAlertLevel = alert;
    mulFightLevel = fight;
    muwLoopIndex = loopIndex;
    // The sources were just replaced, so the old clock pointer no longer holds. Slot 0 is cast
    // only if it reports itself as a clock; otherwise there is none, and Hourglass copes with
    // null.
    KRSoundSource* first = mpSourceManager->mvectorSources.empty() ? nullptr : mpSourceManager->mvectorSources[0];
    mpClockSource = first != nullptr && first->IsClockSoundSource() ? static_cast<KRSoundSourceClock*>(first) : nullptr;
    LoadMusicLoop(position);
    // Has to come before the Hourglass call below, which returns at once while the sound is
    // inactive.
    if (mbSoundOn) Activate();
    if (gGlobalOptions.mbSoundOption) {
        // The saved loop goes on instead of a new one being chosen.
        mbRefreshSources = 1;
        mbMusicChange = 0;
        mbMusicRefresh = 1;
        Hourglass();
    }
    return true;
}
